// SPDX-License-Identifier: GPL-3.0-or-later

#include "devicequeue.h"

#include <QSerialPort>

#include <qt_windows.h>

namespace DeviceQueue {

std::optional<qint64> queued(PortHandle handle)
{
    COMSTAT status = {};
    if (!::ClearCommError(handle, nullptr, &status))
        return std::nullopt;
    return qint64(status.cbOutQue);
}

PortHandle duplicate(PortHandle handle)
{
    HANDLE copy = nullptr;
    const HANDLE process = ::GetCurrentProcess();
    return ::DuplicateHandle(process, handle, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) ? copy : nullptr;
}

bool isValid(PortHandle handle)
{
    return handle != nullptr;
}

void release(PortHandle handle)
{
    ::CloseHandle(handle);
}

bool waitForTransmitter(PortHandle handle)
{
    // Windows has no such wait that keeps within a bound: FlushFileBuffers waits for as long as
    // the device holds the line.
    Q_UNUSED(handle);
    return true;
}

qsizetype writeBatchBytes()
{
    // One frame: the library hands the driver every write as one request without asking for room,
    // the driver may take part of it, and a close that runs out of time cancels the rest, so no
    // more than one frame is ever begun.
    return 1;
}

qint64 begunWrite(const QSerialPort &port)
{
    // The library hands the driver all it holds in one overlapped write, which the driver may
    // have taken in part; the close's cancel drops the rest.
    return port.bytesToWrite();
}

} // namespace DeviceQueue
