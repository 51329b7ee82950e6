// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DEVICEQUEUE_H
#define DEVICEQUEUE_H

#include "porthandle.h"

#include <QtGlobal>

#include <optional>

class QSerialPort;

// What the operating system holds for a serial device, each platform in a file of its own.
namespace DeviceQueue {

// Bytes the driver holds for the device but has not sent yet; nothing when the driver cannot
// tell, as for a device that broke.
std::optional<qint64> queued(PortHandle handle);

// A handle of the caller's own on the same device, which stays valid when the port closes
// meanwhile; invalid when the system refuses one.
PortHandle duplicate(PortHandle handle);
bool isValid(PortHandle handle);
void release(PortHandle handle);

// Waits, where the system can, for the transmitter to send its last few bytes; false when the
// device failed meanwhile. A stalled device may keep this waiting for long: only a thread that
// nobody waits for calls it.
bool waitForTransmitter(PortHandle handle);

// What the port is handed at once: no more than the driver takes whole, so that a close that runs
// out of time leaves no frame half written.
qsizetype writeBatchBytes();

// Bytes of a write that the port has begun and that may have gone out in part, so that a close
// cutting it now would leave part of a frame on the line.
qint64 begunWrite(const QSerialPort &port);

} // namespace DeviceQueue

#endif // DEVICEQUEUE_H
