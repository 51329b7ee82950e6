// SPDX-License-Identifier: GPL-3.0-or-later

#include "tcplink.h"

#include "connectrace.h"
#include "hostlookup.h"

#include <QSocketNotifier>

namespace {

// What the system is handed at once: whole frames, so that a close that runs out of time can tell
// which of them went out whole, and many of them, so that a long queue goes out in few calls.
constexpr qsizetype WriteBatchBytes = 4096;

// What one turn of the event loop reads at most: a TNC that floods the link must not hold the
// window up.
constexpr qint64 ReadPerTurnBytes = qint64{256} * 1024;
constexpr qint64 ReadChunkBytes = qint64{64} * 1024;

OpenFailure::Kind openFailureOf(SystemSocket::ErrorKind kind)
{
    switch (kind) {
    case SystemSocket::ErrorKind::Refused:
        return OpenFailure::Kind::ConnectionRefused;
    case SystemSocket::ErrorKind::Unreachable:
        return OpenFailure::Kind::NetworkUnreachable;
    case SystemSocket::ErrorKind::TimedOut:
        return OpenFailure::Kind::NoAnswer;
    default:
        return OpenFailure::Kind::Other;
    }
}

// Off, and gone once the event loop is back: a notifier may be the one whose signal runs now.
void drop(QSocketNotifier *&notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

} // namespace

TcpLink::TcpLink(QObject *parent)
    : PortLink(parent)
    , m_lookup(new HostLookup(this))
    , m_race(new ConnectRace(this))
{
    connect(m_lookup, &HostLookup::found, this, &TcpLink::onFound);
    connect(m_lookup, &HostLookup::failed, this, &TcpLink::onLookupFailed);
    connect(m_race, &ConnectRace::won, this, &TcpLink::onConnectWon);
    connect(m_race, &ConnectRace::lost, this, &TcpLink::onConnectLost);
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &TcpLink::onBoundUp);
}

TcpLink::~TcpLink()
{
    closeBlocking();
}

void TcpLink::connectTo(const QString &host, quint16 port)
{
    if (m_state != State::Closed)
        return;
    reset();
    m_state = State::Connecting;
    m_bound.start(m_boundMs);
    m_lookup->start(host, port);
}

void TcpLink::writeFrame(const QByteArray &frame)
{
    if ((m_state != State::Connecting && m_state != State::Connected) || frame.isEmpty())
        return;
    m_unsent.append(frame);
    // Bytes already waiting for room go out when the system makes it.
    if (m_state == State::Connected && !m_writeNotifier->isEnabled())
        writeNextFrames();
}

void TcpLink::close()
{
    switch (m_state) {
    case State::Closed:
    case State::Closing:
        return;
    case State::Connecting:
        // A connect that has come up meanwhile, its news still on the way, takes the frames.
        m_race->takeConnected();
        if (m_state == State::Connecting)
            finish(int(m_unsent.size()), NotSentCause::NeverConnected);
        if (m_state != State::Connected)
            return;
        [[fallthrough]];
    case State::Connected:
        if (!m_sentAny && m_unsent.isEmpty()) {
            finish(0, NotSentCause::TimeLimit);
            return;
        }
        m_state = State::Closing;
        m_closeDeadline = QDeadlineTimer(m_boundMs);
        m_bound.start(m_boundMs);
        if (!m_writeNotifier->isEnabled())
            writeNextFrames();
        return;
    }
}

void TcpLink::onFound(const QByteArrayList &addresses)
{
    if (m_state != State::Connecting)
        return;
    if (m_addressCheck) {
        if (const std::optional<OpenFailure::Kind> refused = m_addressCheck(addresses)) {
            failConnect(*refused, QString());
            return;
        }
    }
    m_race->start(addresses);
}

void TcpLink::onLookupFailed(const QString &systemText)
{
    if (m_state == State::Connecting)
        failConnect(OpenFailure::Kind::HostNotFound, systemText);
}

void TcpLink::onConnectLost(const SystemSocket::Failure &failure)
{
    if (m_state == State::Connecting)
        failConnect(openFailureOf(failure.kind), failure.text);
}

void TcpLink::onConnectWon(SystemSocket::Handle socket)
{
    if (m_state != State::Connecting) {
        SystemSocket::close(socket);
        return;
    }
    m_bound.stop();
    m_socket = socket;
    m_writeNotifier = new QSocketNotifier(m_socket, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] {
        m_writeNotifier->setEnabled(false);
        writeNextFrames();
    });
    m_readNotifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &TcpLink::onReadable);
    m_state = State::Connected;
    emit connected();
    if (m_state == State::Connected || m_state == State::Closing)
        writeNextFrames();
}

void TcpLink::failConnect(OpenFailure::Kind failure, const QString &systemText)
{
    const int notSent = int(m_unsent.size());
    reset();
    m_state = State::Closed;
    emit openFailed(failure, systemText, notSent);
}

void TcpLink::onReadable()
{
    if (m_state != State::Connected && m_state != State::Closing)
        return;
    QByteArray bytes;
    bool ended = false;
    while (bytes.size() < ReadPerTurnBytes) {
        const qsizetype had = bytes.size();
        bytes.resize(had + ReadChunkBytes);
        SystemSocket::Failure failure;
        const qint64 got = SystemSocket::receive(m_socket, bytes.data() + had, ReadChunkBytes, &failure);
        // At most a chunk, whatever the size of qsizetype.
        bytes.resize(had + qsizetype(qMax<qint64>(got, 0)));
        if (got > 0)
            continue;
        // The end, or a reset: the TNC has gone either way.
        ended = got == 0 || failure.kind != SystemSocket::ErrorKind::WouldBlock;
        break;
    }
    // What came before the end is still the TNC's answer.
    if (!bytes.isEmpty())
        emit received(bytes);
    if (!ended || m_state == State::Closed)
        return;
    if (m_sendingEnded) {
        finish(0, NotSentCause::TimeLimit);
        return;
    }
    onTncGone();
}

void TcpLink::onTncGone()
{
    const int notSent = framesNotSent();
    reset();
    m_state = State::Closed;
    emit wentAway(notSent);
}

void TcpLink::onBoundUp()
{
    if (m_state == State::Connecting) {
        failConnect(m_lookup->isRunning() ? OpenFailure::Kind::LookupTimedOut : OpenFailure::Kind::NoAnswer, QString());
    } else if (m_state == State::Closing) {
        // All went out and the end was told: only the TNC's own end is missing.
        finish(framesNotSent(), m_sendingEnded ? NotSentCause::TncNeverClosed : NotSentCause::TimeLimit);
    }
}

void TcpLink::writeNextFrames()
{
    while ((m_state == State::Connected || m_state == State::Closing) && !m_sendingEnded) {
        if (m_batch.isEmpty()) {
            if (m_unsent.isEmpty()) {
                if (m_state == State::Closing) {
                    // The TNC reads the end after the last frame, and closes its side.
                    m_sendingEnded = true;
                    SystemSocket::endSending(m_socket);
                }
                return;
            }
            takeBatch();
        }
        SystemSocket::Failure failure;
        if (!sendOfBatch(&failure)) {
            if (failure.kind == SystemSocket::ErrorKind::WouldBlock)
                m_writeNotifier->setEnabled(true);
            else
                onTncGone();
            return;
        }
    }
}

bool TcpLink::sendOfBatch(SystemSocket::Failure *failure)
{
    const qint64 sent
            = SystemSocket::send(m_socket, m_batch.constData() + m_handedOver, m_batch.size() - m_handedOver, failure);
    if (sent < 0)
        return false;
    m_handedOver += sent;
    m_sentAny = m_sentAny || sent > 0;
    if (m_handedOver == m_batch.size()) {
        m_batch.clear();
        m_batchFrames.clear();
        m_handedOver = 0;
    }
    return true;
}

void TcpLink::takeBatch()
{
    m_batchFrames.clear();
    m_batch.clear();
    m_handedOver = 0;
    while (!m_unsent.isEmpty()
           && (m_batch.isEmpty() || m_batch.size() + m_unsent.constFirst().size() <= WriteBatchBytes)) {
        m_batchFrames.append(m_unsent.takeFirst());
        m_batch.append(m_batchFrames.constLast());
    }
}

int TcpLink::framesNotSent() const
{
    // The frames of the batch that were handed to the system whole went out.
    qint64 handedOver = m_handedOver;
    int notSent = int(m_unsent.size());
    for (const QByteArray &frame : m_batchFrames) {
        handedOver -= frame.size();
        if (handedOver < 0)
            ++notSent;
    }
    return notSent;
}

void TcpLink::closeBlocking()
{
    if (m_state == State::Closed)
        return;
    const QDeadlineTimer deadline = m_state == State::Closing ? m_closeDeadline : QDeadlineTimer(m_boundMs);
    const bool connected = m_state != State::Connecting;
    // Nothing of what follows is told: whoever asked for it is going away.
    m_state = State::Closed;
    m_bound.stop();
    bool allOut = !connected;
    while (connected && !deadline.hasExpired()) {
        if (m_batch.isEmpty()) {
            if (m_unsent.isEmpty()) {
                allOut = true;
                break;
            }
            takeBatch();
        }
        SystemSocket::Failure failure;
        if (!sendOfBatch(&failure)
            && (failure.kind != SystemSocket::ErrorKind::WouldBlock
                || !SystemSocket::waitUntilWritable(m_socket, int(deadline.remainingTime())))) {
            break;
        }
    }
    if (connected && allOut && !m_sendingEnded)
        SystemSocket::endSending(m_socket);
    // Reads on meanwhile, until the TNC's own end: unread bytes would make the system reset the
    // connection at the close, and drop what is still on its way with it. Where nothing was sent,
    // nothing can be lost.
    while (connected && allOut && m_sentAny && !deadline.hasExpired()
           && SystemSocket::waitUntilReadable(m_socket, int(deadline.remainingTime()))) {
        char discarded[4096];
        SystemSocket::Failure failure;
        const qint64 got = SystemSocket::receive(m_socket, discarded, sizeof discarded, &failure);
        if (got == 0 || (got < 0 && failure.kind != SystemSocket::ErrorKind::WouldBlock))
            break;
    }
    reset();
}

void TcpLink::finish(int framesNotSent, NotSentCause cause)
{
    reset();
    m_state = State::Closed;
    emit closed(framesNotSent, cause);
}

void TcpLink::closeSocket()
{
    drop(m_readNotifier);
    drop(m_writeNotifier);
    if (m_socket != SystemSocket::Invalid)
        SystemSocket::close(m_socket);
    m_socket = SystemSocket::Invalid;
}

void TcpLink::reset()
{
    m_lookup->abandon();
    m_race->abandon();
    closeSocket();
    m_bound.stop();
    m_unsent.clear();
    m_batchFrames.clear();
    m_batch.clear();
    m_handedOver = 0;
    m_sendingEnded = false;
    m_sentAny = false;
}
