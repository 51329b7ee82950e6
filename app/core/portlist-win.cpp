// SPDX-License-Identifier: GPL-3.0-or-later

#include "portlist.h"

#include <QSerialPortInfo>

namespace PortList {

// Answers with no links and no extra ports, so foundPorts() keeps just the library's own list.
QHash<QString, QString> stableLinks()
{
    return {};
}

QStringList unlistedBluetoothPorts()
{
    return {};
}

QString typedName(const QSerialPortInfo &info)
{
    return info.portName();
}

} // namespace PortList
