// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTLOAD_H
#define PORTLOAD_H

#include "pseudoterminal.h"

#include <QProcess>

#include <chrono>
#include <string>

// What a stream of bytes from the device did to the window's process.
struct LoadEffect
{
    double peakGrowthMiB; // resident memory at its highest while the stream ran or settled
    double afterGrowthMiB; // resident memory once the stream had stopped and the report was made
    double cpuPercent; // of one core, while the stream ran
};

// A stream the device sends: chunks of frames at a fixed pace (none: as fast as the window takes them).
struct DeviceStream
{
    std::size_t chunkBytes;
    std::chrono::microseconds interval;
    std::size_t totalBytes;
};

// The tester's window in a process of its own, its port open on a pseudo-terminal; this process
// is the device at the master's end, and watches the window's process from outside through /proc.
class WindowUnderLoad
{
public:
    WindowUnderLoad();
    ~WindowUnderLoad();
    WindowUnderLoad(const WindowUnderLoad &) = delete;
    WindowUnderLoad &operator=(const WindowUnderLoad &) = delete;

    // Empty once the window's port is open; otherwise what went wrong.
    const std::string &failure() const { return m_failure; }

    // CPU time the window uses while nothing comes, in clock ticks.
    long idleTicks(std::chrono::milliseconds duration);
    LoadEffect send(const DeviceStream &stream);

private:
    PseudoTerminal m_device;
    QProcess m_window;
    std::string m_failure;
};

#endif // PORTLOAD_H
