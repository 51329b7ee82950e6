// SPDX-License-Identifier: GPL-3.0-or-later

#include "devicequeue.h"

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

} // namespace DeviceQueue
