// SPDX-License-Identifier: GPL-3.0-or-later

#include "systemsocket.h"

#include <cstring>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace SystemSocket {

namespace {

// Winsock serves a process only once it has been started, and once is enough: it stays until
// the process ends.
void startWinsock()
{
    // A local static is initialised once, even when several threads arrive together, so each
    // function that may come first can simply call this.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    Q_UNUSED(started);
}

ErrorKind kindOf(int error)
{
    // These are Winsock's own codes, as WSAGetLastError() gives them; the C runtime's errno
    // constants of similar names have other values and would not match.
    switch (error) {
    case WSAEWOULDBLOCK:
    case WSAEINPROGRESS:
    case WSAEINTR:
        return ErrorKind::WouldBlock;
    case WSAECONNREFUSED:
        return ErrorKind::Refused;
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
    case WSAEHOSTDOWN:
    case WSAENETDOWN:
        return ErrorKind::Unreachable;
    case WSAETIMEDOUT:
        return ErrorKind::TimedOut;
    case WSAECONNRESET:
    // A connection given up on this side or lost to a failed keep-alive is as dead as one the peer
    // reset, so all three are one kind.
    case WSAECONNABORTED:
    case WSAENETRESET:
        return ErrorKind::Reset;
    default:
        return ErrorKind::Other;
    }
}

QString textOf(int error)
{
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // here, which is why a pointer to this pointer is passed, cast to the plain type.
    wchar_t *text = nullptr;
    // Some system messages hold placeholders such as %1. No arguments are given for them, so they
    // must be left as they stand.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                                | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, DWORD(error), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    // System messages end in a line break, which is trimmed. For a code without a message the
    // length is 0, the result is empty and the pointer stays null, which LocalFree() accepts.
    QString words = length > 0 ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    LocalFree(text);
    return words;
}

} // namespace

Failure failureOf(int error)
{
    Failure failure;
    failure.kind = kindOf(error);
    if (failure.kind != ErrorKind::WouldBlock)
        failure.text = textOf(error);
    return failure;
}

namespace {

// Returns the host's socket addresses, as lookUp() tells them; empty, with the system's words in
// *failure, when it has none.
QList<QByteArray> addressesOf(const QString &host, quint16 port, int flags, QString *failure)
{
    // Even a lookup needs Winsock running, and it may be the first call the process makes.
    startWinsock();
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV | flags;
    ADDRINFOW *found = nullptr;
    // QString holds UTF-16, as wchar_t does on Windows, so the name passes without conversion. The
    // port's temporary string lives until the call is over.
    const int result = GetAddrInfoW(reinterpret_cast<const wchar_t *>(host.utf16()),
                                    reinterpret_cast<const wchar_t *>(QString::number(port).utf16()), &hints, &found);
    QList<QByteArray> addresses;
    // The result is itself a Winsock error code, so textOf() can word it without asking
    // WSAGetLastError().
    if (result != 0) {
        *failure = textOf(result);
        return addresses;
    }
    for (const ADDRINFOW *entry = found; entry; entry = entry->ai_next)
        addresses.append(QByteArray(reinterpret_cast<const char *>(entry->ai_addr), int(entry->ai_addrlen)));
    // Freed only after the loop, whose byte arrays hold copies of their own.
    FreeAddrInfoW(found);
    return addresses;
}

} // namespace

QList<QByteArray> lookUp(const QString &host, quint16 port, QString *failure)
{
    return addressesOf(host, port, 0, failure);
}

QList<QByteArray> lookUpNumeric(const QString &host, quint16 port)
{
    QString failure;
    return addressesOf(host, port, AI_NUMERICHOST, &failure);
}

QByteArray hostOf(const QByteArray &address)
{
    sockaddr_storage socketAddress{};
    // A longer address would run past the storage in the copy below; a shorter one is caught by
    // the size checks of each family.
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
    // This check may run before any lookup or socket has started Winsock.
    startWinsock();
    ADDRINFOW hints{};
    hints.ai_family = AF_INET6;
    hints.ai_flags = AI_NUMERICHOST;
    ADDRINFOW *found = nullptr;
    if (GetAddrInfoW(reinterpret_cast<const wchar_t *>(text.utf16()), nullptr, &hints, &found) != 0)
        return false;
    FreeAddrInfoW(found);
    return true;
}

Handle openFor(const QByteArray &address, Failure *failure)
{
    startWinsock();
    const auto *socketAddress = reinterpret_cast<const sockaddr *>(address.constData());
    // The no-inherit flag keeps child processes from holding the connection open after this one
    // closes it.
    const SOCKET socket = WSASocketW(socketAddress->sa_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    // SOCKET is unsigned, so failure is told by comparing with INVALID_SOCKET; a test for a
    // negative value would not find it.
    if (socket == INVALID_SOCKET) {
        *failure = failureOf(WSAGetLastError());
        return Invalid;
    }
    // The socket is created blocking, so it is switched here, before startConnect() could wait in
    // connect().
    u_long nonBlocking = 1;
    ioctlsocket(socket, FIONBIO, &nonBlocking);
    // A frame goes out as soon as it is written, not once the TNC has acknowledged the one before.
    const BOOL noDelay = TRUE;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&noDelay), sizeof noDelay);
    return Handle(socket);
}

// A connect under way shows as WSAEWOULDBLOCK here, where POSIX systems say EINPROGRESS. True
// therefore promises a connect begun, not one that succeeded.
bool startConnect(Handle socket, const QByteArray &address, Failure *failure)
{
    // Windows tells the end of a connect only to a socket whose events were asked for before it.
    if (::connect(SOCKET(socket), reinterpret_cast<const sockaddr *>(address.constData()), int(address.size())) != 0
        && WSAGetLastError() != WSAEWOULDBLOCK) {
        *failure = failureOf(WSAGetLastError());
        return false;
    }
    return true;
}

bool isConnected(Handle socket, Failure *failure)
{
    // A failed connect leaves its reason in SO_ERROR, while one still pending reads 0, so wait for
    // the socket before asking.
    int error = 0;
    int size = sizeof error;
    if (getsockopt(SOCKET(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) != 0)
        error = WSAGetLastError();
    if (error != 0)
        *failure = failureOf(error);
    return error == 0;
}

qint64 send(Handle socket, const char *data, qint64 size, Failure *failure)
{
    // Winsock takes the length as an int, so one call offers at most 1 << 30 bytes: of 3 GiB, the
    // first 1 GiB. The count returned covers only what was taken.
    const int sent = ::send(SOCKET(socket), data, int(qMin<qint64>(size, 1 << 30)), 0);
    if (sent == SOCKET_ERROR)
        *failure = failureOf(WSAGetLastError());
    return sent;
}

qint64 receive(Handle socket, char *data, qint64 size, Failure *failure)
{
    // Capped like send(), so that a large size does not turn negative as an int. SOCKET_ERROR is
    // -1, so a failure returns the same value as on POSIX.
    const int received = ::recv(SOCKET(socket), data, int(qMin<qint64>(size, 1 << 30)), 0);
    if (received == SOCKET_ERROR)
        *failure = failureOf(WSAGetLastError());
    return received;
}

void endSending(Handle socket)
{
    ::shutdown(SOCKET(socket), SD_SEND);
}

void close(Handle socket)
{
    // A SOCKET is not a C runtime file descriptor, so it has a close function of its own.
    closesocket(SOCKET(socket));
}

namespace {

bool waitFor(Handle socket, bool writable, int timeoutMs)
{
    // select() overwrites its sets with what is ready, so they are built afresh for each wait.
    fd_set wanted;
    FD_ZERO(&wanted);
    FD_SET(SOCKET(socket), &wanted);
    // A failed socket is told among the exceptions.
    fd_set failed = wanted;
    // Split into whole seconds and microseconds: 2500 ms gives 2 s and 500000 µs. A negative
    // timeout becomes 0, a look without waiting.
    timeval timeout{qMax(timeoutMs, 0) / 1000, qMax(timeoutMs, 0) % 1000 * 1000};
    // Windows ignores the first argument. A refused connect shows up among the exceptions and not
    // as writable, so without that set the wait would run its full time; true therefore means
    // ready or failed.
    return select(0, writable ? nullptr : &wanted, writable ? &wanted : nullptr, &failed, &timeout) > 0;
}

} // namespace

bool waitUntilWritable(Handle socket, int timeoutMs)
{
    return waitFor(socket, true, timeoutMs);
}

bool waitUntilReadable(Handle socket, int timeoutMs)
{
    return waitFor(socket, false, timeoutMs);
}

} // namespace SystemSocket
