// SPDX-License-Identifier: GPL-3.0-or-later

#include "loopbacksocket.h"

#include <QDeadlineTimer>

#if defined(Q_OS_WIN)
#include <winsock2.h>
#include <ws2tcpip.h>
using SocketLength = int;
using NativeSocket = SOCKET;
#else
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
using SocketLength = socklen_t;
using NativeSocket = int;
#endif

namespace {

// Whether a socket call gave a socket, as each system says it did not.
bool isSocket(SystemSocket::Handle handle)
{
#if defined(Q_OS_WIN)
    // SOCKET is unsigned, so a test for a negative value, as below, would not find the invalid
    // one.
    return SOCKET(handle) != INVALID_SOCKET;
#else
    return handle >= 0;
#endif
}

// Adds the flag to those already set where fcntl() is used, so the others are kept.
void setNonBlocking(SystemSocket::Handle handle)
{
#if defined(Q_OS_WIN)
    u_long on = 1;
    ioctlsocket(SOCKET(handle), FIONBIO, &on);
#else
    ::fcntl(int(handle), F_SETFL, ::fcntl(int(handle), F_GETFL) | O_NONBLOCK);
#endif
}

// The socket address of the numeric address and port.
bool socketAddress(const QString &address, quint16 port, sockaddr_storage *result, SocketLength *size)
{
    // The system's lookup starts Winsock where it must be.
    QString failure;
    const QByteArrayList found = SystemSocket::lookUp(address, port, &failure);
    // Only the first address found is used, and its size is checked first so that the copy cannot
    // run past the result.
    if (found.isEmpty() || found.constFirst().size() > int(sizeof *result))
        return false;
    memcpy(result, found.constFirst().constData(), size_t(found.constFirst().size()));
    *size = SocketLength(found.constFirst().size());
    return true;
}

// Makes the socket in the family of the address found, so IPv4 and IPv6 take the same path.
// Whichever step fails, the caller gets Invalid and has nothing to close.
SystemSocket::Handle boundSocket(int type, const QString &address, quint16 port)
{
    sockaddr_storage where{};
    SocketLength size = 0;
    if (!socketAddress(address, port, &where, &size))
        return SystemSocket::Invalid;
    const auto handle = SystemSocket::Handle(::socket(where.ss_family, type, 0));
    if (!isSocket(handle))
        return SystemSocket::Invalid;
    if (::bind(NativeSocket(handle), reinterpret_cast<sockaddr *>(&where), size) != 0) {
        // The handle has no owner yet, so it must be closed here or it would leak.
        SystemSocket::close(handle);
        return SystemSocket::Invalid;
    }
    setNonBlocking(handle);
    return handle;
}

} // namespace

SystemSocket::Handle LoopbackSocket::bound(int backlog, const QString &address)
{
    // Port 0 lets the system pick a free one; port() tells which it was.
    const SystemSocket::Handle handle = boundSocket(SOCK_STREAM, address, 0);
    // A negative backlog skips listen() and leaves the socket bound only, so its port is taken
    // though nobody listens; listen() can begin that later.
    if (handle != SystemSocket::Invalid && backlog >= 0 && ::listen(NativeSocket(handle), backlog) != 0) {
        SystemSocket::close(handle);
        return SystemSocket::Invalid;
    }
    return handle;
}

SystemSocket::Handle LoopbackSocket::boundUdp(const QString &address, quint16 port)
{
    return boundSocket(SOCK_DGRAM, address, port);
}

// Asks the system, since a port it picked itself is stored nowhere here. The answer is in network
// byte order: port 8001 lies in memory as the bytes 1f 41, and ntohs() turns it into the host's
// number. Returns 0 without a socket or when the query fails.
quint16 LoopbackSocket::port() const
{
    sockaddr_storage where{};
    SocketLength size = sizeof where;
    if (!isValid() || ::getsockname(NativeSocket(m_handle), reinterpret_cast<sockaddr *>(&where), &size) != 0)
        return 0;
    if (where.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&where)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in *>(&where)->sin_port);
}

bool LoopbackSocket::listen(int backlog)
{
    return ::listen(NativeSocket(m_handle), backlog) == 0;
}

// A listener made by bound() does not block, so with nobody waiting the call fails at once and
// gives Invalid. The caller owns the handle returned.
SystemSocket::Handle LoopbackSocket::accept()
{
    const auto handle = SystemSocket::Handle(::accept(NativeSocket(m_handle), nullptr, nullptr));
    if (!isSocket(handle))
        return SystemSocket::Invalid;
    // Set on the new socket itself, as Linux does not pass the listener's non-blocking mode on to
    // it.
    setNonBlocking(handle);
    return handle;
}

bool LoopbackSocket::hasPending() const
{
    return SystemSocket::waitUntilReadable(m_handle, 0);
}

// A failed query also gives 0, so 0 alone does not prove that the socket is still usable.
qsizetype LoopbackSocket::unreadBytes() const
{
#if defined(Q_OS_WIN)
    u_long held = 0;
    if (::ioctlsocket(NativeSocket(m_handle), FIONREAD, &held) != 0)
        return 0;
#else
    int held = 0;
    if (::ioctl(NativeSocket(m_handle), FIONREAD, &held) != 0)
        return 0;
#endif
    return qsizetype(held);
}

bool LoopbackSocket::connectTo(quint16 port, int timeoutMs, const QString &address)
{
    sockaddr_storage where{};
    SocketLength size = 0;
    // Looked up before close(), so an address that cannot be resolved leaves the present socket as
    // it was.
    if (!socketAddress(address, port, &where, &size))
        return false;
    SystemSocket::Failure failure;
    close();
    const QByteArray socketBytes(reinterpret_cast<const char *>(&where), int(size));
    m_handle = SystemSocket::openFor(socketBytes, &failure);
    // The order matters: the connect is only started, then waited for. A socket also turns
    // writable when its connect fails, so the outcome must still be asked for. After a failure
    // here the new handle stays held until close() or the next call.
    return isValid() && SystemSocket::startConnect(m_handle, socketBytes, &failure)
            && SystemSocket::waitUntilWritable(m_handle, timeoutMs) && SystemSocket::isConnected(m_handle, &failure);
}

// The system may take only part at a time: if it takes 6 of 10 bytes, the next pass offers the 4
// from offset 6. On false, some of the bytes may already have gone out.
bool LoopbackSocket::sendAll(const QByteArray &bytes, int timeoutMs)
{
    // One deadline for the whole transfer, so many small waits cannot add up to more than
    // timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    qint64 sent = 0;
    while (sent < bytes.size()) {
        SystemSocket::Failure failure;
        const qint64 now = SystemSocket::send(m_handle, bytes.constData() + sent, bytes.size() - sent, &failure);
        if (now > 0) {
            sent += now;
        } else if (failure.kind != SystemSocket::ErrorKind::WouldBlock
                   || !SystemSocket::waitUntilWritable(m_handle, int(deadline.remainingTime()))) {
            return false;
        }
    }
    return true;
}

void LoopbackSocket::close()
{
    if (m_handle != SystemSocket::Invalid)
        SystemSocket::close(m_handle);
    // Reset so that closing again, as the destructor does after an explicit close(), does not
    // touch a handle number the system may have given out anew.
    m_handle = SystemSocket::Invalid;
}
