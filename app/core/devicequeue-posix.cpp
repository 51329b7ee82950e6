// SPDX-License-Identifier: GPL-3.0-or-later

#include "devicequeue.h"

#include <QSerialPort>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace DeviceQueue {

std::optional<qint64> queued(PortHandle handle)
{
    // A hung-up device fails with EIO.
    int queued = 0;
    if (::ioctl(handle, TIOCOUTQ, &queued) != 0)
        return std::nullopt;
    return queued;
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

bool waitForTransmitter(PortHandle handle)
{
    // A UART's driver waits about twice its FIFO's time at most; a USB adapter's for as long as
    // the adapter says it is still sending.
    return ::tcdrain(handle) == 0;
}

qsizetype writeBatchBytes()
{
    // A terminal's driver signals room to write only once it can take about a thousand bytes (a
    // pseudo-terminal) or more (a UART), so writes this size go in whole.
    return 512;
}

qint64 begunWrite(const QSerialPort &port)
{
    // The library writes only what the driver takes at once, and a terminal's driver signals room
    // only for a whole batch of the tester's: what the library still holds has not begun.
    Q_UNUSED(port);
    return 0;
}

} // namespace DeviceQueue
