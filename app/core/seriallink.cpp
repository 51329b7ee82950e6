// SPDX-License-Identifier: GPL-3.0-or-later

#include "seriallink.h"

#include "devicequeue.h"
#include "devicewatch.h"
#include "outputdrain.h"

#include <QDeadlineTimer>
#include <QThread>

#include <limits>

namespace {

// More than any serial driver holds for its device: a UART's holds 4 KiB, a USB adapter's about
// as much.
constexpr qint64 DriverHoldsAtMost = qint64{64} * 1024;

// How long a close may take to see the bytes out: the line's own time for them at ten bits a byte
// (8N1), as much again for a device that takes them more slowly than the line carries them, and
// a second to spare.
int closeTimeLimitMs(qint64 bytes, qint32 baudRate)
{
    constexpr qint64 LineTimesAllowed = 2;
    constexpr qint64 SpareMs = 1000;
    const qint64 lineMs = bytes * 10 * 1000 / qMax(baudRate, 1);
    return int(qMin<qint64>(lineMs * LineTimesAllowed + SpareMs, std::numeric_limits<int>::max()));
}

void apply(QSerialPort &port, const PortSettings &settings)
{
    port.setBaudRate(settings.baudRate);
    port.setDataBits(settings.dataBits);
    port.setParity(settings.parity);
    port.setStopBits(settings.stopBits);
    port.setFlowControl(settings.flowControl);
}

// Returns what the serial port library's error is, as far as it tells: what keeps the user out is
// for the session to find out.
OpenFailure::Kind kindOf(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::PermissionError:
        return OpenFailure::Kind::AccessDenied;
    case QSerialPort::DeviceNotFoundError:
        return OpenFailure::Kind::NoSuchDevice;
    default:
        return OpenFailure::Kind::Other;
    }
}

} // namespace

SerialLink::SerialLink(QObject *parent)
    : PortLink(parent)
    , m_watch(new DeviceWatch(this))
{
    renewPort();
    connect(m_watch, &DeviceWatch::vanished, this, &SerialLink::closeBroken);
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &SerialLink::closeAtTimeLimit);
}

SerialLink::~SerialLink()
{
    if (m_state != State::Closed)
        closeBlocking();
}

bool SerialLink::open(const QString &name, const PortSettings &settings)
{
    if (m_state != State::Closed)
        return false;
    renewPort();
    m_port->setPortName(name);
    apply(*m_port, settings);
    if (!m_port->open(QIODevice::ReadWrite)) {
        // The port keeps the text of an earlier error until a new one replaces it.
        const QSerialPort::SerialPortError error = m_port->error();
        emit openFailed(kindOf(error), error != QSerialPort::NoError ? m_port->errorString() : QString(), 0);
        return false;
    }
    // Whatever reached the device while it was closed is not part of this test.
    m_port->clear(QSerialPort::Input);
    m_port->readAll();
    if (DeviceWatch::hasHungUp(m_port->handle())) {
        // Gone between the open and the flush: it never was open for the user.
        m_port->close();
        emit wentAway(0);
        return false;
    }
    m_watch->start(m_port->handle());
    m_state = State::Open;
    return true;
}

void SerialLink::setBaudRate(qint32 rate)
{
    if (m_state == State::Open)
        m_port->setBaudRate(rate);
}

void SerialLink::discardInput()
{
    if (m_state != State::Open)
        return;
    m_port->clear(QSerialPort::Input);
    m_port->readAll();
}

void SerialLink::writeFrame(const QByteArray &frame)
{
    if (m_state != State::Open || frame.isEmpty())
        return;
    m_unsent.append(frame);
    writeNextFrames();
}

void SerialLink::close()
{
    if (m_state != State::Open)
        return;
    const std::optional<qint64> held = DeviceQueue::queued(m_port->handle());
    if (!held) {
        closeBroken();
        return;
    }
    const qint64 queued = queuedBytes(*held);
    if (queued == 0) {
        endClose(0);
        return;
    }
    // The watch goes on: a device that vanishes meanwhile still ends the close.
    m_closeTimer.start(closeTimeLimitMs(queued, m_port->baudRate()));
    m_state = State::Closing;
    drainOnceAllHandedOver();
}

// A port that opens again starts as a new one, whatever the last close or a failed write left in
// it: the library's Windows backend keeps the write it had begun and counts it as still to go.
void SerialLink::renewPort()
{
    delete m_port;
    m_port = new QSerialPort(this);
    // Taken at once, however little came: the port would otherwise hold a fresh chunk of its
    // buffer for every read until the line goes quiet.
    connect(m_port, &QSerialPort::readyRead, this, [this] { emit received(m_port->readAll()); });
    // In this order, and before any drain: the next frames are handed over, a closing port's drain
    // starts once the last of them are, and only then does it look whether the port's buffer is empty.
    connect(m_port, &QSerialPort::bytesWritten, this, &SerialLink::writeNextFrames);
    connect(m_port, &QSerialPort::bytesWritten, this, &SerialLink::drainOnceAllHandedOver);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialLink::onPortError);
}

void SerialLink::writeNextFrames()
{
    if (m_state == State::Closed || m_port->bytesToWrite() > 0)
        return;
    if (m_finishingWrite) {
        // Not from inside the port's own signal, which its close would pull the ground from under.
        QMetaObject::invokeMethod(this, &SerialLink::closeAtTimeLimit, Qt::QueuedConnection);
        return;
    }
    m_framesInPort = 0;
    QByteArray batch;
    const qsizetype batchBytes = DeviceQueue::writeBatchBytes();
    while (!m_unsent.isEmpty() && (batch.isEmpty() || batch.size() + m_unsent.constFirst().size() <= batchBytes)) {
        m_lastWrittenSizes.append(m_unsent.constFirst().size());
        m_lastWrittenBytes += m_lastWrittenSizes.constLast();
        batch.append(m_unsent.takeFirst());
        ++m_framesInPort;
    }
    if (batch.isEmpty())
        return;
    while (m_lastWrittenBytes - m_lastWrittenSizes.constFirst() >= DriverHoldsAtMost)
        m_lastWrittenBytes -= m_lastWrittenSizes.takeFirst();
    m_port->write(batch);
}

void SerialLink::drainOnceAllHandedOver()
{
    if (m_state != State::Closing || !m_unsent.isEmpty() || m_drain || m_finishingWrite)
        return;
    m_drain = new OutputDrain(*m_port, this);
    connect(m_drain, &OutputDrain::sent, this, &SerialLink::closeSent);
    connect(m_drain, &OutputDrain::failed, this, &SerialLink::closeBroken);
}

qint64 SerialLink::queuedBytes(qint64 heldByDriver) const
{
    qint64 bytes = m_port->bytesToWrite() + heldByDriver;
    for (const QByteArray &frame : m_unsent)
        bytes += frame.size();
    return bytes;
}

int SerialLink::framesNotWritten() const
{
    return int(m_unsent.size()) + (m_port->bytesToWrite() > 0 ? m_framesInPort : 0);
}

int SerialLink::framesInLastBytes(qint64 bytes) const
{
    int frames = 0;
    for (qsizetype i = m_lastWrittenSizes.size() - 1; i >= 0 && bytes > 0; --i) {
        bytes -= m_lastWrittenSizes.at(i);
        ++frames;
    }
    return frames;
}

void SerialLink::onPortError(QSerialPort::SerialPortError error)
{
    // The library reports errors from inside its own calls, its close among them; what they mean
    // is looked at once that call is over.
    if (error == QSerialPort::NoError || m_state == State::Closed || m_deviceCheckQueued)
        return;
    m_deviceCheckQueued = true;
    QMetaObject::invokeMethod(this, &SerialLink::checkDevice, Qt::QueuedConnection);
}

void SerialLink::checkDevice()
{
    m_deviceCheckQueued = false;
    if (m_state == State::Closed)
        return;
    // Only a device that went away ends the port; the library's other errors pass.
    if (DeviceWatch::hasGoneAway(*m_port))
        closeBroken();
    else
        m_port->clearError();
}

void SerialLink::closeSent()
{
    // A device that went as its last bytes went out has still gone while the port was open.
    if (DeviceWatch::hasHungUp(m_port->handle())) {
        closeBroken();
        return;
    }
    endClose(0);
}

void SerialLink::closeBroken()
{
    if (m_state == State::Closed)
        return;
    // A frame that came in before the device went away is still the TNC's answer.
    DeviceWatch::readWhatIsLeft(*m_port);
    const qint64 heldByDriver = m_drain ? m_drain->heldByDevice() : 0;
    const int notSent = framesNotWritten() + framesInLastBytes(heldByDriver);
    closePort();
    becomeClosed();
    emit wentAway(notSent);
}

void SerialLink::closeAtTimeLimit()
{
    if (m_state != State::Closing)
        return;
    // A write the port has begun may be partly out: it is let finish, and nothing more is handed
    // over.
    if (!m_finishingWrite && DeviceQueue::begunWrite(*m_port) > 0) {
        m_finishingWrite = true;
        m_closeTimer.start(closeTimeLimitMs(DeviceQueue::begunWrite(*m_port), m_port->baudRate()));
        return;
    }
    // What the driver holds still goes out after the close, as the device takes it.
    endClose(framesNotWritten());
}

void SerialLink::closeBlocking()
{
    // Nothing the port tells reaches the link any more: it writes out what is queued itself.
    m_port->disconnect(this);
    const int limitMs = m_state == State::Closing
            ? qMax(m_closeTimer.remainingTime(), 0)
            : closeTimeLimitMs(queuedBytes(DeviceQueue::queued(m_port->handle()).value_or(0)), m_port->baudRate());
    const QDeadlineTimer deadline(limitMs);
    while (m_port->isOpen() && (!m_unsent.isEmpty() || m_port->bytesToWrite() > 0) && !deadline.hasExpired()) {
        writeNextFrames();
        if (!m_port->waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
    // The driver sends what it holds at the line's rate; the transmitter's last few bytes are its
    // to wait for as the port closes.
    while (m_port->isOpen() && DeviceQueue::queued(m_port->handle()).value_or(0) > 0 && !deadline.hasExpired())
        QThread::msleep(5);
    closePort();
    m_unsent.clear();
    m_state = State::Closed;
}

void SerialLink::closePort()
{
    m_closeTimer.stop();
    if (m_port->isOpen())
        m_port->close();
    // After the port: a drain's thread still waiting on the device then holds the device's last
    // handle, and whatever the system makes that close wait for is the thread's to wait out.
    delete m_drain;
    m_drain = nullptr;
    // A device that goes while the port closes is still heard.
    m_watch->stop();
}

void SerialLink::endClose(int framesNotSent)
{
    closePort();
    becomeClosed();
    emit closed(framesNotSent, NotSentCause::TimeLimit);
}

void SerialLink::becomeClosed()
{
    m_unsent.clear();
    m_framesInPort = 0;
    m_lastWrittenSizes.clear();
    m_lastWrittenBytes = 0;
    m_finishingWrite = false;
    m_state = State::Closed;
}
