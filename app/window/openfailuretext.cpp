// SPDX-License-Identifier: GPL-3.0-or-later

#include "openfailuretext.h"

#include <QCoreApplication>

namespace OpenFailureText {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Dialog", text);
}

QString accessHelp(const OpenFailure::DeviceAccess &access)
{
    // A group that may read and write the device, and is not the administrator's own.
    const uint groupReadWrite = 0060;
    if (access.loginConsole) {
        return tr("The device is a login console (user %1, group tty, mode 0620), held by a login prompt, so "
                  "joining a group would not help. On a Raspberry Pi, in \"sudo raspi-config\" choose Interface "
                  "Options → Serial Port, answer No to a login shell and Yes to the serial port hardware, and "
                  "reboot; elsewhere, stop the login prompt (getty) on it.")
                .arg(access.owner);
    }
    if ((access.mode & groupReadWrite) != groupReadWrite || access.groupIsRoot) {
        return tr("The device belongs to the user %1 and the group %2 with mode %3, which lets no other user "
                  "read and write it, so joining a group would not help. Check that this is the TNC's port.")
                .arg(access.owner, access.group, QStringLiteral("%1").arg(access.mode, 4, 8, QLatin1Char('0')));
    }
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

} // namespace

QString reason(const OpenFailure::Cause &cause)
{
    switch (cause.kind) {
    case OpenFailure::Kind::ControlCharacter:
        return tr("The name holds a control character, shown here as a dot, which no device name can have.");
    case OpenFailure::Kind::NameTooLong:
        return tr("The name is too long for a device name.");
    default:
        return cause.systemReason;
    }
}

QString help(const OpenFailure::Cause &cause)
{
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
    case OpenFailure::Kind::Other:
        break;
    }
    return QString();
}

} // namespace OpenFailureText
