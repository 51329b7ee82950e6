// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissservers.h"

#include <QFile>

namespace KissServers {

QSet<quint16> localListeners()
{
    QSet<quint16> ports;
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile table(QString::fromLatin1(path));
        // A kernel without IPv6 has no tcp6 table. The files are of the kind whose size reads as
        // 0, so they are read to their end.
        if (table.open(QIODevice::ReadOnly))
            ports.unite(listenersIn(table.readAll()));
    }
    return ports;
}

} // namespace KissServers
