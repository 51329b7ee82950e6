// SPDX-License-Identifier: GPL-3.0-or-later

#include "portlist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

namespace PortList {

bool operator==(const Entry &a, const Entry &b)
{
    return a.name == b.name && a.toolTip == b.toolTip;
}

QStringList defaultNames()
{
    return {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4"),
            QStringLiteral("COM5"), QStringLiteral("COM6"), QStringLiteral("COM7"), QStringLiteral("COM8")};
}

QString toolTip(const FoundPort &port)
{
    QStringList lines;
    if (!port.description.isEmpty())
        lines.append(port.description);
    if (!port.manufacturer.isEmpty())
        lines.append(QCoreApplication::translate("Dialog", "Manufacturer: %1").arg(port.manufacturer));
    if (!port.serialNumber.isEmpty())
        lines.append(QCoreApplication::translate("Dialog", "Serial number: %1").arg(port.serialNumber));
    if (!port.stableLink.isEmpty())
        lines.append(QCoreApplication::translate("Dialog", "Stable name: %1").arg(port.stableLink));
    return lines.join(QLatin1Char('\n'));
}

QList<Entry> merged(const QList<FoundPort> &found)
{
    QList<Entry> entries;
    for (const QString &name : defaultNames())
        entries.append({name, QString()});
    for (const FoundPort &port : found) {
        const auto same = std::find_if(entries.begin(), entries.end(),
                                       [&port](const Entry &entry) { return entry.name == port.name; });
        if (same == entries.end())
            entries.append({port.name, toolTip(port)});
        else if (same->toolTip.isEmpty())
            same->toolTip = toolTip(port);
    }
    return entries;
}

QHash<QString, QString> linksByDevice(const QString &directory)
{
    QHash<QString, QString> links;
    const QDir dir(directory);
    for (const QFileInfo &link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString device = link.canonicalFilePath();
        if (link.isSymLink() && !device.isEmpty() && !links.contains(device))
            links.insert(device, link.absoluteFilePath());
    }
    return links;
}

QList<FoundPort> foundPorts()
{
#if defined(Q_OS_LINUX)
    const QHash<QString, QString> stableLinks = linksByDevice(QStringLiteral("/dev/serial/by-id"));
#endif
    QList<FoundPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        FoundPort port;
#if defined(Q_OS_WIN)
        port.name = info.portName();
#else
        port.name = info.systemLocation();
#endif
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        port.serialNumber = info.serialNumber();
#if defined(Q_OS_LINUX)
        port.stableLink = stableLinks.value(QFileInfo(info.systemLocation()).canonicalFilePath());
#endif
        ports.append(port);
    }
    return ports;
}

} // namespace PortList
