// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTSESSION_H
#define PORTSESSION_H

#include "openfailure.h"
#include "portaddress.h"
#include "portsettings.h"
#include "receiver.h"
#include "tcplink.h"

#include <QByteArrayList>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

#include <memory>

class DeviceWatch;
class OutputDrain;
class QEventLoopLocker;

// The life of the tester's one port, a serial device or a TNC program on the network (see
// PortAddress): opening it, the frames written to it, the bytes it receives, which its receiver
// keeps until a burst is due for a report, and its close, which lets queued frames go out first.
// The port is in exactly one state at a time, and only a device or TNC that really went away ends
// it early. It tells what happened; the window puts it into words.
class PortSession : public QObject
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

    // Why the port stopped working.
    enum class BreakCause {
        DeviceGone,
        // The TNC program on the network closed or reset the connection.
        TncGone,
    };
    Q_ENUM(BreakCause)

    // Why a close left queued frames behind.
    enum class NotSentCause {
        // The device or TNC program did not take them within the close's time limit.
        TimeLimit,
        // The close gave up a connect to a TNC on the network that had not come up yet.
        NeverConnected,
    };
    Q_ENUM(NotSentCause)

    explicit PortSession(QObject *parent = nullptr);
    // Whatever is still queued goes out before the port closes, within the close's time limit; no
    // event loop runs for it any more, and nothing is told.
    ~PortSession() override;

    State state() const { return m_state; }
    // The device the port has open, or was last asked to open.
    QString portName() const;
    // What the port has received, kept until a burst is due; dropped when the port has closed.
    Receiver &receiver() { return *m_receiver; }

    // Opens the device read-write at the rate last set; tells openFailed() when it cannot, and
    // refuses a name no device can have before the serial port library sees it. Returns whether
    // the port is open. A TNC on the network is Open while the session connects to it, so that the
    // window goes on answering: frames written meanwhile go out once it is connected, a close
    // gives the connect up, and a connect that fails is told by openFailed() before the state
    // turns Closed.
    bool open(const QString &name);
    // Closes the port once the frames queued so far have gone out, or once the line would have
    // carried them twice over and a second more, whichever comes first. A TNC on the network is
    // closed once it has read them and the end, or after TcpLink's time limit.
    void close();
    // The rate of every later open, and of an open port at once. While the port closes, the
    // queued frames keep the rate they were queued for.
    void setBaudRate(qint32 rate);
    // Queues one frame; an open port sends it after those queued before it. A closing or closed
    // port takes nothing.
    void writeFrame(const QByteArray &frame);

signals:
    void stateChanged(PortSession::State state);
    void openFailed(const OpenFailure::Cause &cause);
    // Once for each device or TNC that goes away while the port is open or closing: after the
    // receiver has reported the burst that came before, and before the state turns Closed. So
    // many queued frames did not go out: those the port had not written yet and, while it closed,
    // those the driver still held; of a TNC, those not handed whole to the system.
    void broke(PortSession::BreakCause cause, int framesNotSent);
    // A close ran out of time, or gave up a connect: so many queued frames were never written
    // whole. Of those for a serial device, none went out in part.
    void framesNotSent(int count, PortSession::NotSentCause cause);

private:
    // A fresh port object for every open.
    void renewPort();
    void setState(State state);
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

    // The ways the port closes. The first three end in stateChanged(Closed), after what each tells.
    // Everything queued has left the device: tells nothing more.
    void closeSent();
    // The device has gone: the receiver reports what it sent before, then broke() is emitted.
    void closeBroken();
    // The close ran out of time: emits framesNotSent() for the frames it drops, if any. A write
    // the port has begun is first let finish, within a time of its own.
    void closeAtTimeLimit();
    // For the destructor: blocks until the queued bytes are out or the close's time is up; emits
    // nothing.
    void closeBlocking();
    // Closes the port at once, dropping what it has not written, and ends the drain and the
    // device watch; emits nothing.
    void closePort();
    // Forgets the closed port's frames; emits stateChanged(Closed).
    void becomeClosed();

    bool openNetwork(const PortAddress::Address &address);
    void onConnectFailed(TcpLink::Failure failure, const QString &systemText);
    void onTncGone(int framesNotSent);

    // The name the user gave: the port's own portName() drops a leading /dev/.
    QString m_portName;
    QSerialPort *m_port = nullptr;
    TcpLink *m_link = nullptr;
    // Whether the name is one of a TNC on the network, and its TCP port.
    bool m_onNetwork = false;
    quint16 m_networkPort = 0;
    DeviceWatch *m_watch = nullptr;
    OutputDrain *m_drain = nullptr;
    Receiver *m_receiver = nullptr;
    State m_state = State::Closed;
    PortSettings m_settings = testerPortSettings;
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
    // While the queued frames go out: the close's time limit, and the application kept running.
    QTimer m_closeTimer;
    // Past the time limit, while a write the port has begun is let finish.
    bool m_finishingWrite = false;
    std::unique_ptr<QEventLoopLocker> m_keepRunning;
};

#endif // PORTSESSION_H
