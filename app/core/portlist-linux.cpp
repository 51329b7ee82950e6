// SPDX-License-Identifier: GPL-3.0-or-later

#include "portlist.h"

#include <QSerialPortInfo>

namespace PortList {

// Fixes the directories that Linux scans and leaves the scanning to linksByDevice() and
// bluetoothPorts(); ports are named by their device path.
QHash<QString, QString> stableLinks()
{
    return linksByDevice(QStringLiteral("/dev/serial/by-id"));
}

QStringList unlistedBluetoothPorts()
{
    return bluetoothPorts(QStringLiteral("/dev"));
}

QString typedName(const QSerialPortInfo &info)
{
    return info.systemLocation();
}

} // namespace PortList
