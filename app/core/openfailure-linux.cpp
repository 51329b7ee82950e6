// SPDX-License-Identifier: GPL-3.0-or-later

#include "openfailure.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <limits>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OpenFailure {

namespace {

// Tells apart, on Linux, the conditions behind a serial port's permission error by asking the file
// system, the user and group databases and the process table. causeOfPermissionError tries the
// file mode first, then the lock file, and settles on a busy device when neither explains the
// error. The functions keep no state between calls and never open the device itself.
bool isTooLongForTheSystem(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) != 0 && errno == ENAMETOOLONG;
}

} // namespace

Cause causeOfPermissionError(const QString &portName)
{
    Cause cause;
    if (deniedByFileMode(portName)) {
        cause.kind = Kind::AccessDenied;
        cause.access = deviceAccess(systemLocation(portName));
    } else if (const QString lock = lockFilePath(portName); !lock.isEmpty() && isStaleLock(lock)) {
        cause.kind = Kind::StaleLock;
        cause.lockFile = lock;
    } else {
        cause.kind = Kind::Busy;
    }
    return cause;
}

bool tooLongForTheSystem(const QString &portName)
{
    // The lock file's name is five characters longer than the device's, so it can be too long
    // alone: 252 letters below /dev fit the usual limit of 255, but the 257 of the lock file do
    // not.
    for (const QString &path : {systemLocation(portName), lockFilePath(portName)}) {
        if (!path.isEmpty() && isTooLongForTheSystem(path))
            return true;
    }
    return false;
}

bool deniedByFileMode(const QString &portName)
{
    // Asked of the file system alone: opening a serial device to find out would raise its lines.
    return ::access(QFile::encodeName(systemLocation(portName)).constData(), R_OK | W_OK) != 0 && errno == EACCES;
}

DeviceAccess deviceAccess(const QString &path)
{
    DeviceAccess access;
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
        // Cuts the list to the groups filled in. The unused entries are zero, which is root's
        // group id: with 3 groups found, the other 61 would make any user a member of a device's
        // group root.
        userGroups.resize(listed);
        access.userInGroup = access.userInGroup || userGroups.contains(status.st_gid);
    }
    return access;
}

bool isStaleLock(const QString &lockFile)
{
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A lock file is a few short lines; anything longer is none of ours to judge.
    const QList<QByteArray> lines = file.read(4096).split('\n');
    bool isNumber = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&isNumber);
    // kill takes 0 and negative ids for groups of processes, and a number beyond pid_t would
    // change in the cast, so neither may reach the call below.
    if (!isNumber || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Another machine's process cannot be asked after.
    const QByteArray host = lines.value(2).trimmed();
    if (!host.isEmpty() && QString::fromUtf8(host) != QSysInfo::machineHostName())
        return false;
    // Signal 0 sends nothing and only tests for the process. A failure with EPERM means that it
    // runs under another user, so ESRCH alone makes the lock stale.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace OpenFailure
