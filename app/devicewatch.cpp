// SPDX-License-Identifier: GPL-3.0-or-later

#include "devicewatch.h"

#include <QSocketNotifier>

#if defined(Q_OS_UNIX)
#include <poll.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/epoll.h>
#endif

DeviceWatch::DeviceWatch(QObject *parent)
    : QObject(parent)
{
}

DeviceWatch::~DeviceWatch()
{
    stop();
}

void DeviceWatch::start(PortHandle handle)
{
    stop();
#if defined(Q_OS_LINUX)
    // An epoll set that asks for no events still reports hang-up and error, so the watch
    // wakes for nothing else: arriving data stays the library's to read.
    m_descriptor = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event device = {};
    if (m_descriptor < 0 || ::epoll_ctl(m_descriptor, EPOLL_CTL_ADD, handle, &device) != 0) {
        stop();
        return;
    }
    m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DeviceWatch::onActivated);
#else
    // Elsewhere the library's own report of a removed device has to do: on Windows its
    // ResourceError, which it gives once the driver refuses the handle.
    Q_UNUSED(handle);
#endif
}

void DeviceWatch::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
#if defined(Q_OS_UNIX)
    if (m_descriptor >= 0)
        ::close(m_descriptor);
#endif
    m_descriptor = -1;
}

bool DeviceWatch::hasHungUp(PortHandle handle)
{
#if defined(Q_OS_UNIX)
    // A hung-up terminal reads end of file for ever and polls as hung up whatever is asked.
    pollfd device = {handle, POLLIN, 0};
    return ::poll(&device, 1, 0) > 0 && (device.revents & (POLLHUP | POLLERR | POLLNVAL));
#else
    // Windows tells a removed device by failing the port's own requests: the library reports it.
    Q_UNUSED(handle);
    return false;
#endif
}

void DeviceWatch::onActivated()
{
    stop();
    emit vanished();
}
