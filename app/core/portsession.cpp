// SPDX-License-Identifier: GPL-3.0-or-later

#include "portsession.h"

#include "devicequeue.h"
#include "devicewatch.h"
#include "outputdrain.h"
#include "portlist.h"

#include <QEventLoopLocker>

namespace {

#if defined(Q_OS_WIN)
// What the port gets at once: one frame. The library hands the driver every write as one request
// without asking for room, the driver may take part of it, and a close that runs out of time
// cancels the rest: so no more than one frame is ever begun.
constexpr qsizetype WriteBatchBytes = 1;
#else
// What the port gets at once. A terminal's driver signals room to write only once it can take
// about a thousand bytes (a pseudo-terminal) or more (a UART), so writes this size go in whole.
constexpr qsizetype WriteBatchBytes = 512;
#endif

void apply(QSerialPort &port, const PortSettings &settings)
{
    port.setBaudRate(settings.baudRate);
    port.setDataBits(settings.dataBits);
    port.setParity(settings.parity);
    port.setStopBits(settings.stopBits);
    port.setFlowControl(settings.flowControl);
}

// Only a name that names no device is helped by the list of ports, and reading it takes a while.
OpenFailure::Cause withFoundPorts(OpenFailure::Cause cause)
{
    if (OpenFailure::namesNoDevice(cause.kind)) {
        for (const PortList::FoundPort &port : PortList::foundPorts())
            cause.foundPorts.append(port.name);
    }
    return cause;
}

} // namespace

PortSession::PortSession(QObject *parent)
    : QObject(parent)
    , m_watch(new DeviceWatch(this))
    , m_receiver(new Receiver(this))
{
    renewPort();
    connect(m_watch, &DeviceWatch::vanished, this, &PortSession::onDeviceVanished);
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &PortSession::onCloseTimeUp);
}

PortSession::~PortSession()
{
    if (m_state != State::Closed)
        drainNow();
}

QString PortSession::portName() const
{
    return m_portName;
}

bool PortSession::open(const QString &name)
{
    if (m_state != State::Closed)
        return false;
    m_portName = name;
    if (const std::optional<OpenFailure::Kind> unfit = OpenFailure::unfitName(name)) {
        OpenFailure::Cause cause;
        cause.kind = *unfit;
        emit openFailed(withFoundPorts(cause));
        return false;
    }
    renewPort();
    m_port->setPortName(name);
    apply(*m_port, m_settings);
    if (!m_port->open(QIODevice::ReadWrite)) {
        OpenFailure::Cause cause = OpenFailure::causeOf(m_port->error(), m_port->portName());
        // The port keeps the text of an earlier error until a new one replaces it.
        if (m_port->error() != QSerialPort::NoError)
            cause.systemReason = m_port->errorString();
        emit openFailed(withFoundPorts(cause));
        return false;
    }
    // Whatever reached the device while it was closed is not part of this test.
    m_port->clear(QSerialPort::Input);
    m_port->readAll();
    if (DeviceWatch::hasHungUp(m_port->handle())) {
        // Gone between the open and the flush: it never was open for the user.
        m_port->close();
        emit broke(BreakCause::DeviceGone);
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
    if (m_unsent.isEmpty() && !hasQueuedOutput(*m_port)) {
        closeNow();
        finishClose(0);
        return;
    }
    // The watch goes on: a device that vanishes meanwhile still ends the close.
    m_closeDeadline = drainDeadline(*m_port, unsentBytes());
    m_keepRunning = std::make_unique<QEventLoopLocker>();
    setState(State::Closing);
    if (m_unsent.isEmpty()) {
        m_drain = new OutputDrain(*m_port, m_closeDeadline, this);
        connect(m_drain, &OutputDrain::portClosed, this, &PortSession::onDrainClosed);
    } else {
        m_closeTimer.start(int(qMax<qint64>(m_closeDeadline.remainingTime(), 0)));
    }
}

void PortSession::setBaudRate(qint32 rate)
{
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

// A port that opens again starts as a new one, whatever the last close or a failed write left in
// it: the library's Windows backend keeps the write it had begun and counts it as still to go.
void PortSession::renewPort()
{
    delete m_port;
    m_port = new QSerialPort(this);
    // Taken at once, however little came: the port would otherwise hold a fresh chunk of its
    // buffer for every read until the line goes quiet.
    connect(m_port, &QSerialPort::readyRead, this, [this] { m_receiver->receive(m_port->readAll()); });
    // Connected before any drain: the next frames are handed over before a drain looks whether
    // the port's buffer is empty.
    connect(m_port, &QSerialPort::bytesWritten, this, &PortSession::writeNextFrames);
    connect(m_port, &QSerialPort::errorOccurred, this, &PortSession::onPortError);
    // The port's buffer is dropped on close, and with it the last frames handed over, if unwritten.
    connect(m_port, &QIODevice::aboutToClose, this,
            [this] { m_framesCutOff = int(m_unsent.size()) + (m_port->bytesToWrite() > 0 ? m_framesInPort : 0); });
}

void PortSession::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    // Whatever was received is not reported once the port has closed, nor after it has opened again.
    if (state == State::Closed)
        m_receiver->clear();
    emit stateChanged(state);
}

void PortSession::writeNextFrames()
{
    if (m_state == State::Closed || m_port->bytesToWrite() > 0)
        return;
    if (m_finishingWrite) {
        // Not from inside the port's own signal, which its close would pull the ground from under.
        QMetaObject::invokeMethod(this, &PortSession::onCloseTimeUp, Qt::QueuedConnection);
        return;
    }
    m_framesInPort = 0;
    QByteArray batch;
    while (!m_unsent.isEmpty() && (batch.isEmpty() || batch.size() + m_unsent.constFirst().size() <= WriteBatchBytes)) {
        batch.append(m_unsent.takeFirst());
        ++m_framesInPort;
    }
    if (batch.isEmpty())
        return;
    m_port->write(batch);
    // The last frames are in the port: from here the drain sees them through.
    if (m_state == State::Closing && m_unsent.isEmpty() && !m_drain) {
        m_closeTimer.stop();
        m_drain = new OutputDrain(*m_port, m_closeDeadline, this);
        connect(m_drain, &OutputDrain::portClosed, this, &PortSession::onDrainClosed);
    }
}

qint64 PortSession::unsentBytes() const
{
    qint64 bytes = 0;
    for (const QByteArray &frame : m_unsent)
        bytes += frame.size();
    return bytes;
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
    // The library's text for what passes means nothing to the user.
    if (DeviceWatch::hasGoneAway(*m_port))
        breakOff(BreakCause::DeviceGone);
    else
        m_port->clearError();
}

void PortSession::onDeviceVanished()
{
    breakOff(BreakCause::DeviceGone);
}

void PortSession::breakOff(BreakCause cause)
{
    if (m_state == State::Closed)
        return;
    // A frame that came in before the device went away is still the TNC's answer.
    DeviceWatch::readWhatIsLeft(*m_port);
    m_receiver->reportNow();
    emit broke(cause);
    closeNow();
    finishClose(0);
}

void PortSession::onCloseTimeUp()
{
    if (m_state != State::Closing)
        return;
    // A write the port has begun may be partly out: it is let finish, within a bound of its own,
    // and nothing more is handed over.
    if (!m_finishingWrite && DeviceQueue::begunWrite(*m_port) > 0) {
        m_finishingWrite = true;
        m_closeTimer.start(begunWriteAllowanceMs(*m_port));
        return;
    }
    closeNow();
    finishClose(m_framesCutOff);
}

void PortSession::onDrainClosed()
{
    m_drain->deleteLater();
    m_drain = nullptr;
    finishClose(m_framesCutOff);
}

void PortSession::closeNow()
{
    m_closeTimer.stop();
    delete m_drain;
    m_drain = nullptr;
    m_watch->stop();
    if (m_port->isOpen())
        m_port->close();
}

void PortSession::finishClose(int notSent)
{
    m_watch->stop();
    m_unsent.clear();
    m_framesInPort = 0;
    m_framesCutOff = 0;
    m_finishingWrite = false;
    m_keepRunning.reset();
    if (notSent > 0)
        emit framesNotSent(notSent);
    setState(State::Closed);
}

void PortSession::drainNow()
{
    const QDeadlineTimer deadline = m_state == State::Closing ? m_closeDeadline : drainDeadline(*m_port, unsentBytes());
    m_closeTimer.stop();
    delete m_drain;
    m_drain = nullptr;
    m_watch->stop();
    while (m_port->isOpen() && (!m_unsent.isEmpty() || m_port->bytesToWrite() > 0) && !deadline.hasExpired()) {
        writeNextFrames();
        if (!m_port->waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
    // At most the transmitter's own few bytes are left, which the driver waits for with a limit.
    if (m_port->isOpen() && !deadline.hasExpired())
        drainOutput(*m_port);
    m_port->close();
    m_unsent.clear();
    m_state = State::Closed;
}
