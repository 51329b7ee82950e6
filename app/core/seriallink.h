// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SERIALLINK_H
#define SERIALLINK_H

#include "portlink.h"
#include "portsettings.h"

#include <QByteArrayList>
#include <QSerialPort>
#include <QTimer>

class DeviceWatch;
class OutputDrain;

// The link to a serial device: its open at the settings given, the frames written to it a few
// whole ones at a time, the bytes it receives, its close, which sees the queued frames out of the
// port, the driver and the transmitter while the event loop runs, within a time limit the line's
// rate gives, and the device that goes away meanwhile.
class SerialLink : public PortLink
{
    Q_OBJECT

public:
    enum class State {
        Closed,
        Open,
        // Frames queued before the close still go out; nothing new is taken.
        Closing,
    };
    Q_ENUM(State)

    explicit SerialLink(QObject *parent = nullptr);
    // Whatever is still queued goes out before the port closes, within the close's time limit; no
    // event loop runs for it any more, and nothing is told.
    ~SerialLink() override;

    State state() const { return m_state; }

    // Returns whether the link has opened the device read-write at the settings; tells
    // openFailed() when it cannot (NoSuchDevice, AccessDenied for any permission error, or Other),
    // and wentAway() when the device hangs up before it is ready.
    bool open(const QString &name, const PortSettings &settings);
    // At once, for an open port. While the port closes, the queued frames keep the rate they were
    // queued for.
    void setBaudRate(qint32 rate);
    // Drops what the device sent that the port and its driver still hold, at once, for an open
    // port; nothing of it is told.
    void discardInput();

    void writeFrame(const QByteArray &frame) override;
    // Closes the port once the frames queued so far have gone out, or once the line would have
    // carried them twice over and a second more, whichever comes first.
    void close() override;
    bool isClosed() const override { return m_state == State::Closed; }

private:
    // A fresh port object for every open.
    void renewPort();
    void writeNextFrames();
    // Starts the drain once a closing port has been handed its last frames.
    void drainOnceAllHandedOver();
    // The bytes still to go out: the frames not yet handed over, the port's buffer, and what the
    // driver holds.
    qint64 queuedBytes(qint64 heldByDriver) const;
    // Queued frames not yet written to the driver: the port drops them as it closes.
    int framesNotWritten() const;
    // How many frames, counted back from the last one written, the last so many bytes belong to.
    int framesInLastBytes(qint64 bytes) const;
    void onPortError(QSerialPort::SerialPortError error);
    void checkDevice();

    // The ways the port closes, each told last, once the link is closed.
    // Everything queued has left the device: closed() with none left.
    void closeSent();
    // The device has gone: what it sent before is handed over, then wentAway().
    void closeBroken();
    // The close ran out of time: closed() with the frames it drops. A write the port has begun is
    // first let finish, within a time of its own.
    void closeAtTimeLimit();
    // For the destructor: blocks until the queued bytes are out or the close's time is up; emits
    // nothing.
    void closeBlocking();
    // Closes the port at once, dropping what it has not written, and ends the drain and the
    // device watch; emits nothing.
    void closePort();
    // Forgets the closed port's frames.
    void becomeClosed();
    // The close is over: the port closed, its frames forgotten, and closed() told.
    void endClose(int framesNotSent);

    QSerialPort *m_port = nullptr;
    DeviceWatch *m_watch = nullptr;
    OutputDrain *m_drain = nullptr;
    State m_state = State::Closed;
    // Frames not yet handed to the port. The port gets a few whole frames at a time, and only once
    // it has written out the last few, so that every write fits in the driver's buffer at once:
    // a close that runs out of time then leaves no frame half written.
    QByteArrayList m_unsent;
    int m_framesInPort = 0;
    // The sizes of the frames last written, newest last, as many as a driver can hold: the frames
    // a broken device's driver still held are counted from them.
    QList<qsizetype> m_lastWrittenSizes;
    qint64 m_lastWrittenBytes = 0;
    bool m_deviceCheckQueued = false;
    // The close's time limit.
    QTimer m_closeTimer;
    // Past the time limit, while a write the port has begun is let finish.
    bool m_finishingWrite = false;
};

#endif // SERIALLINK_H
