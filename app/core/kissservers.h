// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef KISSSERVERS_H
#define KISSSERVERS_H

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

// The TNC programs of this machine that take KISS over TCP, found by the ports they listen at in
// the system's table of sockets: nothing is connected to, so no program sees a client come and go.
namespace KissServers {

// A port at which a TNC program listens unless its configuration says otherwise.
struct UsualPort
{
    quint16 port;
    // The program that usually listens there, by its own name.
    QString program;
};

bool operator==(const UsualPort &a, const UsualPort &b);

// Dire Wolf's, the QtSoundModem's and UZ7HO sound modem's, and Fldigi's.
QList<UsualPort> usualPorts();

// Those of the given ports at which a socket of this machine listens for connections from this
// machine, in the order given.
QList<UsualPort> listening(const QList<UsualPort> &usual = usualPorts());

// The name the port box takes for a server of this machine at the port.
QString portName(quint16 port);

// Whether a socket that listens at the address, given as its 4 or 16 bytes in network order, takes
// connections to localhost: it is a loopback address, or any address at all.
bool takesLocalConnections(const QByteArray &address);

// The ports listened at for local connections, read from the text of Linux's /proc/net/tcp or
// /proc/net/tcp6.
QSet<quint16> listenersIn(const QByteArray &table);

// The ports listened at for local connections, as this platform's table of sockets has them now.
QSet<quint16> localListeners();

} // namespace KissServers

#endif // KISSSERVERS_H
