// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SYSTEMSOCKET_H
#define SYSTEMSOCKET_H

#include <QByteArray>
#include <QList>
#include <QString>

// The system's own TCP sockets, without blocking, for the link to a TNC program on the network:
// each platform's body is a file of its own (the POSIX sockets, Winsock). A socket is its
// descriptor, as QSocketNotifier takes it. The error numbers are the system's own.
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

ErrorKind kindOf(int error);
// The system's own words for the error.
QString textOf(int error);

// The addresses a name has, IPv6 and IPv4 in the order the system prefers, each as the bytes of
// its socket address with the port in it. Blocks until the resolver answers: only for a thread
// that nobody waits for. Empty, with the system's words in *failure, when the name has none.
QList<QByteArray> lookUp(const QString &host, quint16 port, QString *failure);
// Returns the address of a host given as a numeric address, as lookUp() gives it, found at once
// without asking the resolver; empty for a host name.
QList<QByteArray> lookUpNumeric(const QString &host, quint16 port);

// Whether the text is an IPv6 address, as typed between the brackets of [address]:port.
bool isIpv6Address(const QString &text);

// A non-blocking TCP socket for the address's family, with no delay for small writes; Invalid,
// with the error in *error, when the system gives none.
Handle openFor(const QByteArray &address, int *error);
// Starts the socket's connect to the address: 0 when it has begun or is done, the error when it
// failed at once. ConnectWatch tells when it is over.
int startConnect(Handle socket, const QByteArray &address);
// 0 once the connect has succeeded; the error that ended it otherwise.
int connectError(Handle socket);

// Bytes handed to the system, at most size; -1 with the error in *error.
qint64 send(Handle socket, const char *data, qint64 size, int *error);
// Bytes received, at most size; 0 at the peer's end; -1 with the error in *error.
qint64 receive(Handle socket, char *data, qint64 size, int *error);
// Tells the peer that no more bytes come, once those handed to the system have gone out, and
// leaves the socket open for what the peer still sends.
void endSending(Handle socket);
void close(Handle socket);

// Waits, at most timeoutMs, until the socket can take bytes (or has some to give); false when the
// time ran out. Only for when no event loop runs any more.
bool waitUntilWritable(Handle socket, int timeoutMs);
bool waitUntilReadable(Handle socket, int timeoutMs);

} // namespace SystemSocket

#endif // SYSTEMSOCKET_H
