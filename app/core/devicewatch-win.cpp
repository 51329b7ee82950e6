// SPDX-License-Identifier: GPL-3.0-or-later

#include "devicewatch.h"

void DeviceWatch::start(PortHandle handle)
{
    // The library's own report of a removed device has to do: its ResourceError, which it gives
    // once the driver refuses the handle.
    Q_UNUSED(handle);
}

void DeviceWatch::stop() { }

bool DeviceWatch::hasHungUp(PortHandle handle)
{
    // Windows tells a removed device by failing the port's own requests: the library reports it.
    Q_UNUSED(handle);
    return false;
}

bool DeviceWatch::hasGoneAway(QSerialPort &port)
{
    // There is no hang-up to ask about: the library reports a removed device as a resource error,
    // and a full output buffer only keeps its overlapped writes waiting.
    return port.error() == QSerialPort::ResourceError;
}

void DeviceWatch::readWhatIsLeft(QSerialPort &port)
{
    // The library's own reads have handed over what came, and waiting on a port that Windows
    // failed while a write was pending crashes the library's notifier (Qt 6.4).
    Q_UNUSED(port);
}
