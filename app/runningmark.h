// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef RUNNINGMARK_H
#define RUNNINGMARK_H

// Marks, for as long as it lives, that the program runs. On Windows it holds a named mutex that
// the installer and the uninstaller look for: files of a running program cannot be replaced or
// removed. Elsewhere a package manager replaces files in use, and nothing is marked.
class RunningMark
{
public:
    RunningMark();
    ~RunningMark();
    RunningMark(const RunningMark &) = delete;
    RunningMark &operator=(const RunningMark &) = delete;

private:
    // The mutex, on Windows alone.
    [[maybe_unused]] void *m_handle = nullptr;
};

#endif // RUNNINGMARK_H
