// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef OUTPUTDRAIN_H
#define OUTPUTDRAIN_H

#include "porthandle.h"

#include <QObject>

#include <memory>

class QSerialPort;

// Sees the bytes written to an open port out of the device while the event loop runs: the port's
// own buffer first, then the driver's queue and the transmitter, which a thread waits for on a
// handle of its own. The drain never closes the port, and nothing ever waits for its thread: a
// thread that a stalled device holds up ends by itself once the device lets it go.
class OutputDrain : public QObject
{
    Q_OBJECT

public:
    // The port must stay open until the drain is deleted.
    explicit OutputDrain(QSerialPort &port, QObject *parent = nullptr);
    // Lets the thread go on alone, if it still waits.
    ~OutputDrain() override;

    // What the driver held for the device when the thread last asked; 0 before it first asked.
    qint64 heldByDevice() const;

signals:
    // Once: everything written has left the device.
    void sent();
    // Once: the device could no longer tell what it holds, or failed to send it.
    void failed();

private:
    struct DeviceWait;

    void onBytesWritten();
    static void waitForDevice(PortHandle handle, const std::shared_ptr<DeviceWait> &wait);

    QSerialPort &m_port;
    std::shared_ptr<DeviceWait> m_deviceWait;
};

#endif // OUTPUTDRAIN_H
