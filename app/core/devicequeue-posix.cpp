// SPDX-License-Identifier: GPL-3.0-or-later

#include "devicequeue.h"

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

} // namespace DeviceQueue
