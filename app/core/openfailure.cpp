// SPDX-License-Identifier: GPL-3.0-or-later

#include "openfailure.h"

#include "printable.h"

#include <QFile>
#include <QFileInfo>

namespace OpenFailure {

// Turns the kind of a failed open, with the port's name, into a Cause that holds the facts to
// explain it. Serial names become device and lock file paths by the rules here, and a permission
// error goes on to the platform's causeOfPermissionError, which on Linux comes back for those
// paths. Network failures are filled in from the values given, and a refused connect also looks at
// what listens on this machine.
QString systemLocation(const QString &portName)
{
    const bool isPath = portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./"))
            || portName.startsWith(QLatin1String("../"));
    return isPath ? portName : QStringLiteral("/dev/") + portName;
}

Cause causeOf(Kind kind, const QString &portName)
{
    if (kind == Kind::AccessDenied)
        return causeOfPermissionError(portName);
    Cause cause;
    cause.kind = kind;
    return cause;
}

bool namesNoDevice(Kind kind)
{
    return kind == Kind::NoSuchDevice || kind == Kind::ControlCharacter || kind == Kind::NameTooLong;
}

// Control characters are looked for first: on Linux a NUL would end the path early in the length
// check's system call, which would then judge a shorter name.
std::optional<Kind> unfitName(const QString &portName)
{
    // The characters that the window shows as dots, as in its report lines.
    if (Printable::shown(portName) != portName)
        return Kind::ControlCharacter;
    if (tooLongForTheSystem(portName))
        return Kind::NameTooLong;
    return std::nullopt;
}

std::optional<Cause> unfitNetworkName(const PortAddress::Address &address, const QString &typedName)
{
    Cause cause;
    cause.typedName = typedName;
    if (address.kind == PortAddress::Kind::Faulty) {
        cause.kind = Kind::NetworkNameFault;
        cause.nameFault = address.fault;
        return cause;
    }
    return std::nullopt;
}

Cause causeOfAgwPort(const KissServers::AgwPort &agw, const QString &typedName, quint16 tcpPort, int framesNotSent)
{
    Cause cause;
    cause.kind = Kind::AgwPort;
    cause.typedName = typedName;
    cause.tcpPort = tcpPort;
    cause.framesNotSent = framesNotSent;
    cause.tncProgram = agw.program;
    cause.kissPorts = agw.kissPorts;
    return cause;
}

Cause causeOfConnect(Kind kind, const QString &systemReason, const QString &typedName, quint16 tcpPort,
                     int framesNotSent)
{
    Cause cause;
    cause.kind = kind;
    cause.framesNotSent = framesNotSent;
    cause.systemReason = systemReason;
    cause.typedName = typedName;
    cause.tcpPort = tcpPort;
    // Another program at a TNC program's usual port is no TNC to send the user to.
    if (kind == Kind::ConnectionRefused) {
        // Both lists below are made from this one reading of the listeners, so that they describe
        // the same moment.
        const QList<KissServers::Listener> listeners = KissServers::localListeners();
        for (const KissServers::Server &server : KissServers::servers(listeners)) {
            if (server.holder != KissServers::Holder::OtherProgram)
                cause.listeningTncs.append(server);
        }
        cause.kisslessTncs = KissServers::withoutKiss(listeners);
    }
    return cause;
}

QStringList lockDirectories()
{
    return {QStringLiteral("/var/lock"),         QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"),   QStringLiteral("/tmp"),       QStringLiteral("/var/tmp"),
            QStringLiteral("/var/lock/lockdev"), QStringLiteral("/run/lock")};
}

QString lockFilePath(const QString &portName, const QStringList &directories)
{
    QString deviceName = systemLocation(portName);
    if (deviceName.startsWith(QLatin1String("/dev/")))
        deviceName.remove(0, 5);
    // The slashes are replaced only after the /dev/ prefix is off: /dev/serial/by-id/x gives
    // LCK..serial_by-id_x, while a path elsewhere, such as /tmp/x, keeps its first slash as
    // LCK.._tmp_x.
    const QString fileName = QStringLiteral("/LCK..") + deviceName.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const QString &directory : directories) {
        const QFileInfo info(directory);
        // A directory that can be read but not written counts only while the lock file is in it,
        // so the path returned can change as that file comes and goes.
        if (info.isReadable() && (QFile::exists(directory + fileName) || info.isWritable()))
            return directory + fileName;
    }
    return QString();
}

} // namespace OpenFailure
