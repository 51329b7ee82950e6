// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef NETWORKOFITSOWN_H
#define NETWORKOFITSOWN_H

#if defined(__linux__)
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Returns whether the loopback interface of the process's network namespace is up, bringing it up
// as a new namespace's starts down; on error it stays as it was.
inline bool bringLoopbackUp()
{
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = control >= 0 && ::ioctl(control, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ::ioctl(control, SIOCSIFFLAGS, &request) == 0;
    if (control >= 0)
        ::close(control);
    return up;
}

// Returns whether the whole text was written to the file.
inline bool writeWhole(const char *path, const QByteArray &text)
{
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Returns why the process could not have a network of its own (and the other namespaces named by
// more, such as CLONE_NEWNS), empty once it has, its loopback interface up: root makes one
// outright, anyone else in a user namespace of their own, mapped to their own uid. Only a process
// of one thread may make a user namespace: call it before Qt starts a thread.
inline QString enterNetworkOfItsOwn(int more = 0)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNET | more | (uid == 0 ? 0 : CLONE_NEWUSER)) != 0)
        return QStringLiteral("This machine gives the test no network namespace of its own: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (uid != 0
        && (!writeWhole("/proc/self/setgroups", "deny")
            || !writeWhole("/proc/self/uid_map", QByteArray::number(uid).prepend("0 ") + " 1")
            || !writeWhole("/proc/self/gid_map", QByteArray::number(gid).prepend("0 ") + " 1")))
        return QStringLiteral("The user namespace could not be mapped");
    return bringLoopbackUp() ? QString() : QStringLiteral("The namespace's loopback interface could not be brought up");
}
#endif

#endif // NETWORKOFITSOWN_H
