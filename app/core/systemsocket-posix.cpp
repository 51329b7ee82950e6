// SPDX-License-Identifier: GPL-3.0-or-later

#include "systemsocket.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SystemSocket {

namespace {

// A peer that has reset the connection must end the write with an error, not the program with
// SIGPIPE.
#if defined(MSG_NOSIGNAL)
constexpr int SendFlags = MSG_NOSIGNAL;
#else
// Without MSG_NOSIGNAL, the SO_NOSIGPIPE option that openFor() sets does the same work, where the
// platform has it.
constexpr int SendFlags = 0;
#endif

ErrorKind kindOf(int error)
{
    switch (error) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // On Linux both names have the same value, and a second case label with it would not compile.
    case EWOULDBLOCK:
#endif
    // A connect still under way and a call cut short by a signal say nothing against the
    // connection, so they count as a wait and not as a failure.
    case EINPROGRESS:
    case EINTR:
        return ErrorKind::WouldBlock;
    case ECONNREFUSED:
        return ErrorKind::Refused;
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
        return ErrorKind::Unreachable;
    case ETIMEDOUT:
        return ErrorKind::TimedOut;
    case ECONNRESET:
    case EPIPE:
        return ErrorKind::Reset;
    default:
        return ErrorKind::Other;
    }
}

QString textOf(int error)
{
    // strerror() may reuse its buffer at the next call, so the words are copied at once.
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

Failure failureOf(int error)
{
    Failure failure;
    failure.kind = kindOf(error);
    // A wait is no failure to tell anyone about, so its text stays empty; every other kind, Other
    // included, carries the system's words.
    if (failure.kind != ErrorKind::WouldBlock)
        failure.text = textOf(error);
    return failure;
}

namespace {

// Returns the host's socket addresses, as lookUp() tells them; empty, with the system's words in
// *failure, when it has none.
QList<QByteArray> addressesOf(const QString &host, quint16 port, int flags, QString *failure)
{
    // Both address families are asked for. Naming the stream type and TCP keeps the system from
    // listing the same address again for each other socket type.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV | flags;
    addrinfo *found = nullptr;
    // The temporary byte arrays live until the end of this statement, so their pointers hold for
    // the whole call.
    const int result = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    QList<QByteArray> addresses;
    // EAI_SYSTEM means that the reason is in errno; the other codes are getaddrinfo()'s own, which
    // strerror() does not know. There is no list to free on this path.
    if (result != 0) {
        *failure = result == EAI_SYSTEM ? textOf(errno) : QString::fromLocal8Bit(::gai_strerror(result));
        return addresses;
    }
    // Each entry is copied as the raw bytes of its sockaddr, port included, in the system's order
    // of preference. The copies outlive the list freed below, and openFor() and startConnect()
    // take them as they are.
    for (const addrinfo *entry = found; entry; entry = entry->ai_next)
        addresses.append(QByteArray(reinterpret_cast<const char *>(entry->ai_addr), int(entry->ai_addrlen)));
    ::freeaddrinfo(found);
    return addresses;
}

} // namespace

QList<QByteArray> lookUp(const QString &host, quint16 port, QString *failure)
{
    return addressesOf(host, port, 0, failure);
}

QList<QByteArray> lookUpNumeric(const QString &host, quint16 port)
{
    // The words are dropped: an empty list is all the caller learns. With AI_NUMERICHOST a host
    // name fails at once instead of going out to a name server.
    QString failure;
    return addressesOf(host, port, AI_NUMERICHOST, &failure);
}

QByteArray hostOf(const QByteArray &address)
{
    // The copy gives the bytes the alignment a sockaddr needs, which a byte array does not
    // promise. As the storage starts zeroed, an empty address has family 0, matches neither branch
    // and gives an empty result.
    sockaddr_storage socketAddress{};
    if (address.size() > qsizetype(sizeof socketAddress))
        return QByteArray();
    std::memcpy(&socketAddress, address.constData(), size_t(address.size()));
    if (socketAddress.ss_family == AF_INET && address.size() >= qsizetype(sizeof(sockaddr_in))) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(socketAddress);
        return QByteArray(reinterpret_cast<const char *>(&v4.sin_addr), sizeof v4.sin_addr);
    }
    if (socketAddress.ss_family == AF_INET6 && address.size() >= qsizetype(sizeof(sockaddr_in6))) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(socketAddress);
        return QByteArray(reinterpret_cast<const char *>(&v6.sin6_addr), sizeof v6.sin6_addr);
    }
    return QByteArray();
}

bool isIpv6Address(const QString &text)
{
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo *found = nullptr;
    if (::getaddrinfo(text.toUtf8().constData(), nullptr, &hints, &found) != 0)
        return false;
    ::freeaddrinfo(found);
    return true;
}

Handle openFor(const QByteArray &address, Failure *failure)
{
    const auto *socketAddress = reinterpret_cast<const sockaddr *>(address.constData());
    // Non-blocking from the start, so that startConnect() returns at once; close-on-exec, so that
    // a program started meanwhile does not keep the connection open.
    const int socket = ::socket(socketAddress->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket < 0) {
        *failure = failureOf(errno);
        return Invalid;
    }
#if defined(SO_NOSIGPIPE)
    const int noSignal = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_NOSIGPIPE, &noSignal, sizeof noSignal);
#endif
    // A frame goes out as soon as it is written, not once the TNC has acknowledged the one before.
    const int noDelay = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    return socket;
}

// True means connected or still connecting. The outcome comes later: wait with
// waitUntilWritable(), then ask isConnected().
bool startConnect(Handle socket, const QByteArray &address, Failure *failure)
{
    if (::connect(int(socket), reinterpret_cast<const sockaddr *>(address.constData()), socklen_t(address.size())) != 0
        && errno != EINPROGRESS) {
        *failure = failureOf(errno);
        return false;
    }
    return true;
}

bool isConnected(Handle socket, Failure *failure)
{
    // SO_ERROR also reads 0 while the connect is still under way, so ask only once the socket has
    // become writable. Reading it clears it: a second call no longer tells the same error.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(int(socket), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    if (error != 0)
        *failure = failureOf(error);
    return error == 0;
}

qint64 send(Handle socket, const char *data, qint64 size, Failure *failure)
{
    // The system may take fewer bytes than offered; the count returned tells where the caller has
    // to go on. On -1, a full send buffer shows as WouldBlock.
    const ssize_t sent = ::send(int(socket), data, size_t(size), SendFlags);
    if (sent < 0)
        *failure = failureOf(errno);
    return sent;
}

qint64 receive(Handle socket, char *data, qint64 size, Failure *failure)
{
    // A result of 0 for a non-zero size means the peer has ended its sending; *failure is left
    // untouched then.
    const ssize_t received = ::recv(int(socket), data, size_t(size), 0);
    if (received < 0)
        *failure = failureOf(errno);
    return received;
}

void endSending(Handle socket)
{
    ::shutdown(int(socket), SHUT_WR);
}

void close(Handle socket)
{
    ::close(int(socket));
}

namespace {

bool waitFor(Handle socket, short events, int timeoutMs)
{
    // A negative timeout would make poll() wait without end, so it is raised to 0, which only
    // looks.
    pollfd wanted{int(socket), events, 0};
    // poll() also reports errors and hang-ups nobody asked for, so true may mean a failed socket,
    // and the next call on it tells why. A signal ends the wait early with false.
    return ::poll(&wanted, 1, qMax(timeoutMs, 0)) > 0;
}

} // namespace

bool waitUntilWritable(Handle socket, int timeoutMs)
{
    return waitFor(socket, POLLOUT, timeoutMs);
}

bool waitUntilReadable(Handle socket, int timeoutMs)
{
    return waitFor(socket, POLLIN, timeoutMs);
}

} // namespace SystemSocket
