// SPDX-License-Identifier: GPL-3.0-or-later

#include "devicewatch.h"

#include <QSocketNotifier>

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

void DeviceWatch::start(PortHandle handle)
{
    stop();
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
}

void DeviceWatch::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

bool DeviceWatch::hasHungUp(PortHandle handle)
{
    // A hung-up terminal reads end of file for ever and polls as hung up whatever is asked.
    pollfd device = {handle, POLLIN, 0};
    return ::poll(&device, 1, 0) > 0 && (device.revents & (POLLHUP | POLLERR | POLLNVAL));
}

bool DeviceWatch::hasGoneAway(QSerialPort &port)
{
    // A full output buffer, a signal during a call and the like pass; only a device that hung up
    // is gone.
    return hasHungUp(port.handle());
}

void DeviceWatch::readWhatIsLeft(QSerialPort &port)
{
    // A hung-up device reads what it had, then its end.
    for (int i = 0; i < 16 && port.waitForReadyRead(0); ++i) { }
}
