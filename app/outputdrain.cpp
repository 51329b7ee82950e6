// SPDX-License-Identifier: GPL-3.0-or-later

#include "outputdrain.h"
#include "porthandle.h"

#include <QEventLoopLocker>
#include <QSerialPort>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <qt_windows.h>
#endif

namespace {

#if defined(Q_OS_UNIX)
// Bytes the operating system holds for the device but has not sent yet.
qint64 queuedInDevice(int handle)
{
    int queued = 0;
    return ::ioctl(handle, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

// Its own handle for the drain: should the port be closed meanwhile, the number could name another file.
int duplicated(int handle)
{
    return ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
}

bool isValid(int handle)
{
    return handle >= 0;
}

void release(int handle)
{
    ::close(handle);
}
#elif defined(Q_OS_WIN)
// Bytes the driver holds for the device but has not sent yet.
qint64 queuedInDevice(HANDLE handle)
{
    COMSTAT status = {};
    return ::ClearCommError(handle, nullptr, &status) ? qint64(status.cbOutQue) : 0;
}

// Its own handle for the drain, which stays valid when the port is closed meanwhile.
HANDLE duplicated(HANDLE handle)
{
    HANDLE copy = nullptr;
    const HANDLE process = ::GetCurrentProcess();
    return ::DuplicateHandle(process, handle, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) ? copy : nullptr;
}

bool isValid(HANDLE handle)
{
    return handle != nullptr;
}

void release(HANDLE handle)
{
    ::CloseHandle(handle);
}
#endif

// Waits until the driver has sent what it holds, then, where the system can wait for it, for the
// transmitter's own few bytes, which the driver waits for with a limit. Windows has no such wait
// that keeps within a bound: FlushFileBuffers waits for as long as the device holds the line.
void drainDevice(PortHandle handle, const QDeadlineTimer &deadline, const std::atomic_bool &abandoned)
{
    while (queuedInDevice(handle) > 0) {
        if (deadline.hasExpired() || abandoned)
            return;
        QThread::msleep(5);
    }
#if defined(Q_OS_UNIX)
    ::tcdrain(handle);
#endif
}

} // namespace

// The line carries ten bits for each byte at 8N1.
QDeadlineTimer drainDeadline(QSerialPort &port, qint64 alsoQueued)
{
    constexpr qint64 SpareMs = 1000;
    const qint64 bytes = port.bytesToWrite() + queuedInDevice(port.handle()) + alsoQueued;
    return QDeadlineTimer(bytes * 10 * 1000 / qMax(port.baudRate(), 1) * 2 + SpareMs);
}

bool hasQueuedOutput(QSerialPort &port)
{
    return port.bytesToWrite() > 0 || queuedInDevice(port.handle()) > 0;
}

void drainOutput(QSerialPort &port)
{
    const QDeadlineTimer deadline = drainDeadline(port);

    while (port.isOpen() && port.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !port.waitForBytesWritten(int(deadline.remainingTime())))
            return;
    }
    if (!port.isOpen())
        return;

    const std::atomic_bool carryOn{false};
    drainDevice(port.handle(), deadline, carryOn);
}

OutputDrain::OutputDrain(QSerialPort &port, const QDeadlineTimer &deadline, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_deadline(deadline)
    , m_keepRunning(std::make_unique<QEventLoopLocker>())
{
    // The port writes out its own buffer as the event loop runs.
    connect(&m_port, &QIODevice::bytesWritten, this, &OutputDrain::onBytesWritten);
    connect(&m_port, &QIODevice::aboutToClose, this, [this] {
        stop();
        emit portClosed();
    });
    m_deadlineTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &OutputDrain::closePort);
    m_deadlineTimer.start(int(m_deadline.remainingTime()));
    onBytesWritten();
}

OutputDrain::~OutputDrain()
{
    m_abandoned = true;
    if (m_deviceDrain) {
        m_deviceDrain->wait();
        delete m_deviceDrain;
    }
}

void OutputDrain::onBytesWritten()
{
    if (m_port.bytesToWrite() > 0 || m_deviceDrain)
        return;
    const PortHandle handle = duplicated(m_port.handle());
    if (!isValid(handle)) {
        closePort();
        return;
    }
    m_deviceDrain = QThread::create([handle, deadline = m_deadline, abandoned = &m_abandoned] {
        drainDevice(handle, deadline, *abandoned);
        release(handle);
    });
    connect(m_deviceDrain, &QThread::finished, this, &OutputDrain::closePort);
    m_deviceDrain->start();
}

void OutputDrain::closePort()
{
    // The device drain's end is queued, and may arrive after the deadline or a close elsewhere
    // has already stopped the drain.
    if (!m_keepRunning)
        return;
    stop();
    m_port.close();
    emit portClosed();
}

void OutputDrain::stop()
{
    m_abandoned = true;
    m_deadlineTimer.stop();
    m_port.disconnect(this);
    m_keepRunning.reset();
}
