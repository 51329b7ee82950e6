// SPDX-License-Identifier: GPL-3.0-or-later

#include "tcplink.h"

#include "socketend.h"

#include <QTcpSocket>

namespace {

// What the socket gets at once: whole frames, so that a close that runs out of time can tell which
// of them went out whole, and many of them, so that a long queue goes out in few turns of the
// event loop.
constexpr qsizetype WriteBatchBytes = 4096;

TcpLink::Failure failureOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return TcpLink::Failure::Refused;
    case QAbstractSocket::HostNotFoundError:
        return TcpLink::Failure::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return TcpLink::Failure::TimedOut;
    // Qt's word for a network or host the system has no route to.
    case QAbstractSocket::NetworkError:
        return TcpLink::Failure::Unreachable;
    default:
        return TcpLink::Failure::Other;
    }
}

} // namespace

TcpLink::TcpLink(QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::connected, this, &TcpLink::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpLink::readyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) {
        m_handedOver += bytes;
        writeNextFrames();
    });
    connect(m_socket, &QTcpSocket::stateChanged, this, &TcpLink::onSocketStateChanged);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpLink::onSocketError);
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
    m_socket->connectToHost(host, port);
}

void TcpLink::writeFrame(const QByteArray &frame)
{
    if ((m_state != State::Connecting && m_state != State::Connected) || frame.isEmpty())
        return;
    m_unsent.append(frame);
    writeNextFrames();
}

QByteArray TcpLink::readAll()
{
    return m_state == State::Closed ? QByteArray() : m_socket->readAll();
}

void TcpLink::close()
{
    switch (m_state) {
    case State::Closed:
    case State::Closing:
        return;
    case State::Connecting: {
        const int notSent = int(m_unsent.size());
        m_state = State::Closed;
        m_socket->abort();
        finish(notSent);
        return;
    }
    case State::Connected:
        m_state = State::Closing;
        m_closeDeadline = QDeadlineTimer(m_boundMs);
        m_bound.start(m_boundMs);
        writeNextFrames();
        return;
    }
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
    m_socket->disconnect(this);
    while (connected && m_socket->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (m_socket->bytesToWrite() == 0) {
            if (m_unsent.isEmpty())
                break;
            m_socket->write(takeBatch());
        }
        if (!m_socket->waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
    if (connected && m_socket->state() == QAbstractSocket::ConnectedState && m_unsent.isEmpty()
        && m_socket->bytesToWrite() == 0 && !deadline.hasExpired()) {
        endSending(m_socket->socketDescriptor());
        // Reads on meanwhile: unread bytes would make the system reset the connection at the
        // close, and drop what is still on its way with it.
        m_socket->waitForDisconnected(int(deadline.remainingTime()));
    }
    m_socket->abort();
    reset();
}

void TcpLink::onConnected()
{
    if (m_state != State::Connecting)
        return;
    m_bound.stop();
    // A frame goes out as soon as it is written, not once the TNC has acknowledged the one before.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_state = State::Connected;
    emit connected();
    writeNextFrames();
}

void TcpLink::onSocketStateChanged(QAbstractSocket::SocketState socketState)
{
    // While connecting, only the error says how it went: Qt tries each address a name has in turn.
    if (socketState != QAbstractSocket::UnconnectedState || (m_state != State::Connected && m_state != State::Closing))
        return;
    if (m_sendingEnded) {
        finish(0);
        return;
    }
    // What came before the end is still the TNC's answer.
    if (m_socket->bytesAvailable() > 0)
        emit readyRead();
    const int notSent = framesNotSent();
    m_state = State::Closed;
    reset();
    emit wentAway(notSent);
}

void TcpLink::onSocketError(QAbstractSocket::SocketError error)
{
    // Errors of a connected socket end it, and its state tells that.
    if (m_state != State::Connecting)
        return;
    m_state = State::Closed;
    reset();
    const QString systemText = m_socket->errorString();
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    emit connectFailed(failureOf(error), systemText);
}

void TcpLink::onBoundUp()
{
    if (m_state == State::Connecting) {
        m_state = State::Closed;
        m_socket->abort();
        reset();
        emit connectFailed(Failure::TimedOut, QString());
    } else if (m_state == State::Closing) {
        const int notSent = framesNotSent();
        m_state = State::Closed;
        m_socket->abort();
        finish(notSent);
    }
}

void TcpLink::writeNextFrames()
{
    if ((m_state != State::Connected && m_state != State::Closing) || m_sendingEnded || m_socket->bytesToWrite() > 0)
        return;
    if (!m_unsent.isEmpty())
        m_socket->write(takeBatch());
    else if (m_state == State::Closing)
        finishSending();
}

QByteArray TcpLink::takeBatch()
{
    m_inSocket.clear();
    m_handedOver = 0;
    QByteArray batch;
    while (!m_unsent.isEmpty() && (batch.isEmpty() || batch.size() + m_unsent.constFirst().size() <= WriteBatchBytes)) {
        m_inSocket.append(m_unsent.takeFirst());
        batch.append(m_inSocket.constLast());
    }
    return batch;
}

void TcpLink::finishSending()
{
    m_sendingEnded = true;
    // The TNC reads the end after the last frame, and closes its side.
    endSending(m_socket->socketDescriptor());
}

int TcpLink::framesNotSent() const
{
    // The frames of the last batch that the socket handed to the system whole went out.
    qint64 handedOver = m_handedOver;
    int notSent = int(m_unsent.size());
    for (const QByteArray &frame : m_inSocket) {
        handedOver -= frame.size();
        if (handedOver < 0)
            ++notSent;
    }
    return notSent;
}

void TcpLink::finish(int framesNotSent)
{
    m_state = State::Closed;
    reset();
    emit closed(framesNotSent);
}

void TcpLink::reset()
{
    m_bound.stop();
    m_unsent.clear();
    m_inSocket.clear();
    m_handedOver = 0;
    m_sendingEnded = false;
}
