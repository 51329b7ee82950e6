// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DEVICEFAULTS_H
#define DEVICEFAULTS_H

#include <QString>

// Test equipment, never shipped: makes one pseudo-terminal behave as a serial device can and a
// pseudo-terminal never does. Linked into a test program, it takes the place of the C library's
// ioctl() and tcdrain() for the whole program, and passes every call about any other device on
// unchanged. Being part of the program rather than preloaded, it needs no place in the sanitizers'
// preload order.
namespace DeviceFaults {

struct Faults
{
    // What the driver says it still holds for the device (TIOCOUTQ), as long as the device is there.
    int heldBytes = 0;
    // Asking what the driver holds fails with EIO, as on a device that broke, though it has not hung up.
    bool queueQueryFails = false;
    // How long the transmitter takes to send its last bytes: tcdrain() returns only then, or
    // once the fault has ended.
    int transmitterMs = 0;

    // A transmitter that never finishes by itself.
    static Faults stuckTransmitter();
};

// From now on the device at the path behaves so, until the next call; no faults ends it.
void set(const QString &devicePath, const Faults &faults);
void clear();

// Whether a tcdrain() on the device is still waiting for the transmitter.
bool isTransmitterBusy();
// How often a thread other than the one that set the faults, as a drain's own, has asked what
// the driver holds for the device since then.
int queueQueriesFromOtherThreads();

} // namespace DeviceFaults

#endif // DEVICEFAULTS_H
