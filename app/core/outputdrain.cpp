// SPDX-License-Identifier: GPL-3.0-or-later

#include "outputdrain.h"

#include "devicequeue.h"

#include <QEventLoopLocker>
#include <QSerialPort>
#include <QThread>

namespace {

// Waits until the driver has sent what it holds, then for the transmitter's own few bytes.
void drainDevice(PortHandle handle, const QDeadlineTimer &deadline, const std::atomic_bool &abandoned)
{
    while (DeviceQueue::queued(handle) > 0) {
        if (deadline.hasExpired() || abandoned)
            return;
        QThread::msleep(5);
    }
    DeviceQueue::waitForTransmitter(handle);
}

} // namespace

// The line carries ten bits for each byte at 8N1.
namespace {

constexpr qint64 SpareMs = 1000;

qint64 lineMs(const QSerialPort &port, qint64 bytes)
{
    return bytes * 10 * 1000 / qMax(port.baudRate(), 1);
}

} // namespace

QDeadlineTimer drainDeadline(QSerialPort &port, qint64 alsoQueued)
{
    const qint64 bytes = port.bytesToWrite() + DeviceQueue::queued(port.handle()) + alsoQueued;
    return QDeadlineTimer(lineMs(port, bytes) * 2 + SpareMs);
}

int begunWriteAllowanceMs(const QSerialPort &port)
{
    return int(lineMs(port, DeviceQueue::begunWrite(port)) * 2 + SpareMs);
}

bool hasQueuedOutput(QSerialPort &port)
{
    return port.bytesToWrite() > 0 || DeviceQueue::queued(port.handle()) > 0;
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
    connect(&m_deadlineTimer, &QTimer::timeout, this, &OutputDrain::onDeadline);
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
    if (m_finishingWrite) {
        // Not from inside the port's own signal, which its close would pull the ground from under.
        QMetaObject::invokeMethod(this, &OutputDrain::closePort, Qt::QueuedConnection);
        return;
    }
    const PortHandle handle = DeviceQueue::duplicate(m_port.handle());
    if (!DeviceQueue::isValid(handle)) {
        closePort();
        return;
    }
    m_deviceDrain = QThread::create([handle, deadline = m_deadline, abandoned = &m_abandoned] {
        drainDevice(handle, deadline, *abandoned);
        DeviceQueue::release(handle);
    });
    connect(m_deviceDrain, &QThread::finished, this, &OutputDrain::closePort);
    m_deviceDrain->start();
}

void OutputDrain::onDeadline()
{
    // A write the port has begun may be partly out: it is let finish, within a bound of its own.
    if (!m_finishingWrite && DeviceQueue::begunWrite(m_port) > 0) {
        m_finishingWrite = true;
        m_deadlineTimer.start(begunWriteAllowanceMs(m_port));
        return;
    }
    closePort();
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
