/*
 * Turns a failed open of a serial port into advice the user can act on. The file mode check
 * supplies one fact, kindOf() weighs it with Qt's error code, and help() words the result. The
 * functions keep no state: the caller passes each result on to the next.
 */
#include "openfailure.h"

#include <QCoreApplication>
#include <QFile>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <unistd.h>
#endif

namespace OpenFailure {

Kind kindOf(QSerialPort::SerialPortError error, bool deniedByFileMode)
{
    switch (error) {
    case QSerialPort::PermissionError:
        // The flag matters for this error alone. A user outside the group of a device with mode
        // 0660 gets AccessDenied; a member of it gets Busy.
        return deniedByFileMode ? Kind::AccessDenied : Kind::Busy;
    case QSerialPort::DeviceNotFoundError:
        return Kind::NoSuchDevice;
    default:
        return Kind::Other;
    }
}

QString help(Kind kind, const QStringList &foundPorts)
{
    switch (kind) {
    case Kind::AccessDenied:
        return QCoreApplication::translate("Dialog",
                                           "Serial devices belong to the dialout group: join it with "
                                           "\"sudo usermod -aG dialout $USER\", then log out and in again.");
    case Kind::Busy:
        return QCoreApplication::translate("Dialog",
                                           "Another program may hold it: another terminal program, a second "
                                           "tester or, on Linux, ModemManager (which probes /dev/ttyACM* "
                                           "devices) or brltty (which grabs some USB serial adapters).");
    case Kind::NoSuchDevice:
        // With no ports to join, the sentence below would end in nothing after its colon.
        if (foundPorts.isEmpty())
            return QCoreApplication::translate("Dialog", "No serial port was found on this machine.");
        return QCoreApplication::translate("Dialog", "This machine has these serial ports: %1.")
                .arg(foundPorts.join(QStringLiteral(", ")));
    case Kind::Other:
        break;
    }
    return QString();
}

// Only EACCES counts: a device that does not exist fails with ENOENT and gives false. errno is
// read only once access() has failed, as success leaves it unspecified.
bool deniedByFileMode(const QString &portName)
{
#if defined(Q_OS_LINUX)
    // A bare name stands for a device in /dev, as the serial port library reads it.
    const bool isPath = portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./"))
            || portName.startsWith(QLatin1String("../"));
    // "ttyUSB0" becomes "/dev/ttyUSB0", while "/dev/ttyUSB0" and "./port" stay as given.
    const QString location = isPath ? portName : QStringLiteral("/dev/") + portName;
    // Asked of the file system alone: opening a serial device to find out would raise its lines.
    return ::access(QFile::encodeName(location).constData(), R_OK | W_OK) != 0 && errno == EACCES;
#else
    Q_UNUSED(portName);
    return false;
#endif
}

} // namespace OpenFailure
