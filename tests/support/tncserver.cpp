// SPDX-License-Identifier: GPL-3.0-or-later

#include "tncserver.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

TncServer::TncServer()
    : m_server(LoopbackSocket::bound(16))
{
    if (!m_server.isValid())
        return;
    m_serverNotifier = std::make_unique<QSocketNotifier>(m_server.handle(), QSocketNotifier::Read);
    QObject::connect(m_serverNotifier.get(), &QSocketNotifier::activated, m_serverNotifier.get(),
                     [this] { onConnection(); });
}

TncServer::~TncServer() = default;

QString TncServer::name() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void TncServer::onConnection()
{
    const SystemSocket::Handle client = m_server.accept();
    if (client == SystemSocket::Invalid)
        return;
    // One connection only: any other is turned away.
    if (m_hadClient) {
        SystemSocket::close(client);
        return;
    }
    m_client.take(client);
    m_hadClient = true;
    m_clientNotifier = std::make_unique<QSocketNotifier>(client, QSocketNotifier::Read);
    m_clientNotifier->setEnabled(m_reading);
    QObject::connect(m_clientNotifier.get(), &QSocketNotifier::activated, m_clientNotifier.get(),
                     [this] { readWhatCame(); });
    if (m_changed)
        m_changed();
}

void TncServer::readWhatCame()
{
    char chunk[65536];
    for (;;) {
        SystemSocket::Failure failure;
        const qint64 got = SystemSocket::receive(m_client.handle(), chunk, sizeof chunk, &failure);
        if (got > 0) {
            m_received.append(chunk, int(got));
            continue;
        }
        if (got < 0 && failure.kind == SystemSocket::ErrorKind::WouldBlock)
            break;
        // The end, or a reset: nothing more comes either way, and the server closes its end too,
        // as a TNC program does.
        if (!m_sawEnd)
            m_receivedBeforeEnd = m_received.size();
        m_sawEnd = true;
        m_clientNotifier->setEnabled(false);
        m_client.close();
        break;
    }
    if (m_changed)
        m_changed();
}

bool TncServer::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    // A loop of its own, not the test's waits, which pause between their turns: it ends as soon
    // as what the server takes in makes the condition hold.
    QEventLoop loop;
    m_changed = [&] {
        if (condition())
            loop.quit();
    };
    QTimer::singleShot(qMax(timeoutMs, 0), &loop, &QEventLoop::quit);
    loop.exec();
    m_changed = nullptr;
    return condition();
}

bool TncServer::waitForClient(int timeoutMs)
{
    return waitFor([this] { return m_hadClient; }, timeoutMs);
}

QByteArray TncServer::receive(qsizetype count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    if (!m_hadClient && !waitForClient(timeoutMs))
        return m_received;
    // Short of the count, what came is still the answer.
    waitFor([this, count] { return m_received.size() >= count || m_sawEnd; }, int(deadline.remainingTime()));
    return m_received;
}

void TncServer::stopReading()
{
    m_reading = false;
    if (m_clientNotifier)
        m_clientNotifier->setEnabled(false);
}

qsizetype TncServer::unreadBytes() const
{
    // Once it stops reading, what the client sends stays with the system.
    return m_client.isValid() ? m_client.unreadBytes() : 0;
}

QByteArray TncServer::readToEnd(int timeoutMs)
{
    m_reading = true;
    if (m_clientNotifier && !m_sawEnd) {
        m_clientNotifier->setEnabled(true);
        readWhatCame();
    }
    waitFor([this] { return m_sawEnd; }, timeoutMs);
    return m_received;
}

bool TncServer::send(const QByteArray &bytes)
{
    return m_client.isValid() && m_client.sendAll(bytes, 5000);
}

void TncServer::closeConnection()
{
    if (m_clientNotifier)
        m_clientNotifier->setEnabled(false);
    m_client.close();
}

RefusingPort::RefusingPort()
    : m_socket(LoopbackSocket::bound(-1))
{
}

QString RefusingPort::name() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

SilentServer::SilentServer(const QString &address)
    : m_address(address)
{
#if defined(Q_OS_LINUX)
    // Room for one connection only, which the filler takes.
    m_server.take(LoopbackSocket::bound(0, address));
    if (!m_server.isValid())
        return;
    m_valid = m_filler.connectTo(m_server.port(), 5000, address);
#endif
}

QString SilentServer::name() const
{
    const bool ipv6 = m_address.contains(QLatin1Char(':'));
    return (ipv6 ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2")).arg(m_address).arg(m_server.port());
}
