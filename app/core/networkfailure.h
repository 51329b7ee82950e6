// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef NETWORKFAILURE_H
#define NETWORKFAILURE_H

#include "portaddress.h"
#include "tcplink.h"

#include <QString>

// What to tell when a TNC on the network cannot be reached, or its name cannot be one; each text
// names the name as the user typed it.
namespace NetworkFailure {

// Why a network name cannot be connected to.
QString faultReason(PortAddress::Fault fault, const QString &name);
// How a network name is written.
QString nameHelp();

// What usually helps when the connect to the TNC at the port failed.
QString help(TcpLink::Failure failure, const QString &name, quint16 port);

// Why the connection ended while it was open.
QString wentAwayReason();

} // namespace NetworkFailure

#endif // NETWORKFAILURE_H
