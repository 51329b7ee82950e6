// SPDX-License-Identifier: GPL-3.0-or-later

#include "openfailure.h"

#include "kissframe.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <limits>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <sys/stat.h>
#endif
#if defined(Q_OS_LINUX)
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace OpenFailure {

namespace {

// The device file a port name stands for: a bare name is one in /dev, as the serial port library
// reads it.
QString systemLocation(const QString &portName)
{
    // A slash further on does not make a path: "serial/by-id/x" becomes "/dev/serial/by-id/x",
    // just as "ttyUSB0" becomes "/dev/ttyUSB0".
    const bool isPath = portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./"))
            || portName.startsWith(QLatin1String("../"));
    return isPath ? portName : QStringLiteral("/dev/") + portName;
}

#if defined(Q_OS_UNIX)
// Leaves the limit to stat(), so the rules of the file system that holds the path apply. A file
// that is merely missing fails with another error and counts as short enough.
bool isTooLongForTheSystem(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) != 0 && errno == ENAMETOOLONG;
}
#endif

} // namespace

Cause causeOf(QSerialPort::SerialPortError error, const QString &portName)
{
    Cause cause;
    switch (error) {
    case QSerialPort::PermissionError:
#if defined(Q_OS_WIN)
        cause.kind = Kind::OpenElsewhere;
#else
        // The file mode comes before the lock: while it keeps the user out, removing a stale lock
        // would not open the device.
        if (deniedByFileMode(portName)) {
            cause.kind = Kind::AccessDenied;
            cause.access = deviceAccess(systemLocation(portName));
        } else if (const QString lock = lockFilePath(portName); !lock.isEmpty() && isStaleLock(lock)) {
            cause.kind = Kind::StaleLock;
            cause.lockFile = lock;
        } else {
            // What remains when neither check explains the error, which includes a lock file that
            // cannot be read or that names another machine.
            cause.kind = Kind::Busy;
        }
#endif
        break;
    case QSerialPort::DeviceNotFoundError:
        cause.kind = Kind::NoSuchDevice;
        break;
    default:
        break;
    }
    return cause;
}

bool namesNoDevice(Kind kind)
{
    return kind == Kind::NoSuchDevice || kind == Kind::ControlCharacter || kind == Kind::NameTooLong;
}

std::optional<Kind> unfitName(const QString &portName)
{
    // The characters that the window shows as dots, as in its report lines.
    if (Kiss::printable(portName) != portName)
        return Kind::ControlCharacter;
#if defined(Q_OS_UNIX)
    // The lock's name is longer than the device's by "LCK..": where names may have 255 bytes, a
    // bare name of 252 fits in /dev, but its lock file would need 257.
    for (const QString &path : {systemLocation(portName), lockFilePath(portName)}) {
        if (!path.isEmpty() && isTooLongForTheSystem(path))
            return Kind::NameTooLong;
    }
#endif
    return std::nullopt;
}

bool deniedByFileMode(const QString &portName)
{
#if defined(Q_OS_LINUX)
    // Asked of the file system alone: opening a serial device to find out would raise its lines.
    return ::access(QFile::encodeName(systemLocation(portName)).constData(), R_OK | W_OK) != 0 && errno == EACCES;
#else
    Q_UNUSED(portName);
    return false;
#endif
}

DeviceAccess deviceAccess(const QString &path)
{
    DeviceAccess access;
#if defined(Q_OS_LINUX)
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return access;
    // Drops the file type bits: a character device's 020660 becomes 0660.
    access.mode = status.st_mode & 07777;
    access.groupIsRoot = status.st_gid == 0;
    const passwd *owner = ::getpwuid(status.st_uid);
    access.owner = owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(status.st_uid);
    const group *deviceGroup = ::getgrgid(status.st_gid);
    access.group = deviceGroup ? QString::fromLocal8Bit(deviceGroup->gr_name) : QString::number(status.st_gid);

    // Checked apart from the list below, since getgroups() need not include the effective group.
    access.sessionInGroup = ::getegid() == status.st_gid;
    // With a size of 0 the call writes nothing and returns the number of groups, or -1 on failure,
    // which the next line turns into an empty list.
    const int count = ::getgroups(0, nullptr);
    QVector<gid_t> sessionGroups(qMax(count, 0));
    if (count > 0 && ::getgroups(count, sessionGroups.data()) == count)
        access.sessionInGroup = access.sessionInGroup || sessionGroups.contains(status.st_gid);
    // The groups the user database gives the user now, which a new login would have.
    access.userInGroup = access.sessionInGroup;
    // This call may overwrite the record that owner points to, so the owner's name has to be
    // copied out before it.
    if (const passwd *user = ::getpwuid(::geteuid())) {
        // A first guess at the room needed. For a user in 80 groups the call returns -1 and sets
        // listed to 80, and the second call then has room for them.
        int listed = 64;
        QVector<gid_t> userGroups(listed);
        if (::getgrouplist(user->pw_name, user->pw_gid, userGroups.data(), &listed) < 0) {
            userGroups.resize(listed);
            ::getgrouplist(user->pw_name, user->pw_gid, userGroups.data(), &listed);
        }
        // Cuts off the unused zeros: with 3 groups, 61 of them would remain and make the user seem
        // a member of group 0.
        userGroups.resize(listed);
        access.userInGroup = access.userInGroup || userGroups.contains(status.st_gid);
    }
#else
    Q_UNUSED(path);
#endif
    return access;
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
    // "/dev/serial/by-id/x" gives "/LCK..serial_by-id_x", while a path outside /dev keeps its
    // leading slash as an underscore.
    const QString fileName = QStringLiteral("/LCK..") + deviceName.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const QString &directory : directories) {
        const QFileInfo info(directory);
        // An existing lock file counts even where the directory cannot be written. A directory
        // that does not exist is not readable and is passed over.
        if (info.isReadable() && (QFile::exists(directory + fileName) || info.isWritable()))
            return directory + fileName;
    }
    return QString();
}

// Answers true on proof alone: a lock that cannot be read, parsed or checked gives false, and
// causeOf() then reports the port as busy.
bool isStaleLock(const QString &lockFile)
{
#if defined(Q_OS_LINUX)
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A lock file is a few short lines; anything longer is none of ours to judge.
    const QList<QByteArray> lines = file.read(4096).split('\n');
    bool isNumber = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&isNumber);
    // kill() takes 0 and negative numbers for process groups, and a number above the limit would
    // be cut down by the cast to some other process's id.
    if (!isNumber || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Another machine's process cannot be asked after.
    const QByteArray host = lines.value(2).trimmed();
    // A lock file without a third line is taken as this machine's.
    if (!host.isEmpty() && QString::fromUtf8(host) != QSysInfo::machineHostName())
        return false;
    // Signal 0 delivers nothing and only checks that the process exists. Another user's running
    // process fails with EPERM instead, so its lock is not stale.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#else
    Q_UNUSED(lockFile);
    return false;
#endif
}

} // namespace OpenFailure
