#include "outputdrain.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <sys/ioctl.h>
#include <termios.h>
#endif

namespace {

// Bytes the operating system holds for the device but has not sent yet.
qint64 queuedInDevice(QSerialPort &port)
{
#if defined(Q_OS_UNIX)
    int queued = 0;
    if (::ioctl(port.handle(), TIOCOUTQ, &queued) == 0)
        return queued;
#else
    Q_UNUSED(port);
#endif
    return 0;
}

// Time for the line to carry the bytes (ten bits each at 8N1), with room to spare.
int sendingTimeMs(qint64 bytes, qint32 baudRate)
{
    constexpr int SpareMs = 1000;
    return int(bytes * 10 * 1000 / qMax(baudRate, 1)) * 2 + SpareMs;
}

} // namespace

void drainOutput(QSerialPort &port)
{
    const qint64 pending = port.bytesToWrite() + queuedInDevice(port);
    const QDeadlineTimer deadline(sendingTimeMs(pending, port.baudRate()));

    while (port.isOpen() && port.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !port.waitForBytesWritten(int(deadline.remainingTime())))
            return;
    }
    if (!port.isOpen())
        return;

#if defined(Q_OS_UNIX)
    while (queuedInDevice(port) > 0) {
        if (deadline.hasExpired())
            return;
        QThread::msleep(5);
    }
    // Only the transmitter's own few bytes are left, which the driver waits for with a limit.
    ::tcdrain(port.handle());
#endif
}
