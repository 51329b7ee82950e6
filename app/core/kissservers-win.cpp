// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissservers.h"

#include "wine.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <vector>

// Windows' sockets before anything that includes windows.h, which would bring their old version.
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

// The process's image file name, such as direwolf.exe; empty where this user may not ask.
QString imageName(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return QString();
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    const bool named = QueryFullProcessImageNameW(process, 0, path, &size);
    CloseHandle(process);
    return named ? QFileInfo(QString::fromWCharArray(path, int(size))).fileName() : QString();
}

template<typename Row>
void appendRow(QList<Listener> &listeners, QHash<DWORD, QString> &names, const Row &row, const QByteArray &address)
{
    if (row.dwState != MIB_TCP_STATE_LISTEN || !takesLocalConnections(address))
        return;
    if (!names.contains(row.dwOwningPid))
        names.insert(row.dwOwningPid, imageName(row.dwOwningPid));
    Listener listener;
    listener.port = portOf(row.dwLocalPort);
    listener.pid = row.dwOwningPid;
    listener.executable = names.value(row.dwOwningPid);
    listeners.append(listener);
}

} // namespace

QList<Listener> localListeners()
{
    QList<Listener> listeners;
    QHash<DWORD, QString> names;
    const std::vector<char> v4 = listenerTable(AF_INET);
    if (!v4.empty()) {
        const auto *table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID *>(v4.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_TCPROW_OWNER_PID &row = table->table[i];
            // In network order, as the system keeps it.
            const QByteArray address(reinterpret_cast<const char *>(&row.dwLocalAddr), sizeof row.dwLocalAddr);
            appendRow(listeners, names, row, address);
        }
    }
    const std::vector<char> v6 = listenerTable(AF_INET6);
    if (!v6.empty()) {
        const auto *table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID *>(v6.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_TCP6ROW_OWNER_PID &row = table->table[i];
            const QByteArray address(reinterpret_cast<const char *>(row.ucLocalAddr), sizeof row.ucLocalAddr);
            appendRow(listeners, names, row, address);
        }
    }
    // Wine gives its programs only the sockets of the programs it runs itself; those of the Linux
    // programs beside them, such as a TNC program, Linux's own table has, which Wine shows at Z:.
    if (runsUnderWine()) {
        // Their holders are Linux processes, which Windows calls cannot name.
        for (const char *path : {"Z:/proc/net/tcp", "Z:/proc/net/tcp6"}) {
            QFile file(QString::fromLatin1(path));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const TableListener &socket : listenersIn(file.readAll())) {
                Listener listener;
                listener.port = socket.port;
                listeners.append(listener);
            }
        }
    }
    return keptAsLast(listeners);
}

} // namespace KissServers
