// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTLIST_H
#define PORTLIST_H

#include "kissservers.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

class QSerialPortInfo;

// The names the port box offers: the eight the tester always had, then the serial ports
// this machine has, each by the name a user would type, with what each says of itself, then the
// TNC programs listening on this machine.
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

bool operator==(const FoundPort &a, const FoundPort &b);

QStringList defaultNames();

// The default names, then every found port not already among them, in the order found. A default
// name holds only its name unless it is also found, and then it is the found port.
QList<FoundPort> merged(const QList<FoundPort> &found);

// The links in a directory of stable device names, such as /dev/serial/by-id, keyed by the
// device each one points to; the first by name where several point to one device.
QHash<QString, QString> linksByDevice(const QString &directory);

// The Bluetooth serial ports bound in a directory of devices, such as /dev: rfcomm and a number
// each (rfcomm bind makes them), in the order of their numbers.
QStringList bluetoothPorts(const QString &directory);

// The Bluetooth serial ports bound on this machine that the serial port library leaves out as
// virtual devices: on Linux those in /dev; Windows names them COM ports, which the library lists.
QStringList unlistedBluetoothPorts();

// The stable names of this machine's serial devices, keyed by the device: the links in
// /dev/serial/by-id on Linux; Windows keeps none.
QHash<QString, QString> stableLinks();

// The name a user would type for a port that the serial port library found: the device's path,
// or on Windows the port's own name, such as COM3.
QString typedName(const QSerialPortInfo &info);

// The serial ports of this machine, as the serial port library finds them now, and on Linux the
// Bluetooth serial ports after them, which the library leaves out as virtual devices.
QList<FoundPort> foundPorts();

// An entry the port box offers: a serial port, with what it says of itself, or a TNC program
// listening on this machine, with who holds its port.
using Entry = std::variant<FoundPort, KissServers::Server>;

// The name the box shows for the entry and opens: the serial port's, or the server's HOST:PORT.
QString nameOf(const Entry &entry);

// The serial ports, the default names merged with those found, then the servers in their order.
QList<Entry> offered(const QList<FoundPort> &found, const QList<KissServers::Server> &servers);

// The entries the port box offers now: the serial ports this machine has, then the TNC programs
// listening on it. Reads the machine's devices and its table of sockets.
QList<Entry> offered();

} // namespace PortList

#endif // PORTLIST_H
