// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef NETWORKWORDS_H
#define NETWORKWORDS_H

#include "kissservers.h"
#include "portlist.h"

#include <QList>
#include <QString>

// What the window tells of TNCs on the network, in its own words.
namespace NetworkWords {

// Which names are serial ports and which are TNCs on the network.
QString portNameRule();

// Why the baud box does nothing while a network name is in the port box.
QString baudRateNote();

// The port list's entries for the TNC programs found listening on this machine, to come after the
// serial ports, each naming the program found there, or the one that usually listens there.
QList<PortList::FoundPort> serverEntries(const QList<KissServers::Server> &servers);

} // namespace NetworkWords

#endif // NETWORKWORDS_H
