// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef OPENFAILURE_H
#define OPENFAILURE_H

#include "kissservers.h"
#include "portaddress.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// Why a port would not open, as far as a user can do something about it: a serial device, or a
// TNC program on the network.
namespace OpenFailure {

enum class Kind {
    AccessDenied, // the device's file mode keeps this user out
    Busy, // another program holds the device or its lock file
    StaleLock, // a lock file left behind by a program that is no longer running
    OpenElsewhere, // Windows: another program has the port open, which Windows calls "Access is denied"
    NoSuchDevice,
    ControlCharacter, // the name holds one, which no device name can
    NameTooLong, // longer than the system takes for a device or its lock file
    NetworkNameFault, // a name that can be no TNC's on the network, for the nameFault given
    ConnectionRefused, // nothing listens at the TNC's port
    HostNotFound,
    NoAnswer, // no connection within the connect's time limit
    LookupTimedOut, // the name's lookup had no answer within the connect's time limit
    NetworkUnreachable, // the system has no way to the host
    AgwPort, // a TNC program of this machine listens there for AGW, which is no KISS
    Other,
};

// Who may use a device, as its file says.
struct DeviceAccess
{
    QString owner;
    QString group;
    bool groupIsRoot = false;
    uint mode = 0; // the permission bits, as in 0660
    // Whether the user belongs to the device's group, and whether this session does already:
    // a group joined after logging in counts only from the next login.
    bool userInGroup = false;
    bool sessionInGroup = false;
    // A terminal that a login holds, as a login prompt on a serial console does: the tty group may
    // only write to it (mode 0620).
    bool loginConsole = false;
};

// What went wrong, with the facts that the window's help names.
struct Cause
{
    Kind kind = Kind::Other;
    // The serial port library's own words; empty where it never saw the name.
    QString systemReason;
    DeviceAccess access; // for AccessDenied
    QString lockFile; // for StaleLock
    // The machine's serial ports, for a name that names none of them.
    QStringList foundPorts;
    // For a TNC on the network: the name as the user typed it, which the help names, the TCP port
    // it names, and what is wrong with a name that can be no TNC's.
    QString typedName;
    quint16 tcpPort = 0;
    PortAddress::Fault nameFault = PortAddress::Fault::None;
    // For a connect that failed: so many frames queued while it was under way were not sent.
    int framesNotSent = 0;
    // For ConnectionRefused: the TNC programs that do listen on this machine, as the port list
    // offers them.
    QList<KissServers::Server> listeningTncs;
    // For ConnectionRefused: the TNC programs that run on this machine but take KISS at no TCP port.
    QStringList kisslessTncs;
    // For AgwPort: the TNC program, and the ports at which it takes KISS, where known.
    QString tncProgram;
    QList<quint16> kissPorts;
};

// The device file a port name stands for: a bare name is one in /dev, as the serial port library
// reads it.
QString systemLocation(const QString &portName);

// Whether the cause is a name that names no device, so that the machine's ports are worth listing.
bool namesNoDevice(Kind kind);

// Returns what a serial device's failed open stands for, as SerialLink tells its kind, asking the
// file system where the kind does not tell. The serial port library reports a file mode that
// keeps the user out, a device that another program holds and a lock file left behind alike, as a
// permission error (AccessDenied); the device's file mode and the lock file tell them apart.
// Windows has neither: there a permission error means that another program has the port open.
Cause causeOf(Kind kind, const QString &portName);

// What a permission error stands for on this platform, as causeOf tells it.
Cause causeOfPermissionError(const QString &portName);

// What keeps a name for a TNC on the network from being looked up: a name that can be no TNC's.
// Nothing where it can be one.
std::optional<Cause> unfitNetworkName(const PortAddress::Address &address, const QString &typedName);

// Returns why a name whose addresses reach this machine was not connected to: the port is the
// AGW port of a TNC program of this machine, which would take the test frame and answer nothing a
// user could read; for the name the user typed and its TCP port, with the frames queued meanwhile
// that were not sent.
Cause causeOfAgwPort(const KissServers::AgwPort &agw, const QString &typedName, quint16 tcpPort, int framesNotSent);

// Why the connect to a TNC program on the network failed, as TcpLink tells it, for the name the
// user typed and the TCP port it names, with the frames queued meanwhile that were not sent. As
// the serial warning lists the ports found, a refused connect lists the TNC programs that do
// listen on this machine.
Cause causeOfConnect(Kind kind, const QString &systemReason, const QString &typedName, quint16 tcpPort,
                     int framesNotSent);

// What keeps a name from naming any device, found without opening anything: a control character
// (the library would end the name at a NUL and open, and lock, another device), or a name longer
// than the system takes for the device or for the lock file named after it. Nothing where neither.
std::optional<Kind> unfitName(const QString &portName);

// Whether the path of the device a port name stands for, or of its lock file, is longer than the
// system takes. Windows takes any name that it can be given.
bool tooLongForTheSystem(const QString &portName);

// Whether the file mode of the device a port name stands for keeps this user from reading and
// writing it. Only Linux gives its serial devices to a group that users must join.
bool deniedByFileMode(const QString &portName);

// The owner, group and mode of a device file, and this user's part in its group.
DeviceAccess deviceAccess(const QString &path);

// The directories where Qt Serial Port looks for a place for its lock files, in its order.
QStringList lockDirectories();

// The lock file Qt Serial Port takes for a port: "LCK.." and the device's name below /dev, with
// slashes turned into underscores, in the first of the directories it can read and either holds
// that file already or can be written. Empty where there is none.
QString lockFilePath(const QString &portName, const QStringList &directories = lockDirectories());

// Whether a lock file names a process of this machine that is no longer running. A lock file
// gives the process id on its first line and, as Qt writes it, the machine's name on its third.
bool isStaleLock(const QString &lockFile);

} // namespace OpenFailure

Q_DECLARE_METATYPE(OpenFailure::Kind)
Q_DECLARE_METATYPE(OpenFailure::Cause)

#endif // OPENFAILURE_H
