// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SYSTEMSOCKET_H
#define SYSTEMSOCKET_H

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

// The system's own TCP sockets, without blocking, for the link to a TNC program on the network:
// each platform's body is a file of its own (the POSIX sockets, Winsock). A socket is its
// descriptor, as QSocketNotifier takes it. A call that fails tells what it means and the system's
// own words for it, made where it failed: no error number leaves the platform's file.
namespace SystemSocket {

using Handle = qintptr;
constexpr Handle Invalid = -1;

// What an error means for a connect, as far as the link tells it apart.
enum class ErrorKind {
    WouldBlock, // the call would wait: try again once the socket says so
    Refused,
    Unreachable, // the network or host has no route, or ARP got no answer
    TimedOut, // the system itself gave up
    Reset, // the peer reset the connection
    Other,
};

// A call that failed: what it means, and the system's own words for it.
struct Failure
{
    ErrorKind kind = ErrorKind::Other;
    // Empty for WouldBlock, which is no failure to tell.
    QString text;
};

// Returns what the system's error number stands for; for the platform's own files, where a call
// of the system's has failed.
Failure failureOf(int error);

// The addresses a name has, IPv6 and IPv4 in the order the system prefers, each as the bytes of
// its socket address with the port in it. Blocks until the resolver answers: only for a thread
// that nobody waits for. Empty, with the system's words in *failure, when the name has none.
QList<QByteArray> lookUp(const QString &host, quint16 port, QString *failure);
// Returns the address of a host given as a numeric address, as lookUp() gives it, found at once
// without asking the resolver; empty for a host name.
QList<QByteArray> lookUpNumeric(const QString &host, quint16 port);

// Returns the host of a socket address as lookUp() gives it: its 4 or 16 bytes in network order,
// without the port; empty for an address of another family.
QByteArray hostOf(const QByteArray &address);

// Whether the text is an IPv6 address, as typed between the brackets of [address]:port.
bool isIpv6Address(const QString &text);

// Returns a non-blocking TCP socket for the address's family, with no delay for small writes;
// Invalid, with *failure, when the system gives none.
Handle openFor(const QByteArray &address, Failure *failure);
// Returns whether the socket's connect to the address has begun or is done; false, with
// *failure, when it failed at once. ConnectWatch tells when it is over.
bool startConnect(Handle socket, const QByteArray &address, Failure *failure);
// Returns whether the socket's connect has succeeded; false, with the failure that ended it in
// *failure, otherwise.
bool isConnected(Handle socket, Failure *failure);

// Returns the bytes handed to the system, at most size; -1 with *failure.
qint64 send(Handle socket, const char *data, qint64 size, Failure *failure);
// Returns the bytes received, at most size; 0 at the peer's end; -1 with *failure.
qint64 receive(Handle socket, char *data, qint64 size, Failure *failure);
// Tells the peer that no more bytes come, once those handed to the system have gone out, and
// leaves the socket open for what the peer still sends.
void endSending(Handle socket);
void close(Handle socket);

// Waits, at most timeoutMs, until the socket can take bytes (or has some to give); false when the
// time ran out. Only for when no event loop runs any more.
bool waitUntilWritable(Handle socket, int timeoutMs);
bool waitUntilReadable(Handle socket, int timeoutMs);

} // namespace SystemSocket

Q_DECLARE_METATYPE(SystemSocket::Failure)

#endif // SYSTEMSOCKET_H
