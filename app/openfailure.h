#ifndef OPENFAILURE_H
#define OPENFAILURE_H

#include <QSerialPort>
#include <QString>
#include <QStringList>

// Why a port would not open, as far as a user can do something about it, and what to tell them.
namespace OpenFailure {

enum class Kind {
    AccessDenied, // the device's file mode keeps this user out
    Busy, // another program holds the device or its lock file
    NoSuchDevice,
    Other,
};

// The serial port library reports a file mode that keeps the user out and a device that another
// holds alike, as a permission error; only the device's file mode tells them apart.
Kind kindOf(QSerialPort::SerialPortError error, bool deniedByFileMode);

// One sentence of help for the kind, naming the machine's serial ports where the device is
// missing; empty where there is no usual cause to name.
QString help(Kind kind, const QStringList &foundPorts);

// Whether the file mode of the device a port name stands for keeps this user from reading and
// writing it. Only Linux gives its serial devices to a group that users must join.
bool deniedByFileMode(const QString &portName);

} // namespace OpenFailure

#endif // OPENFAILURE_H
