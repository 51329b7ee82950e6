// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LAUNCH_H
#define LAUNCH_H

#include <QString>

#include <optional>

struct _XDisplay;

// A program's start as the user meets it: from its exec to its window mapped on the X server,
// and its resident memory once it has come to rest after that.
struct Launch
{
    double startupMs;
    double residentMiB;
};

// Watches the X server's top-level windows, as a window manager would, so that a window is seen
// the moment it is mapped (xdotool's --sync looks only every half second).
class Launcher
{
public:
    Launcher();
    ~Launcher();
    Launcher(const Launcher &) = delete;
    Launcher &operator=(const Launcher &) = delete;

    bool isValid() const { return m_display != nullptr; }

    // Starts the program, waits for its window, weighs it restMs later and ends it.
    std::optional<Launch> run(const QString &program, int restMs);

private:
    bool belongsTo(unsigned long window, long long pid);

    _XDisplay *m_display = nullptr;
    unsigned long m_pidAtom = 0;
};

#endif // LAUNCH_H
