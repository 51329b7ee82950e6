// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOOPBACKSOCKET_H
#define LOOPBACKSOCKET_H

#include "systemsocket.h"

#include <QString>

// A socket of a test's own on a loopback address, on the system's sockets as the tester's own
// link uses them, closed when it goes. Every call that waits is bounded.
class LoopbackSocket
{
public:
    LoopbackSocket() = default;
    explicit LoopbackSocket(SystemSocket::Handle handle)
        : m_handle(handle)
    {
    }
    LoopbackSocket(const LoopbackSocket &) = delete;
    LoopbackSocket &operator=(const LoopbackSocket &) = delete;
    ~LoopbackSocket() { close(); }

    // A TCP socket bound to the address (127.0.0.1 if none is given) at a port the system picks;
    // listening, with room for so many connections not yet taken, unless backlog is negative.
    // Invalid when the machine cannot.
    static SystemSocket::Handle bound(int backlog, const QString &address = QStringLiteral("127.0.0.1"));
    // A UDP socket bound to the address and port, or the port the system picks for 0.
    static SystemSocket::Handle boundUdp(const QString &address, quint16 port);

    bool isValid() const { return m_handle != SystemSocket::Invalid; }
    SystemSocket::Handle handle() const { return m_handle; }
    quint16 port() const;

    // Takes the socket over, closing the one it had.
    void take(SystemSocket::Handle handle)
    {
        close();
        m_handle = handle;
    }
    // Listens again, with room for so many connections not yet taken.
    bool listen(int backlog);
    // The next connection waiting, without waiting for one; invalid when none waits.
    SystemSocket::Handle accept();
    // Whether a connection (or, for UDP, a datagram) waits, without taking it.
    bool hasPending() const;
    // How many received bytes the system holds for it, not yet read.
    qsizetype unreadBytes() const;
    // Connects to the port of the address (127.0.0.1 if none is given), waiting at most timeoutMs.
    bool connectTo(quint16 port, int timeoutMs, const QString &address = QStringLiteral("127.0.0.1"));
    // Hands all the bytes to the system, waiting for room at most timeoutMs.
    bool sendAll(const QByteArray &bytes, int timeoutMs);
    void close();

private:
    SystemSocket::Handle m_handle = SystemSocket::Invalid;
};

#endif // LOOPBACKSOCKET_H
