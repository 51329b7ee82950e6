// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissservers.h"

#include <cstring>

namespace KissServers {

namespace {

// The state column's value for a listening socket, as the kernel's tcp_states.h has it.
const QByteArray ListenState = QByteArrayLiteral("0A");

// The kernel prints an address as 32-bit words, each as a hexadecimal number in the machine's own
// byte order; laid out in memory again, the words are the address in network order.
QByteArray addressBytes(const QByteArray &hex)
{
    QByteArray bytes;
    for (qsizetype at = 0; at + 8 <= hex.size(); at += 8) {
        bool isNumber = false;
        const quint32 word = hex.mid(at, 8).toUInt(&isNumber, 16);
        if (!isNumber)
            return QByteArray();
        char raw[sizeof word];
        std::memcpy(raw, &word, sizeof word);
        bytes.append(raw, sizeof word);
    }
    return bytes;
}

} // namespace

bool operator==(const UsualPort &a, const UsualPort &b)
{
    return a.port == b.port && a.program == b.program;
}

QList<UsualPort> usualPorts()
{
    return {
            {8001, QStringLiteral("Dire Wolf")},
            {8100, QStringLiteral("QtSoundModem or the UZ7HO sound modem")},
            {7342, QStringLiteral("Fldigi")},
    };
}

QList<UsualPort> listening(const QList<UsualPort> &usual)
{
    const QSet<quint16> listeners = localListeners();
    QList<UsualPort> found;
    for (const UsualPort &port : usual) {
        if (listeners.contains(port.port))
            found.append(port);
    }
    return found;
}

QString portName(quint16 port)
{
    return QStringLiteral("localhost:%1").arg(port);
}

bool takesLocalConnections(const QByteArray &address)
{
    // 127.0.0.1 and ::1, 0.0.0.0 and ::.
    static const QByteArray loopback4("\x7f\0\0\x01", 4);
    static const QByteArray any4(4, '\0');
    static const QByteArray any6(16, '\0');
    static const QByteArray loopback6 = QByteArray(15, '\0') + '\x01';
    return address == loopback4 || address == any4 || address == loopback6 || address == any6;
}

QSet<quint16> listenersIn(const QByteArray &table)
{
    QSet<quint16> ports;
    // The first line names the columns; each other line is a socket: its slot, its local address
    // and port, its remote ones, its state, and more.
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype row = 1; row < lines.size(); ++row) {
        const QList<QByteArray> fields = lines.at(row).simplified().split(' ');
        if (fields.size() < 4 || fields.at(3) != ListenState)
            continue;
        const QList<QByteArray> local = fields.at(1).split(':');
        bool isNumber = false;
        const uint port = local.value(1).toUInt(&isNumber, 16);
        if (local.size() != 2 || !isNumber || port == 0 || port > 0xffff)
            continue;
        if (takesLocalConnections(addressBytes(local.at(0))))
            ports.insert(quint16(port));
    }
    return ports;
}

} // namespace KissServers
