// SPDX-License-Identifier: GPL-3.0-or-later

#include "portsession.h"

#include "devicewatch.h"
#include "networkfailure.h"
#include "openfailure.h"
#include "outputdrain.h"
#include "portlist.h"

#include <QCoreApplication>
#include <QEventLoopLocker>

namespace {

// What the port gets at once. A terminal's driver signals room to write only once it can take
// about a thousand bytes (a pseudo-terminal) or more (a UART), so writes this size go in whole.
constexpr qsizetype WriteBatchBytes = 512;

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
    , m_link(new TcpLink(this))
    , m_watch(new DeviceWatch(this))
{
    connect(m_link, &TcpLink::readyRead, this, &PortSession::readyRead);
    connect(m_link, &TcpLink::connectFailed, this, &PortSession::onConnectFailed);
    connect(m_link, &TcpLink::wentAway, this, [this] {
        emit broke(NetworkFailure::wentAwayReason());
        finishClose(0);
    });
    connect(m_link, &TcpLink::closed, this, &PortSession::finishClose);
    connect(m_port, &QSerialPort::readyRead, this, &PortSession::readyRead);
    // Connected before any drain: the next frames are handed over before a drain looks whether
    // the port's buffer is empty.
    connect(m_port, &QSerialPort::bytesWritten, this, &PortSession::writeNextFrames);
    connect(m_port, &QSerialPort::errorOccurred, this, &PortSession::onPortError);
    // The port's buffer is dropped on close, and with it the last frames handed over, if unwritten.
    connect(m_port, &QIODevice::aboutToClose, this,
            [this] { m_framesCutOff = int(m_unsent.size()) + (m_port->bytesToWrite() > 0 ? m_framesInPort : 0); });
    connect(m_watch, &DeviceWatch::vanished, this, &PortSession::onDeviceVanished);
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &PortSession::onCloseTimeUp);
}

PortSession::~PortSession()
{
    // The link sees its own frames out as it goes.
    if (m_state != State::Closed && !m_onNetwork)
        drainNow();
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
    const PortAddress::Address address = PortAddress::parse(name);
    m_onNetwork = address.kind != PortAddress::Kind::Serial;
    if (m_onNetwork)
        return openNetwork(address);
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
        emit broke(vanishedReason());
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
        // A connect given up, or nothing queued, closes at once.
        m_link->close();
        if (m_link->state() != TcpLink::State::Closed) {
            m_keepRunning = std::make_unique<QEventLoopLocker>();
            setState(State::Closing);
        }
        return;
    }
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
    if (m_onNetwork) {
        m_link->writeFrame(frame);
        return;
    }
    m_unsent.append(frame);
    writeNextFrames();
}

QByteArray PortSession::readAll()
{
    if (m_state == State::Closed)
        return QByteArray();
    return m_onNetwork ? m_link->readAll() : m_port->readAll();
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
        breakOff(vanishedReason());
    else
        m_port->clearError();
}

void PortSession::onDeviceVanished()
{
    breakOff(vanishedReason());
}

void PortSession::breakOff(const QString &reason)
{
    if (m_state == State::Closed)
        return;
    // A frame that came in before the device went away is still the TNC's answer; a hung-up
    // device reads what it had, then its end.
    for (int i = 0; i < 16 && m_port->waitForReadyRead(0); ++i) { }
    emit broke(reason);
    closeNow();
    finishClose(0);
}

void PortSession::onCloseTimeUp()
{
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
    m_keepRunning.reset();
    if (m_heldRate) {
        m_settings.baudRate = *m_heldRate;
        m_heldRate.reset();
    }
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

bool PortSession::openNetwork(const PortAddress::Address &address)
{
    if (address.kind == PortAddress::Kind::Faulty) {
        emit openFailed(NetworkFailure::faultReason(address.fault, m_portName), NetworkFailure::nameHelp());
        return false;
    }
    m_networkPort = address.port;
    setState(State::Open);
    m_link->connectTo(address.host, address.port);
    return m_state == State::Open;
}

void PortSession::onConnectFailed(TcpLink::Failure failure, const QString &systemText)
{
    emit openFailed(systemText, NetworkFailure::help(failure, m_portName, m_networkPort));
    finishClose(0);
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
