// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef THISMACHINE_H
#define THISMACHINE_H

#include <QByteArray>
#include <QList>

// Which addresses are this machine's own, by the addresses themselves rather than by how a name
// for them is written: a program of this machine is reached at each of them.
namespace ThisMachine {

// Returns whether a connect to the host, given as its 4 or 16 bytes in network order, reaches this
// machine: a loopback address (127.0.0.0/8, ::1, or 127.x.y.z in IPv6's form of an IPv4 address),
// the any-address (0.0.0.0 or ::, or the same in IPv6's form), or one of its interfaces' addresses
// given; false for any other, and for bytes of another length.
bool reaches(const QByteArray &host, const QList<QByteArray> &interfaceAddresses);

// Returns the addresses of this machine's interfaces, as reaches() takes them; empty where the
// system tells none (on Windows it is not asked: there only loopback and the any-address count).
QList<QByteArray> interfaceAddresses();

} // namespace ThisMachine

#endif // THISMACHINE_H
