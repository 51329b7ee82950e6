// SPDX-License-Identifier: GPL-3.0-or-later

#include "portsession.h"

#include "devicequeue.h"
#include "devicewatch.h"
#include "openfailure.h"
#include "outputdrain.h"
#include "portlist.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoopLocker>
#include <QThread>

#include <limits>

namespace {

// What the port gets at once. A terminal's driver signals room to write only once it can take
// about a thousand bytes (a pseudo-terminal) or more (a UART), so writes this size go in whole.
constexpr qsizetype WriteBatchBytes = 512;

// More than any serial driver holds for its device: a UART's holds 4 KiB, a USB adapter's about
// as much.
constexpr qint64 DriverHoldsAtMost = 64 * 1024;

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

} // namespace

PortSession::PortSession(QObject *parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
    , m_watch(new DeviceWatch(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &PortSession::readyRead);
    // In this order, and before any drain: the next frames are handed over, a closing port's drain
    // starts once the last of them are, and only then does it look whether the port's buffer is empty.
    connect(m_port, &QSerialPort::bytesWritten, this, &PortSession::writeNextFrames);
    connect(m_port, &QSerialPort::bytesWritten, this, &PortSession::drainOnceAllHandedOver);
    connect(m_port, &QSerialPort::errorOccurred, this, &PortSession::onPortError);
    connect(m_watch, &DeviceWatch::vanished, this, &PortSession::closeBroken);
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &PortSession::closeAtTimeLimit);
}

PortSession::~PortSession()
{
    if (m_state != State::Closed)
        closeBlocking();
}

QString PortSession::portName() const
{
    return m_portName;
}

PortHandle PortSession::handle() const
{
    return m_port->handle();
}

bool PortSession::open(const QString &name, const PortSettings &settings)
{
    if (m_state != State::Closed)
        return false;
    m_settings = settings;
    m_portName = name;
    m_port->setPortName(name);
    apply(*m_port, m_settings);
    if (!m_port->open(QIODevice::ReadWrite)) {
        // The port keeps the text of an earlier error until a new one replaces it.
        const QString reason = m_port->error() == QSerialPort::NoError ? QString() : m_port->errorString();
        emit openFailed(reason, openFailureHelp());
        return false;
    }
    // Whatever reached the device while it was closed is not part of this test.
    m_port->clear(QSerialPort::Input);
    m_port->readAll();
    if (DeviceWatch::hasHungUp(m_port->handle())) {
        // Gone between the open and the flush: it never was open for the user.
        m_port->close();
        emit broke(vanishedReason(), 0);
        return false;
    }
    m_watch->start(m_port->handle());
    setState(State::Open);
    return true;
}

void PortSession::close()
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
        closePort();
        becomeClosed();
        return;
    }
    // The watch goes on: a device that vanishes meanwhile still ends the close.
    m_closeTimer.start(closeTimeLimitMs(queued, m_port->baudRate()));
    m_keepRunning = std::make_unique<QEventLoopLocker>();
    setState(State::Closing);
    drainOnceAllHandedOver();
}

void PortSession::setBaudRate(qint32 rate)
{
    if (m_state == State::Closing) {
        m_heldRate = rate;
        return;
    }
    m_settings.baudRate = rate;
    if (m_state == State::Open)
        m_port->setBaudRate(rate);
}

void PortSession::writeFrame(const QByteArray &frame)
{
    if (m_state != State::Open || frame.isEmpty())
        return;
    m_unsent.append(frame);
    writeNextFrames();
}

QByteArray PortSession::readAll()
{
    return m_state == State::Closed ? QByteArray() : m_port->readAll();
}

void PortSession::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void PortSession::writeNextFrames()
{
    if (m_state == State::Closed || m_port->bytesToWrite() > 0)
        return;
    m_framesInPort = 0;
    QByteArray batch;
    while (!m_unsent.isEmpty() && (batch.isEmpty() || batch.size() + m_unsent.constFirst().size() <= WriteBatchBytes)) {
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

void PortSession::drainOnceAllHandedOver()
{
    if (m_state != State::Closing || !m_unsent.isEmpty() || m_drain)
        return;
    m_drain = new OutputDrain(*m_port, this);
    connect(m_drain, &OutputDrain::sent, this, &PortSession::closeSent);
    connect(m_drain, &OutputDrain::failed, this, &PortSession::closeBroken);
}

qint64 PortSession::queuedBytes(qint64 heldByDriver) const
{
    qint64 bytes = m_port->bytesToWrite() + heldByDriver;
    for (const QByteArray &frame : m_unsent)
        bytes += frame.size();
    return bytes;
}

int PortSession::framesNotWritten() const
{
    return int(m_unsent.size()) + (m_port->bytesToWrite() > 0 ? m_framesInPort : 0);
}

int PortSession::framesInLastBytes(qint64 bytes) const
{
    int frames = 0;
    for (qsizetype i = m_lastWrittenSizes.size() - 1; i >= 0 && bytes > 0; --i) {
        bytes -= m_lastWrittenSizes.at(i);
        ++frames;
    }
    return frames;
}

void PortSession::onPortError(QSerialPort::SerialPortError error)
{
    // The library reports errors from inside its own calls, its close among them; what they mean
    // is looked at once that call is over.
    if (error == QSerialPort::NoError || m_state == State::Closed || m_deviceCheckQueued)
        return;
    m_deviceCheckQueued = true;
    QMetaObject::invokeMethod(this, &PortSession::checkDevice, Qt::QueuedConnection);
}

void PortSession::checkDevice()
{
    m_deviceCheckQueued = false;
    if (m_state == State::Closed)
        return;
    // Only a device that went away ends the port, and it is told in the tester's own words: the
    // library's texts for its errors mean nothing to the user.
    if (DeviceWatch::hasGoneAway(*m_port))
        closeBroken();
    else
        m_port->clearError();
}

void PortSession::closeSent()
{
    // A device that went as its last bytes went out has still gone while the port was open.
    if (DeviceWatch::hasHungUp(m_port->handle())) {
        closeBroken();
        return;
    }
    closePort();
    becomeClosed();
}

void PortSession::closeBroken()
{
    if (m_state == State::Closed)
        return;
    // A frame that came in before the device went away is still the TNC's answer; a hung-up
    // device reads what it had, then its end.
    for (int i = 0; i < 16 && m_port->waitForReadyRead(0); ++i) { }
    const qint64 heldByDriver = m_drain ? m_drain->heldByDevice() : 0;
    emit broke(vanishedReason(), framesNotWritten() + framesInLastBytes(heldByDriver));
    closePort();
    becomeClosed();
}

void PortSession::closeAtTimeLimit()
{
    // What the driver holds still goes out after the close, as the device takes it.
    const int notSent = framesNotWritten();
    closePort();
    if (notSent > 0)
        emit framesNotSent(notSent);
    becomeClosed();
}

void PortSession::closeBlocking()
{
    // Nothing the port tells reaches the session any more: it writes out what is queued itself.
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

void PortSession::closePort()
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

void PortSession::becomeClosed()
{
    m_unsent.clear();
    m_framesInPort = 0;
    m_lastWrittenSizes.clear();
    m_lastWrittenBytes = 0;
    m_keepRunning.reset();
    if (m_heldRate) {
        m_settings.baudRate = *m_heldRate;
        m_heldRate.reset();
    }
    setState(State::Closed);
}

QString PortSession::openFailureHelp() const
{
    const OpenFailure::Cause cause = OpenFailure::causeOf(m_port->error(), m_port->portName());
    // Only a missing device is helped by the list, and reading it takes a while.
    QStringList found;
    if (cause.kind == OpenFailure::Kind::NoSuchDevice) {
        for (const PortList::FoundPort &port : PortList::foundPorts())
            found.append(port.name);
    }
    return OpenFailure::help(cause, found);
}

QString PortSession::vanishedReason()
{
    // Told in the window's words, as all its texts are.
    return QCoreApplication::translate("Dialog", "The device was disconnected or switched off.");
}
