// SPDX-License-Identifier: GPL-3.0-or-later

#include "openfailuretext.h"

#include "kissservers.h"
#include "portname.h"
#include "tcplink.h"

#include <QCoreApplication>

namespace OpenFailureText {

namespace {

// Turns the cause of a failed open into translated words: reason() says what went wrong, and
// help() says what to do about it. Both choose by cause.kind and then read the fields that go with
// that kind, such as access for AccessDenied or lockFile for StaleLock, so whoever fills the cause
// must set those. help() takes its advice from helpFor(), which leaves the longer cases to the
// helpers above it, and then adds the frames that were not sent. No state is kept between calls.
QString tr(const char *text)
{
    return QCoreApplication::translate("Dialog", text);
}

// The order of the checks matters: the first two rule out the group as a remedy, and only then is
// the user's membership looked at.
QString accessHelp(const OpenFailure::DeviceAccess &access)
{
    // A group that may read and write the device, and is not the administrator's own.
    const uint groupReadWrite = 0060;
    // Asked first because mode 0620 meets the next test as well: 0620 & 0060 is 0020, not 0060,
    // and that answer would say nothing of the login prompt.
    if (access.loginConsole) {
        return tr("The device is a login console (user %1, group tty, mode 0620), held by a login prompt, so "
                  "joining a group would not help. On a Raspberry Pi, in \"sudo raspi-config\" choose Interface "
                  "Options → Serial Port, answer No to a login shell and Yes to the serial port hardware, and "
                  "reboot; elsewhere, stop the login prompt (getty) on it.")
                .arg(access.owner);
    }
    // The group needs both bits: 0660 & 0060 is 0060 and goes on, while 0640 & 0060 is 0040 and
    // stops here. The mode is written in octal, filled with zeros to four digits, so octal 640
    // shows as 0640.
    if ((access.mode & groupReadWrite) != groupReadWrite || access.groupIsRoot) {
        return tr("The device belongs to the user %1 and the group %2 with mode %3, which lets no other user "
                  "read and write it, so joining a group would not help. Check that this is the TNC's port.")
                .arg(access.owner, access.group, QStringLiteral("%1").arg(access.mode, 4, 8, QLatin1Char('0')));
    }
    // A session takes its groups at login, so a user added since then still lacks the group here,
    // and joining it again would change nothing.
    if (access.userInGroup && !access.sessionInGroup) {
        return tr("You belong to the %1 group, which may use the device, but this session began before you "
                  "joined it: log out and in again.")
                .arg(access.group);
    }
    return tr("The device belongs to the %1 group: join it with \"sudo usermod -aG %1 $USER\", then log out and "
              "in again.")
            .arg(access.group);
}

QString portsHelp(const QStringList &foundPorts)
{
    if (foundPorts.isEmpty())
        return tr("No serial port was found on this machine.");
    return tr("This machine has these serial ports: %1.").arg(foundPorts.join(QStringLiteral(", ")));
}

// Gives an empty text for Fault::None. As the switch has no default, a compiler that checks
// switches over enums can point out a Fault added later without a case.
QString nameFaultReason(PortAddress::Fault fault, const QString &name)
{
    switch (fault) {
    case PortAddress::Fault::NoHost:
        return tr("%1 names no host before the colon.").arg(name);
    case PortAddress::Fault::NoPort:
        return tr("%1 names no TCP port after the host.").arg(name);
    // A port of abc and a port of 70000 break the same rule, so both faults share one sentence.
    case PortAddress::Fault::PortNotANumber:
    case PortAddress::Fault::PortOutOfRange:
        return tr("The TCP port in %1 must be a number from 1 to 65535.").arg(name);
    case PortAddress::Fault::UnbracketedIpv6:
        return tr("%1 has an IPv6 address without brackets around it.").arg(name);
    case PortAddress::Fault::BadHost:
        return tr("%1 has no host name or address before the colon that a machine could have.").arg(name);
    case PortAddress::Fault::UnknownZone:
        // arg() fills a % only where a place number follows it, so the one before "sign" stays in
        // the text.
        return tr("%1 names a network interface after the % sign that this machine does not have.").arg(name);
    case PortAddress::Fault::None:
        break;
    }
    return QString();
}

// The caller makes sure that the list has an entry; an empty one would give a sentence that names
// no program.
QString listeningHelp(const QList<KissServers::Server> &listening)
{
    QStringList programs;
    for (const KissServers::Server &server : listening)
        programs.append(tr("%1 (%2)").arg(KissServers::portName(server.port), server.program));
    return tr("These TNC programs listen on this machine: %1.").arg(programs.join(QStringLiteral(", ")));
}

// Dire Wolf's port is set in its configuration file, the others' in their windows.
QString refusedHelp(const QString &name, quint16 port)
{
    // Asked before the table, so that this port gets the KISSPORT wording even if usualPorts()
    // lists it too.
    if (port == 8001) {
        return tr("Nothing listens at %1: start the TNC program; Dire Wolf listens there unless its KISSPORT line "
                  "says otherwise.")
                .arg(name);
    }
    for (const KissServers::UsualPort &usual : KissServers::usualPorts()) {
        if (usual.port == port) {
            return tr("Nothing listens at %1: start the TNC program; %2 listens there unless its settings say "
                      "otherwise.")
                    .arg(name, usual.program);
        }
    }
    // Reached for a port that is neither 8001 nor in usualPorts(), so no program can be suggested.
    return tr("Nothing listens at %1: start the TNC program, and check the port it listens at.").arg(name);
}

// Returns what helps where the TNC programs run here but take KISS at no TCP port, as found.
QString kisslessHelp(const QStringList &programs)
{
    // A single name stands alone; three would read "A and B and C".
    return tr("%1 runs here, and takes KISS at no TCP port: give it a KISS port in its settings, and open that.")
            .arg(programs.join(tr(" and ")));
}

QString agwHelp(const OpenFailure::Cause &cause)
{
    // With no KISS port to point to, the advice is to set one up; the braces make the one program
    // the list that kisslessHelp() takes.
    if (cause.kissPorts.isEmpty())
        return kisslessHelp({cause.tncProgram});
    QStringList names;
    for (const quint16 port : cause.kissPorts)
        names.append(KissServers::portName(port));
    return tr("%1 takes KISS at %2.").arg(cause.tncProgram, names.join(QStringLiteral(", ")));
}

} // namespace

// The default hands on systemReason as it is, so a kind added later without a case shows the
// system's words, or nothing where there are none.
QString reason(const OpenFailure::Cause &cause)
{
    switch (cause.kind) {
    case OpenFailure::Kind::ControlCharacter:
        return tr("The name holds a control character, shown here as a dot, which no device name can have.");
    case OpenFailure::Kind::NameTooLong:
        return tr("The name is too long for a device name.");
    case OpenFailure::Kind::NetworkNameFault:
        return nameFaultReason(cause.nameFault, shownPortName(cause.typedName));
    case OpenFailure::Kind::AgwPort:
        return tr("%1 is the AGW port of %2, which takes no KISS.")
                .arg(shownPortName(cause.typedName), cause.tncProgram);
    default:
        return cause.systemReason;
    }
}

namespace {

// What helps for the cause's kind.
QString helpFor(const OpenFailure::Cause &cause)
{
    // Unlike reason(), this switch has no default: each kind without usual help, as Other is,
    // needs a case that breaks to the empty text at the end.
    switch (cause.kind) {
    case OpenFailure::Kind::AccessDenied:
        return accessHelp(cause.access);
    case OpenFailure::Kind::Busy:
        return tr("Another program may hold it: another terminal program, a second tester or, on Linux, "
                  "ModemManager (which probes /dev/ttyACM* devices) or brltty (which grabs some USB serial "
                  "adapters).");
    case OpenFailure::Kind::OpenElsewhere:
        return tr("Another program has the port open: close it, then open the port again. Device Manager shows "
                  "which COM port the adapter has, under \"Ports (COM & LPT)\".");
    case OpenFailure::Kind::StaleLock:
        return tr("A stale lock file blocks the port: %1 was left behind by a program that is no longer running. "
                  "Remove it with \"sudo rm %1\", then open the port again.")
                .arg(cause.lockFile);
    case OpenFailure::Kind::NoSuchDevice:
    case OpenFailure::Kind::ControlCharacter:
    case OpenFailure::Kind::NameTooLong:
        return portsHelp(cause.foundPorts);
    case OpenFailure::Kind::NetworkNameFault:
        return tr("A TNC on the network is named HOST:PORT, such as localhost:8001, or [::1]:8001 for an IPv6 "
                  "address.");
    // The braces give the local text its own scope; without them the later case labels would jump
    // past its initialization, which C++ does not allow.
    case OpenFailure::Kind::ConnectionRefused: {
        // A TNC program found running without KISS needs a KISS port, not to be started.
        const QString refused = cause.kisslessTncs.isEmpty()
                ? refusedHelp(shownPortName(cause.typedName), cause.tcpPort)
                : tr("Nothing listens at %1.").arg(shownPortName(cause.typedName)) + QLatin1Char(' ')
                        + kisslessHelp(cause.kisslessTncs);
        // The programs that do listen are named last, whichever advice came before, and left out
        // when there are none.
        return cause.listeningTncs.isEmpty() ? refused
                                             : refused + QLatin1Char(' ') + listeningHelp(cause.listeningTncs);
    }
    case OpenFailure::Kind::HostNotFound:
        return tr("No machine was found by the name in %1: check the name, or type the machine's address instead.")
                .arg(shownPortName(cause.typedName));
    // The seconds told are the constant DefaultBoundMs over 1000, not a time measured or held in
    // the cause, so a lookup given another bound would need its own number here.
    case OpenFailure::Kind::LookupTimedOut:
        return tr("The name in %1 could not be looked up within %2 seconds: check the network's name server, or "
                  "type the machine's address instead.")
                .arg(shownPortName(cause.typedName))
                .arg(TcpLink::DefaultBoundMs / 1000);
    case OpenFailure::Kind::NoAnswer:
        return tr("%1 did not answer within %2 seconds: check that the machine is on and on the network, and that "
                  "no firewall blocks the port.")
                .arg(shownPortName(cause.typedName))
                .arg(TcpLink::DefaultBoundMs / 1000);
    case OpenFailure::Kind::NetworkUnreachable:
        return tr("This machine has no way to %1 on the network: check its network connection and the address.")
                .arg(shownPortName(cause.typedName));
    case OpenFailure::Kind::AgwPort:
        return agwHelp(cause);
    case OpenFailure::Kind::Other:
        break;
    }
    return QString();
}

} // namespace

QString help(const OpenFailure::Cause &cause)
{
    // Worked out before the frames are looked at, since it is returned alone when none were left
    // unsent and otherwise comes first.
    const QString kindHelp = helpFor(cause);
    if (cause.framesNotSent <= 0)
        return kindHelp;
    // As a close during the connect tells them.
    const QString notSent = QCoreApplication::translate(
            "Dialog", "%n queued frame(s) were not sent: the connection to the TNC program never came up.", nullptr,
            cause.framesNotSent);
    // Where the kind has no help, the frames' sentence stands alone, without a space before it.
    // translate() has already put the count in for %n: with 3 frames and no translation loaded it
    // begins "3 queued frame(s)".
    return kindHelp.isEmpty() ? notSent : kindHelp + QLatin1Char(' ') + notSent;
}

} // namespace OpenFailureText
