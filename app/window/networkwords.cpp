// SPDX-License-Identifier: GPL-3.0-or-later

#include "networkwords.h"

#include <QCoreApplication>

namespace NetworkWords {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Dialog", text);
}

} // namespace

QString portNameRule()
{
    return tr("A name that begins with / or \\\\.\\, or COM and a number (COM3), is a serial port. Any other name "
              "with a colon in it is a TNC on the network, as HOST:PORT: localhost:8001, or [::1]:8001 for an IPv6 "
              "address.");
}

QString baudRateNote()
{
    return tr("A TNC on the network has no baud rate. The rate chosen here is kept for the next serial port.");
}

QList<PortList::FoundPort> serverEntries(const QList<KissServers::Server> &servers)
{
    QList<PortList::FoundPort> entries;
    for (const KissServers::Server &server : servers) {
        PortList::FoundPort entry;
        entry.name = KissServers::portName(server.port);
        switch (server.holder) {
        case KissServers::Holder::Program:
            entry.description = tr("A KISS TNC over TCP on this machine: %1 (%2) listens at this port.")
                                        .arg(server.program, server.executable);
            break;
        case KissServers::Holder::OtherProgram:
            entry.description = tr("%1 listens at this port, where %2 usually listens: it may be no KISS TNC.")
                                        .arg(server.executable, server.program);
            break;
        case KissServers::Holder::Unknown:
            entry.description
                    = tr("A KISS TNC over TCP on this machine: %1 usually listens at this port.").arg(server.program);
            break;
        }
        entries.append(entry);
    }
    return entries;
}

} // namespace NetworkWords
