// SPDX-License-Identifier: GPL-3.0-or-later

#include "portlist.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <algorithm>
#include <utility>

namespace PortList {

namespace {

// Builds the entries of the port box in stages. foundPorts() starts from the serial port library's
// list, attaches a stable link where one resolves to the same device, and appends Bluetooth ports
// the library left out. merged() lays that result over the default names, and offered() puts the
// servers behind it. Two ports count as the same when their names are equal, so both sources must
// spell a name alike. Nothing is cached: another call reads the machine afresh.
bool saysNothing(const FoundPort &port)
{
    return port.description.isEmpty() && port.manufacturer.isEmpty() && port.serialNumber.isEmpty()
            && port.stableLink.isEmpty();
}

} // namespace

bool operator==(const FoundPort &a, const FoundPort &b)
{
    return a.name == b.name && a.description == b.description && a.manufacturer == b.manufacturer
            && a.serialNumber == b.serialNumber && a.stableLink == b.stableLink;
}

QStringList defaultNames()
{
    return {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4"),
            QStringLiteral("COM5"), QStringLiteral("COM6"), QStringLiteral("COM7"), QStringLiteral("COM8")};
}

// A found port takes over the default entry in place, so the order of the defaults holds: with
// COM12 and COM3 found, COM3 stays third and COM12 becomes the ninth entry. An entry that already
// says something of itself is not replaced by a later port of the same name.
QList<FoundPort> merged(const QList<FoundPort> &found)
{
    QList<FoundPort> entries;
    for (const QString &name : defaultNames()) {
        FoundPort entry;
        entry.name = name;
        entries.append(entry);
    }
    for (const FoundPort &port : found) {
        const auto same = std::find_if(entries.begin(), entries.end(),
                                       [&port](const FoundPort &entry) { return entry.name == port.name; });
        if (same == entries.end())
            entries.append(port);
        else if (saysNothing(*same))
            *same = port;
    }
    return entries;
}

QHash<QString, QString> linksByDevice(const QString &directory)
{
    QHash<QString, QString> links;
    const QDir dir(directory);
    // Sorting by name makes the contains() check below keep the first link by name.
    for (const QFileInfo &link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        // Empty for a link whose target is gone, which is then skipped.
        const QString device = link.canonicalFilePath();
        if (link.isSymLink() && !device.isEmpty() && !links.contains(device))
            links.insert(device, link.absoluteFilePath());
    }
    return links;
}

QStringList bluetoothPorts(const QString &directory)
{
    static const QRegularExpression rfcomm(QStringLiteral("^rfcomm(\\d+)$"));
    QList<std::pair<int, QString>> numbered;
    const QDir dir(directory);
    for (const QString &name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = rfcomm.match(name);
        if (match.hasMatch())
            numbered.append({match.captured(1).toInt(), dir.filePath(name)});
    }
    // Sorted by number, since by text rfcomm10 would come before rfcomm2.
    std::sort(numbered.begin(), numbered.end());
    QStringList ports;
    for (const auto &port : numbered)
        ports.append(port.second);
    return ports;
}

QList<FoundPort> foundPorts()
{
    const QHash<QString, QString> links = stableLinks();
    QList<FoundPort> ports;
    // The link lookup resolves the port's location to its canonical path, the form linksByDevice()
    // uses for its keys; a device without a link gets an empty string.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        FoundPort port;
        port.name = typedName(info);
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        port.serialNumber = info.serialNumber();
        // Without links there is no device's path to resolve.
        if (!links.isEmpty())
            port.stableLink = links.value(QFileInfo(info.systemLocation()).canonicalFilePath());
        ports.append(port);
    }
    for (const QString &name : unlistedBluetoothPorts()) {
        // Guards against a second entry should the library list the port after all; both names are
        // full paths on Linux, such as /dev/rfcomm0.
        const bool listed = std::any_of(ports.cbegin(), ports.cend(),
                                        [&name](const FoundPort &port) { return port.name == name; });
        if (!listed) {
            FoundPort port;
            port.name = name;
            ports.append(port);
        }
    }
    return ports;
}

QString nameOf(const Entry &entry)
{
    if (const auto *server = std::get_if<KissServers::Server>(&entry))
        return KissServers::portName(server->port);
    // Entry has two alternatives, so what is not a server is a FoundPort here.
    return std::get<FoundPort>(entry).name;
}

QList<Entry> offered(const QList<FoundPort> &found, const QList<KissServers::Server> &servers)
{
    QList<Entry> entries;
    for (const FoundPort &port : merged(found))
        entries.append(port);
    for (const KissServers::Server &server : servers)
        entries.append(server);
    return entries;
}

QList<Entry> offered()
{
    return offered(foundPorts(), KissServers::listening());
}

} // namespace PortList
