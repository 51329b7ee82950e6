// SPDX-License-Identifier: GPL-3.0-or-later

#include "devicequeue.h"

#include <QSerialPort>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace DeviceQueue {

qint64 queued(PortHandle handle)
{
    int queued = 0;
    return ::ioctl(handle, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

PortHandle duplicate(PortHandle handle)
{
    return ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
}

bool isValid(PortHandle handle)
{
    return handle >= 0;
}

void release(PortHandle handle)
{
    ::close(handle);
}

void waitForTransmitter(PortHandle handle)
{
    // The driver waits for the transmitter with a limit of its own.
    ::tcdrain(handle);
}

qint64 begunWrite(const QSerialPort &port)
{
    // The library writes only what the driver takes at once, and a terminal's driver signals room
    // only for a whole batch of the tester's: what the library still holds has not begun.
    Q_UNUSED(port);
    return 0;
}

} // namespace DeviceQueue
