// SPDX-License-Identifier: GPL-3.0-or-later

#include "tncserver.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTest>
#include <QTimer>

#if defined(Q_OS_WIN)
#include <winsock2.h>
#else
#include <sys/ioctl.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/socket.h>
#endif

TncServer::TncServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        QTcpSocket *client = m_server.nextPendingConnection();
        if (m_client) {
            client->abort();
            return;
        }
        m_client = client;
        QObject::connect(m_client, &QTcpSocket::readyRead, m_client, [this] {
            if (m_reading)
                m_received += m_client->readAll();
        });
        QObject::connect(m_client, &QTcpSocket::readChannelFinished, m_client, [this] {
            // Also at the server's own close, after which there is nothing to read.
            if (m_client->isOpen())
                m_received += m_client->readAll();
            if (!m_sawEnd)
                m_receivedBeforeEnd = m_received.size();
            m_sawEnd = true;
        });
    });
}

QString TncServer::name() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

bool TncServer::waitForClient(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_client != nullptr; }, timeoutMs);
}

QByteArray TncServer::receive(qsizetype count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    if (!m_client && !waitForClient(timeoutMs))
        return m_received;
    if (m_received.size() >= count)
        return m_received;
    // A loop of its own, not the test's waits, which pause between their turns: it ends as soon
    // as the bytes are there. Short of the count, what came is still the answer.
    QEventLoop loop;
    QObject::connect(m_client, &QTcpSocket::readyRead, &loop, [this, count, &loop] {
        if (m_received.size() >= count)
            loop.quit();
    });
    QObject::connect(m_client, &QTcpSocket::readChannelFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(int(qMax<qint64>(deadline.remainingTime(), 0)), &loop, &QEventLoop::quit);
    loop.exec();
    return m_received;
}

void TncServer::stopReading()
{
    // Qt reads no more from the system once its own buffer is full, and this one is left full.
    m_reading = false;
    m_client->setReadBufferSize(1);
}

qsizetype TncServer::unreadBytes() const
{
    if (!m_client)
        return 0;
#if defined(Q_OS_WIN)
    u_long inSystem = 0;
    if (::ioctlsocket(SOCKET(m_client->socketDescriptor()), FIONREAD, &inSystem) != 0)
        inSystem = 0;
#else
    int inSystem = 0;
    if (::ioctl(int(m_client->socketDescriptor()), FIONREAD, &inSystem) != 0)
        inSystem = 0;
#endif
    return m_client->bytesAvailable() + qsizetype(inSystem);
}

QByteArray TncServer::readToEnd(int timeoutMs)
{
    m_reading = true;
    m_client->setReadBufferSize(0);
    m_received += m_client->readAll();
    // A loop of its own, not the test's waits, which pause between their turns: the tester's
    // frames come in a turn of the loop each.
    QEventLoop loop;
    QObject::connect(m_client, &QTcpSocket::readChannelFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!m_sawEnd)
        loop.exec();
    return m_received;
}

bool TncServer::send(const QByteArray &bytes)
{
    return m_client && m_client->write(bytes) == bytes.size() && m_client->flush();
}

void TncServer::closeConnection()
{
    if (m_client)
        m_client->abort();
}

RefusingPort::RefusingPort()
{
    m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
}

QString RefusingPort::name() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

SilentServer::SilentServer()
{
#if defined(Q_OS_LINUX)
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return;
    m_server.pauseAccepting();
    // Listening again sets the queue's length: room for one connection only.
    if (::listen(int(m_server.socketDescriptor()), 0) != 0)
        return;
    m_filler.connectToHost(QHostAddress::LocalHost, m_server.serverPort());
    m_valid = m_filler.waitForConnected(5000);
#endif
}

QString SilentServer::name() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}
