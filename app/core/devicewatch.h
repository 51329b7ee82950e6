// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DEVICEWATCH_H
#define DEVICEWATCH_H

#include "porthandle.h"

#include <QObject>

class QSocketNotifier;

// Tells once when the device behind an open port goes away: a USB adapter pulled out, a TNC
// switched off, a pseudo-terminal's other side closed. The serial library cannot be relied on
// for this: some versions report a read error without end, others nothing at all while they
// spin on the dead handle.
class DeviceWatch : public QObject
{
    Q_OBJECT

public:
    explicit DeviceWatch(QObject *parent = nullptr);
    ~DeviceWatch() override;

    // Watches the device open under the handle until stop(); the handle stays the caller's.
    void start(PortHandle handle);
    void stop();

    // Whether the device under the handle has hung up, without waiting or reading.
    static bool hasHungUp(PortHandle handle);
    // Whether the error the port last reported means that its device went away.
    static bool hasGoneAway(QSerialPort &port);
    // Hands over, without waiting, what the port still holds from a device that went away.
    static void readWhatIsLeft(QSerialPort &port);

signals:
    void vanished();

private:
    void onActivated();

    int m_descriptor = -1;
    QSocketNotifier *m_notifier = nullptr;
};

#endif // DEVICEWATCH_H
