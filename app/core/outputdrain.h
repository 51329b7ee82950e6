// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef OUTPUTDRAIN_H
#define OUTPUTDRAIN_H

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>

class QEventLoopLocker;
class QSerialPort;
class QThread;

// Whether bytes written to the port are still on their way: in the port's buffer or in the driver's.
bool hasQueuedOutput(QSerialPort &port);

// When a close of the port must be over: the time the line needs to carry what is queued on it,
// and alsoQueued bytes more, twice over, and a second to spare.
QDeadlineTimer drainDeadline(QSerialPort &port, qint64 alsoQueued = 0);

// How long a close that has run out of time still waits for a write the port has begun (see
// DeviceQueue::begunWrite()): the time the line needs for it, twice over, and a second to spare.
int begunWriteAllowanceMs(const QSerialPort &port);

// Writes out everything queued on an open port and waits, for a bounded time,
// until the device has sent it at the port's rate.
void drainOutput(QSerialPort &port);

// The same without blocking, then the port is closed: the event loop runs meanwhile, and the
// application does not quit on its own until the port is closed, even when its last window has.
class OutputDrain : public QObject
{
    Q_OBJECT

public:
    // The port must be open; the drain ends by the deadline at the latest (see drainDeadline()).
    OutputDrain(QSerialPort &port, const QDeadlineTimer &deadline, QObject *parent = nullptr);
    ~OutputDrain() override;

signals:
    // Once, when the port is closed: by the drain, or by anyone else meanwhile.
    void portClosed();

private:
    void onBytesWritten();
    void onDeadline();
    void closePort();
    void stop();

    QSerialPort &m_port;
    const QDeadlineTimer m_deadline;
    QTimer m_deadlineTimer;
    std::unique_ptr<QEventLoopLocker> m_keepRunning;
    // Waits on its own copy of the handle for the driver to send what it holds.
    QThread *m_deviceDrain = nullptr;
    std::atomic_bool m_abandoned{false};
    // Past the deadline, while a write the port has begun is let finish.
    bool m_finishingWrite = false;
};

#endif // OUTPUTDRAIN_H
