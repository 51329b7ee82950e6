// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTLIST_H
#define PORTLIST_H

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The names the port box offers: the eight the tester always had, then the serial ports
// this machine has, each by the name a user would type.
namespace PortList {

// A serial port the machine has, and what it says of itself; empty where not known.
struct FoundPort
{
    QString name;
    QString description;
    QString manufacturer;
    QString serialNumber;
    // The stable /dev/serial/by-id/ link to it, on Linux.
    QString stableLink;
};

struct Entry
{
    QString name;
    QString toolTip;
};

bool operator==(const Entry &a, const Entry &b);

QStringList defaultNames();

// One line for each thing the port says of itself; empty when it says nothing.
QString toolTip(const FoundPort &port);

// The default names, then every found port not already among them, in the order found.
// A default name that is also found takes the found port's tooltip.
QList<Entry> merged(const QList<FoundPort> &found);

// The links in a directory of stable device names, such as /dev/serial/by-id, keyed by the
// device each one points to; the first by name where several point to one device.
QHash<QString, QString> linksByDevice(const QString &directory);

// The serial ports of this machine, as the serial port library finds them now.
QList<FoundPort> foundPorts();

} // namespace PortList

#endif // PORTLIST_H
