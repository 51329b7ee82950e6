// SPDX-License-Identifier: GPL-3.0-or-later

#include "launch.h"

#include "procfs.h"

#include <QProcess>

#include <chrono>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

// A loaded machine may take a while to start a Qt program.
constexpr auto StartLimit = std::chrono::seconds(30);

} // namespace

Launcher::Launcher()
    : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    // A window may go before its owner is asked about it; that is no reason to stop.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    m_pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, False);
}

Launcher::~Launcher()
{
    if (m_display)
        XCloseDisplay(m_display);
}

std::optional<Launch> Launcher::run(const QString &program, int restMs)
{
    // Windows of earlier runs are gone; their events are not this run's.
    XSync(m_display, True);

    QProcess child;
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    const Clock::time_point start = Clock::now();
    child.start(program, QStringList());
    if (!child.waitForStarted())
        return std::nullopt;

    const Clock::time_point deadline = start + StartLimit;
    std::optional<Clock::time_point> mapped;
    while (!mapped && Clock::now() < deadline) {
        if (!XPending(m_display)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd readable = {ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&readable, 1, int(left.count()) + 1);
            continue;
        }
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == MapNotify && belongsTo(event.xmap.window, child.processId()))
            mapped = Clock::now();
    }
    long resident = -1;
    if (mapped) {
        std::this_thread::sleep_until(*mapped + std::chrono::milliseconds(restMs));
        resident = residentKiB(child.processId());
    }
    child.kill();
    child.waitForFinished();
    if (resident < 0)
        return std::nullopt;
    return Launch{std::chrono::duration<double, std::milli>(*mapped - start).count(), resident / 1024.0};
}

bool Launcher::belongsTo(unsigned long window, long long pid)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytesAfter = 0;
    unsigned char *value = nullptr;
    const bool read = XGetWindowProperty(m_display, window, m_pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                         &bytesAfter, &value)
                    == Success
            && value && items == 1 && format == 32;
    // Format 32 properties come back as longs, whatever the size of a long.
    const bool same = read && *reinterpret_cast<long *>(value) == pid;
    if (value)
        XFree(value);
    return same;
}
