// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOOPBACKUP_H
#define LOOPBACKUP_H

#if defined(__linux__)
#include <cstring>

#include <net/if.h>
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
#endif

#endif // LOOPBACKUP_H
