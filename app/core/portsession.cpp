// SPDX-License-Identifier: GPL-3.0-or-later

#include "portsession.h"

#include "portlist.h"
#include "seriallink.h"
#include "systemsocket.h"

#include <QEventLoopLocker>

// Runs one port over two links that live as long as the session, with m_link naming the one in
// use. open() picks the link from the parsed name, and the link's signals then drive the state:
// received bytes go to the receiver or to the line's holder, and a loss, a finished close or a
// failed connect ends in becomeClosed(). A serial open is settled when open() returns, while a
// network port is Open first and may fail later. Failures and losses are told before the state
// turns Closed, the step that empties the receiver.
PortSession::PortSession(QObject *parent)
    : QObject(parent)
    , m_serial(new SerialLink(this))
    , m_tcp(new TcpLink(this))
    , m_link(m_serial)
    , m_receiver(new Receiver(this))
{
    for (PortLink *link : {static_cast<PortLink *>(m_serial), static_cast<PortLink *>(m_tcp)}) {
        connect(link, &PortLink::received, this, &PortSession::onReceived);
        connect(link, &PortLink::wentAway, this, &PortSession::onLinkGone);
        connect(link, &PortLink::closed, this, &PortSession::onLinkClosed);
        connect(link, &PortLink::openFailed, this, &PortSession::onLinkOpenFailed);
    }
    // The check runs refusalOf() on the addresses of a connect, which relies on m_networkPort
    // being set by then.
    m_tcp->setAddressCheck([this](const QByteArrayList &addresses) { return refusalOf(addresses); });
}

// The links see their own frames out as they go.
PortSession::~PortSession() = default;

QString PortSession::portName() const
{
    return m_portName;
}

bool PortSession::isSerial() const
{
    return m_link == m_serial;
}

bool PortSession::open(const QString &name)
{
    if (m_state != State::Closed)
        return false;
    m_portName = name;
    const PortAddress::Address address = PortAddress::parse(name);
    if (address.kind != PortAddress::Kind::Serial)
        return openNetwork(address);
    m_link = m_serial;
    if (const std::optional<OpenFailure::Kind> unfit = OpenFailure::unfitName(name)) {
        OpenFailure::Cause cause;
        cause.kind = *unfit;
        tellOpenFailed(cause);
        return false;
    }
    // The state was never Open here, so a failed serial open leaves it Closed without a
    // stateChanged().
    if (!m_serial->open(name, m_settings))
        return false;
    setState(State::Open);
    return true;
}

void PortSession::close()
{
    if (m_state != State::Open)
        return;
    // Where nothing waits, the link is closed once this returns.
    m_link->close();
    // A link still busy with queued frames makes the port Closing until onLinkClosed() or
    // onLinkGone() arrives. The locker keeps the application from quitting meanwhile, and
    // becomeClosed() lets it go.
    if (!m_link->isClosed()) {
        m_keepRunning = std::make_unique<QEventLoopLocker>();
        setState(State::Closing);
    }
}

void PortSession::setBaudRate(qint32 rate)
{
    m_settings.baudRate = rate;
    // A closed or closing port just stores the rate for the next open.
    if (m_state == State::Open && m_link == m_serial)
        m_serial->setBaudRate(rate);
}

void PortSession::writeFrame(const QByteArray &frame)
{
    if (m_state == State::Open)
        m_link->writeFrame(frame);
}

void PortSession::setLineHeld(bool held)
{
    m_lineHeld = held;
}

void PortSession::discardReceived()
{
    if (m_state == State::Open && m_link == m_serial)
        m_serial->discardInput();
}

void PortSession::onReceived(const QByteArray &bytes)
{
    if (m_lineHeld) {
        emit heldReceived(bytes);
        return;
    }
    m_receiver->receive(bytes);
    // After the receiver, as a port tells readyRead once its buffer holds the bytes.
    emit readyRead();
}

void PortSession::setState(State state)
{
    if (m_state == state)
        return;
    // Set before the signal, so that a slot asking state() sees the new one; the receiver is
    // already empty when Closed is told.
    m_state = state;
    // Whatever was received is not reported once the port has closed, nor after it has opened again.
    if (state == State::Closed)
        m_receiver->clear();
    emit stateChanged(state);
}

bool PortSession::openNetwork(const PortAddress::Address &address)
{
    if (const std::optional<OpenFailure::Cause> unfit = OpenFailure::unfitNetworkName(address, m_portName)) {
        tellOpenFailed(*unfit);
        return false;
    }
    m_link = m_tcp;
    // The port number and the cleared AGW results must be in place before connectTo(), as
    // refusalOf() and onLinkOpenFailed() read them. An AGW port left from an earlier open would
    // otherwise be told for this one.
    m_networkPort = address.port;
    m_agwPort.reset();
    m_guessedAgwPort.reset();
    // Open comes before the connect, so that a failure finds a state to leave: becomeClosed() on a
    // Closed port would tell nothing.
    setState(State::Open);
    m_tcp->connectTo(address.host, address.port);
    // Already Closed again if the connect failed within connectTo().
    return m_state == State::Open;
}

std::optional<OpenFailure::Kind> PortSession::refusalOf(const QByteArrayList &addresses)
{
    QList<QByteArray> hosts;
    for (const QByteArray &address : addresses)
        hosts.append(SystemSocket::hostOf(address));
    m_agwPort = KissServers::agwPortAt(hosts, m_networkPort);
    // A guess is sought only where no AGW port is certain, and it does not refuse the connect.
    if (!m_agwPort)
        m_guessedAgwPort = KissServers::guessedAgwPortAt(hosts, m_networkPort);
    return m_agwPort ? std::optional<OpenFailure::Kind>(OpenFailure::Kind::AgwPort) : std::nullopt;
}

void PortSession::tellOpenFailed(OpenFailure::Cause cause)
{
    // Only a name that names no device is helped by the list of ports, and reading it takes a while.
    if (OpenFailure::namesNoDevice(cause.kind)) {
        for (const PortList::FoundPort &port : PortList::foundPorts())
            cause.foundPorts.append(port.name);
    }
    emit openFailed(cause);
}

void PortSession::onLinkOpenFailed(OpenFailure::Kind kind, const QString &systemText, int framesNotSent)
{
    if (m_link == m_tcp) {
        if (kind == OpenFailure::Kind::AgwPort && m_agwPort)
            tellOpenFailed(OpenFailure::causeOfAgwPort(*m_agwPort, m_portName, m_networkPort, framesNotSent));
        else
            tellOpenFailed(OpenFailure::causeOfConnect(kind, systemText, m_portName, m_networkPort, framesNotSent));
        // A network port was Open while it connected, so its failure has to close it; a serial
        // port that failed to open has no state to undo.
        becomeClosed();
        return;
    }
    OpenFailure::Cause cause = OpenFailure::causeOf(kind, m_portName);
    cause.systemReason = systemText;
    tellOpenFailed(cause);
}

void PortSession::onLinkGone(int framesNotSent)
{
    // The burst that came before is the device's or TNC's last answer.
    m_receiver->reportNow();
    // Must follow reportNow() and precede becomeClosed(), which clears whatever the receiver still
    // holds.
    emit broke(m_link == m_serial ? BreakCause::DeviceGone : BreakCause::TncGone, framesNotSent);
    becomeClosed();
}

void PortSession::onLinkClosed(int framesNotSent, NotSentCause cause)
{
    // Missing frames take precedence: tncNeverClosed() is told just when none are missing. The
    // signal needs this-> because the parameter of the same name hides it.
    if (framesNotSent > 0)
        emit this->framesNotSent(framesNotSent, cause);
    else if (cause == NotSentCause::TncNeverClosed)
        emit tncNeverClosed();
    becomeClosed();
}

void PortSession::becomeClosed()
{
    // Null unless the port was Closing, and then this does nothing.
    m_keepRunning.reset();
    setState(State::Closed);
}
