// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DEVICEQUEUE_H
#define DEVICEQUEUE_H

#include "porthandle.h"

#include <QtGlobal>

class QSerialPort;

// What the operating system holds for a serial device, each platform in a file of its own.
namespace DeviceQueue {

// Bytes the driver holds for the device but has not sent yet.
qint64 queued(PortHandle handle);

// A handle of the caller's own on the same device, which stays valid when the port closes
// meanwhile; invalid when the system refuses one.
PortHandle duplicate(PortHandle handle);
bool isValid(PortHandle handle);
void release(PortHandle handle);

// Waits, where the system can within a bound, for the transmitter to send its last few bytes.
void waitForTransmitter(PortHandle handle);

// Bytes of a write that the port has begun and that may have gone out in part, so that a close
// cutting it now would leave part of a frame on the line.
qint64 begunWrite(const QSerialPort &port);

} // namespace DeviceQueue

#endif // DEVICEQUEUE_H
