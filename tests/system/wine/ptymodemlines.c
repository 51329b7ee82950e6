// SPDX-License-Identifier: GPL-3.0-or-later

// Test equipment, never shipped: lets Wine use a pseudo-terminal as a COM port. Wine asks a serial
// port for its modem lines (TIOCMGET) while it waits for the port's events, and a pseudo-terminal
// has none, so Wine ends the wait and the program's port fails. Loaded with LD_PRELOAD, this
// answers for a pseudo-terminal as a real port with a device attached would: carrier, DSR and CTS on.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

// The major device numbers of Unix 98 pseudo-terminal slaves.
enum { FirstPtyMajor = 136, LastPtyMajor = 143 };

static int isPseudoTerminal(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && major(status.st_rdev) >= FirstPtyMajor
            && major(status.st_rdev) <= LastPtyMajor;
}

int ioctl(int fd, unsigned long request, ...)
{
    static int (*realIoctl)(int, unsigned long, ...);
    if (!realIoctl)
        realIoctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");

    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);

    const int result = realIoctl(fd, request, argument);
    if (result == 0 || request != TIOCMGET)
        return result;
    const int savedErrno = errno;
    if (!isPseudoTerminal(fd)) {
        errno = savedErrno;
        return result;
    }
    *(int *)argument = TIOCM_CAR | TIOCM_DSR | TIOCM_CTS;
    return 0;
}
