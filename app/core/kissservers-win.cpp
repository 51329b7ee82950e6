// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissservers.h"

#include <QHostAddress>
#include <QtEndian>

#include <vector>

// Winsock before the IP helper, which brings in windows.h: that one would take the old Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

namespace KissServers {

namespace {

// The system's table of listening sockets for one address family; empty where it gives none.
// The table may grow between asking its size and reading it, so that is tried a few times.
std::vector<char> listenerTable(ULONG family)
{
    std::vector<char> table;
    DWORD size = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD result = GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size, FALSE, family,
                                                 TCP_TABLE_OWNER_PID_LISTENER, 0);
        if (result == NO_ERROR)
            return table;
        if (result != ERROR_INSUFFICIENT_BUFFER)
            break;
        table.resize(size);
    }
    return {};
}

// The port fields hold the port in network order in their low 16 bits.
quint16 portOf(DWORD field)
{
    return qFromBigEndian(quint16(field & 0xffff));
}

} // namespace

QSet<quint16> localListeners()
{
    QSet<quint16> ports;
    const std::vector<char> v4 = listenerTable(AF_INET);
    if (!v4.empty()) {
        const auto *table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID *>(v4.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_TCPROW_OWNER_PID &row = table->table[i];
            const QHostAddress address(qFromBigEndian(quint32(row.dwLocalAddr)));
            if (row.dwState == MIB_TCP_STATE_LISTEN && takesLocalConnections(address))
                ports.insert(portOf(row.dwLocalPort));
        }
    }
    const std::vector<char> v6 = listenerTable(AF_INET6);
    if (!v6.empty()) {
        const auto *table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID *>(v6.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_TCP6ROW_OWNER_PID &row = table->table[i];
            const QHostAddress address(row.ucLocalAddr);
            if (row.dwState == MIB_TCP_STATE_LISTEN && takesLocalConnections(address))
                ports.insert(portOf(row.dwLocalPort));
        }
    }
    return ports;
}

} // namespace KissServers
