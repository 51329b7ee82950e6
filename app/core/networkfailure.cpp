// SPDX-License-Identifier: GPL-3.0-or-later

#include "networkfailure.h"

#include "kissservers.h"

#include <QCoreApplication>

namespace NetworkFailure {

namespace {

// Turns a fault in a typed network name, a failed connect or a lost connection into one translated
// text for the user. Each text comes from a switch over the failure or stands fixed, and the
// caller's name for the TNC is put into it where one is given. A value with no advice to give
// yields an empty string. For a refused connect the port is also looked up among the usual ports,
// so that the text can name the program expected there.
QString tr(const char *text)
{
    // Translations are found by context and source text together, so a catalogue must hold these
    // texts under "Dialog"; without a match the English text itself comes back.
    return QCoreApplication::translate("Dialog", text);
}

} // namespace

QString faultReason(PortAddress::Fault fault, const QString &name)
{
    switch (fault) {
    case PortAddress::Fault::NoHost:
        return tr("%1 names no host before the colon.").arg(name);
    case PortAddress::Fault::NoPort:
        return tr("%1 names no TCP port after the host.").arg(name);
    case PortAddress::Fault::PortNotANumber:
    // "localhost:kiss" and "localhost:70000" get the same text, since the range it gives puts both
    // right.
    case PortAddress::Fault::PortOutOfRange:
        return tr("The TCP port in %1 must be a number from 1 to 65535.").arg(name);
    case PortAddress::Fault::UnbracketedIpv6:
        return tr("%1 has an IPv6 address without brackets around it.").arg(name);
    case PortAddress::Fault::BadHost:
        return tr("%1 has no host name or address before the colon that a machine could have.").arg(name);
    case PortAddress::Fault::None:
        break;
    }
    return QString();
}

QString nameHelp()
{
    return tr("A TNC on the network is named HOST:PORT, such as localhost:8001, or [::1]:8001 for an IPv6 "
              "address.");
}

QString help(TcpLink::Failure failure, const QString &name, quint16 port)
{
    switch (failure) {
    case TcpLink::Failure::Refused:
        // Dire Wolf's port is set in its configuration file, the others' in their windows.
        if (port == 8001) {
            return tr("Nothing listens at %1: start the TNC program; Dire Wolf listens there unless its KISSPORT "
                      "line says otherwise.")
                    .arg(name);
        }
        // Port 8001 has returned by now, so this search serves the other usual ports; a port in
        // none of the entries gets the general text below.
        for (const KissServers::UsualPort &usual : KissServers::usualPorts()) {
            if (usual.port == port) {
                // Both values go in with one call, so a "%2" within the typed name is not mistaken
                // for the program's place.
                return tr("Nothing listens at %1: start the TNC program; %2 listens there unless its settings say "
                          "otherwise.")
                        .arg(name, usual.program);
            }
        }
        return tr("Nothing listens at %1: start the TNC program, and check the port it listens at.").arg(name);
    case TcpLink::Failure::HostNotFound:
        return tr("No machine was found by the name in %1: check the name, or type the machine's address instead.")
                .arg(name);
    case TcpLink::Failure::TimedOut:
        return tr("%1 did not answer within %2 seconds: check that the machine is on and on the network, and that "
                  "no firewall blocks the port.")
                .arg(name)
                .arg(TcpLink::DefaultBoundMs / 1000);
    case TcpLink::Failure::Unreachable:
        return tr("This machine has no way to %1 on the network: check its network connection and the address.")
                .arg(name);
    case TcpLink::Failure::Other:
        break;
    }
    return QString();
}

QString wentAwayReason()
{
    return tr("The TNC program closed the connection: it may have been stopped or restarted.");
}

} // namespace NetworkFailure
