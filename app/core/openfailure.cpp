// SPDX-License-Identifier: GPL-3.0-or-later

#include "openfailure.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <limits>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace OpenFailure {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Dialog", text);
}

// The device file a port name stands for: a bare name is one in /dev, as the serial port library
// reads it.
QString systemLocation(const QString &portName)
{
    const bool isPath = portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./"))
            || portName.startsWith(QLatin1String("../"));
    return isPath ? portName : QStringLiteral("/dev/") + portName;
}

QString accessHelp(const DeviceAccess &access)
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

} // namespace

Cause causeOf(QSerialPort::SerialPortError error, const QString &portName)
{
    Cause cause;
    switch (error) {
    case QSerialPort::PermissionError:
        if (deniedByFileMode(portName)) {
            cause.kind = Kind::AccessDenied;
            cause.access = deviceAccess(systemLocation(portName));
        } else if (const QString lock = lockFilePath(portName); !lock.isEmpty() && isStaleLock(lock)) {
            cause.kind = Kind::StaleLock;
            cause.lockFile = lock;
        } else {
            cause.kind = Kind::Busy;
        }
        break;
    case QSerialPort::DeviceNotFoundError:
        cause.kind = Kind::NoSuchDevice;
        break;
    default:
        break;
    }
    return cause;
}

QString help(const Cause &cause, const QStringList &foundPorts)
{
    switch (cause.kind) {
    case Kind::AccessDenied:
        return accessHelp(cause.access);
    case Kind::Busy:
        return tr("Another program may hold it: another terminal program, a second tester or, on Linux, "
                  "ModemManager (which probes /dev/ttyACM* devices) or brltty (which grabs some USB serial "
                  "adapters).");
    case Kind::StaleLock:
        return tr("A stale lock file blocks the port: %1 was left behind by a program that is no longer running. "
                  "Remove it with \"sudo rm %1\", then open the port again.")
                .arg(cause.lockFile);
    case Kind::NoSuchDevice:
        if (foundPorts.isEmpty())
            return tr("No serial port was found on this machine.");
        return tr("This machine has these serial ports: %1.").arg(foundPorts.join(QStringLiteral(", ")));
    case Kind::Other:
        break;
    }
    return QString();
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
    access.mode = status.st_mode & 07777;
    access.groupIsRoot = status.st_gid == 0;
    const passwd *owner = ::getpwuid(status.st_uid);
    access.owner = owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(status.st_uid);
    const group *deviceGroup = ::getgrgid(status.st_gid);
    access.group = deviceGroup ? QString::fromLocal8Bit(deviceGroup->gr_name) : QString::number(status.st_gid);
    access.loginConsole = S_ISCHR(status.st_mode) && access.group == QLatin1String("tty") && access.mode == 0620;

    access.sessionInGroup = ::getegid() == status.st_gid;
    const int count = ::getgroups(0, nullptr);
    QVector<gid_t> sessionGroups(qMax(count, 0));
    if (count > 0 && ::getgroups(count, sessionGroups.data()) == count)
        access.sessionInGroup = access.sessionInGroup || sessionGroups.contains(status.st_gid);
    // The groups the user database gives the user now, which a new login would have.
    access.userInGroup = access.sessionInGroup;
    if (const passwd *user = ::getpwuid(::geteuid())) {
        int listed = 64;
        QVector<gid_t> userGroups(listed);
        if (::getgrouplist(user->pw_name, user->pw_gid, userGroups.data(), &listed) < 0) {
            userGroups.resize(listed);
            ::getgrouplist(user->pw_name, user->pw_gid, userGroups.data(), &listed);
        }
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
    const QString fileName = QStringLiteral("/LCK..") + deviceName.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const QString &directory : directories) {
        const QFileInfo info(directory);
        if (info.isReadable() && (QFile::exists(directory + fileName) || info.isWritable()))
            return directory + fileName;
    }
    return QString();
}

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
    if (!isNumber || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Another machine's process cannot be asked after.
    const QByteArray host = lines.value(2).trimmed();
    if (!host.isEmpty() && QString::fromUtf8(host) != QSysInfo::machineHostName())
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#else
    Q_UNUSED(lockFile);
    return false;
#endif
}

} // namespace OpenFailure
