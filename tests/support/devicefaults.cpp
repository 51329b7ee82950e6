// SPDX-License-Identifier: GPL-3.0-or-later

#include "devicefaults.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <thread>

#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

namespace {

// Read by whichever thread asks the device, a drain's own among them.
std::atomic<dev_t> faultyDevice{0};
std::atomic_int heldBytes{0};
std::atomic_bool queueQueryFails{false};
std::atomic_int transmitterMs{0};
std::atomic_int drainsWaiting{0};
std::atomic<std::thread::id> settingThread;
std::atomic_int otherThreadQueries{0};

// Compares device numbers rather than paths, so a descriptor matches however its path was spelled.
// A descriptor that fstat() refuses counts as not faulty, and its call goes on to the C library.
bool isFaulty(int fd)
{
    // Read once, so that the test for 0 and the comparison see the same device though set() may
    // run on another thread.
    const dev_t device = faultyDevice;
    struct stat status = {};
    return device != 0 && ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == device;
}

// RTLD_NEXT searches past this program's own definition; a plain lookup could find the replacement
// again and recurse without end.
template<typename Function>
Function *next(const char *name)
{
    return reinterpret_cast<Function *>(::dlsym(RTLD_NEXT, name));
}

} // namespace

namespace DeviceFaults {

Faults Faults::stuckTransmitter()
{
    Faults faults;
    faults.transmitterMs = 600000;
    return faults;
}

void set(const QString &devicePath, const Faults &faults)
{
    struct stat status = {};
    // A path that stat() refuses gives 0, which isFaulty() matches with no device, so every call
    // then passes through.
    faultyDevice = ::stat(devicePath.toLocal8Bit().constData(), &status) == 0 ? status.st_rdev : 0;
    heldBytes = faults.heldBytes;
    queueQueryFails = faults.queueQueryFails;
    transmitterMs = faults.transmitterMs;
    settingThread = std::this_thread::get_id();
    otherThreadQueries = 0;
}

void clear()
{
    set(QString(), Faults());
}

bool isTransmitterBusy()
{
    return drainsWaiting > 0;
}

int queueQueriesFromOtherThreads()
{
    return otherThreadQueries;
}

} // namespace DeviceFaults

extern "C" int ioctl(int fd, unsigned long request, ...) __THROW
{
    static const auto realIoctl = next<int(int, unsigned long, ...)>("ioctl");

    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);

    if (request != TIOCOUTQ || !isFaulty(fd))
        return realIoctl(fd, request, argument);
    // Counted before the failure below is chosen, so failed queries count too.
    if (std::this_thread::get_id() != settingThread.load())
        ++otherThreadQueries;
    if (queueQueryFails) {
        errno = EIO;
        return -1;
    }
    // A device that has gone fails the query, whatever it held.
    const int result = realIoctl(fd, request, argument);
    // Overwrites the count only after a real success; with heldBytes at 0 the driver's own number
    // stands.
    if (result == 0 && heldBytes > 0)
        *static_cast<int *>(argument) = heldBytes;
    return result;
}

extern "C" int tcdrain(int fd)
{
    static const auto realTcdrain = next<int(int)>("tcdrain");

    if (!isFaulty(fd))
        return realTcdrain(fd);
    // A count rather than a flag: with two drains waiting, the end of one still leaves the device
    // busy.
    ++drainsWaiting;
    // Shortened by the test as it ends the fault.
    const auto start = std::chrono::steady_clock::now();
    // The limit is loaded anew on each pass. A drain begun under 600000 ms ends within about 5 ms
    // once clear() sets it to 0.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(transmitterMs.load()))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int result = realTcdrain(fd);
    --drainsWaiting;
    return result;
}
