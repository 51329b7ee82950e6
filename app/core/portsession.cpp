// SPDX-License-Identifier: GPL-3.0-or-later

#include "portsession.h"

#include "devicequeue.h"
#include "devicewatch.h"
#include "kissservers.h"
#include "outputdrain.h"
#include "portlist.h"

#include <QDeadlineTimer>
#include <QEventLoopLocker>
#include <QThread>

#include <limits>

namespace {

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
    , m_link(new TcpLink(this))
    , m_watch(new DeviceWatch(this))
    , m_receiver(new Receiver(this))
{
    renewPort();
    connect(m_link, &TcpLink::readyRead, this, [this] { m_receiver->receive(m_link->readAll()); });
    connect(m_link, &TcpLink::connectFailed, this, &PortSession::onConnectFailed);
    connect(m_link, &TcpLink::wentAway, this, &PortSession::onTncGone);
    connect(m_link, &TcpLink::closed, this, [this](int notSent) {
        if (notSent > 0)
            emit framesNotSent(notSent);
        becomeClosed();
    });
    connect(m_watch, &DeviceWatch::vanished, this, &PortSession::closeBroken);
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &PortSession::closeAtTimeLimit);
}

PortSession::~PortSession()
{
    // The link sees its own frames out as it goes.
    if (m_state != State::Closed && !m_onNetwork)
        closeBlocking();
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
    const PortAddress::Address address = PortAddress::parse(name);
    m_onNetwork = address.kind != PortAddress::Kind::Serial;
    if (m_onNetwork)
        return openNetwork(address);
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
        emit broke(BreakCause::DeviceGone, 0);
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
    if (m_onNetwork) {
        // A connect given up closes at once.
        m_link->close();
        if (m_link->state() != TcpLink::State::Closed) {
            m_keepRunning = std::make_unique<QEventLoopLocker>();
            setState(State::Closing);
        }
        return;
    }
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
    m_settings.baudRate = rate;
    if (m_state == State::Open)
        m_port->setBaudRate(rate);
}

void PortSession::writeFrame(const QByteArray &frame)
{
    if (m_state != State::Open || frame.isEmpty())
        return;
    if (m_onNetwork) {
        m_link->writeFrame(frame);
        return;
    }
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
    // In this order, and before any drain: the next frames are handed over, a closing port's drain
    // starts once the last of them are, and only then does it look whether the port's buffer is empty.
    connect(m_port, &QSerialPort::bytesWritten, this, &PortSession::writeNextFrames);
    connect(m_port, &QSerialPort::bytesWritten, this, &PortSession::drainOnceAllHandedOver);
    connect(m_port, &QSerialPort::errorOccurred, this, &PortSession::onPortError);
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
        QMetaObject::invokeMethod(this, &PortSession::closeAtTimeLimit, Qt::QueuedConnection);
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

void PortSession::drainOnceAllHandedOver()
{
    if (m_state != State::Closing || !m_unsent.isEmpty() || m_drain || m_finishingWrite)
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
    // Only a device that went away ends the port; the library's other errors pass.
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
    // A frame that came in before the device went away is still the TNC's answer.
    DeviceWatch::readWhatIsLeft(*m_port);
    m_receiver->reportNow();
    const qint64 heldByDriver = m_drain ? m_drain->heldByDevice() : 0;
    emit broke(BreakCause::DeviceGone, framesNotWritten() + framesInLastBytes(heldByDriver));
    closePort();
    becomeClosed();
}

void PortSession::closeAtTimeLimit()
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
    m_finishingWrite = false;
    m_keepRunning.reset();
    setState(State::Closed);
}

bool PortSession::openNetwork(const PortAddress::Address &address)
{
    if (address.kind == PortAddress::Kind::Faulty) {
        OpenFailure::Cause cause;
        cause.kind = OpenFailure::Kind::NetworkNameFault;
        cause.nameFault = address.fault;
        cause.typedName = m_portName;
        emit openFailed(cause);
        return false;
    }
    // Connected to, the AGW port would take the test frame and answer nothing a user could read.
    if (const auto agw = KissServers::agwPortAt(address.host, address.port)) {
        OpenFailure::Cause cause;
        cause.kind = OpenFailure::Kind::AgwPort;
        cause.typedName = m_portName;
        cause.tcpPort = address.port;
        cause.tncProgram = agw->program;
        cause.kissPorts = agw->kissPorts;
        emit openFailed(cause);
        return false;
    }
    m_networkPort = address.port;
    setState(State::Open);
    m_link->connectTo(address.host, address.port);
    return m_state == State::Open;
}

void PortSession::onConnectFailed(TcpLink::Failure failure, const QString &systemText)
{
    OpenFailure::Cause cause;
    switch (failure) {
    case TcpLink::Failure::Refused:
        cause.kind = OpenFailure::Kind::ConnectionRefused;
        break;
    case TcpLink::Failure::HostNotFound:
        cause.kind = OpenFailure::Kind::HostNotFound;
        break;
    case TcpLink::Failure::TimedOut:
        cause.kind = OpenFailure::Kind::NoAnswer;
        break;
    case TcpLink::Failure::Unreachable:
        cause.kind = OpenFailure::Kind::NetworkUnreachable;
        break;
    case TcpLink::Failure::Other:
        break;
    }
    // As the serial warning lists the ports found, this one lists the TNC programs that do listen;
    // another program at a TNC program's usual port is no TNC to send the user to.
    if (cause.kind == OpenFailure::Kind::ConnectionRefused) {
        for (const KissServers::Server &server : KissServers::listening()) {
            if (server.holder != KissServers::Holder::OtherProgram)
                cause.listeningTncs.append(server);
        }
    }
    cause.systemReason = systemText;
    cause.typedName = m_portName;
    cause.tcpPort = m_networkPort;
    emit openFailed(cause);
    becomeClosed();
}

void PortSession::onTncGone(int framesNotSent)
{
    m_receiver->reportNow();
    emit broke(BreakCause::TncGone, framesNotSent);
    becomeClosed();
}
