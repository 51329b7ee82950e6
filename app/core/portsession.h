// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTSESSION_H
#define PORTSESSION_H

#include "portaddress.h"
#include "porthandle.h"
#include "portsettings.h"
#include "tcplink.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

#include <memory>
#include <optional>

class DeviceWatch;
class OutputDrain;
class QEventLoopLocker;

// The life of the tester's one port, a serial device or a TNC program on the network (see
// PortAddress): opening it, the frames written to it, the bytes it receives, and its close, which
// lets queued frames go out first. The port is in exactly one state at a time, and only a device
// or TNC that really went away ends it early.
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

    explicit PortSession(QObject *parent = nullptr);
    // Whatever is still queued goes out before the port closes: no event loop runs for it any more.
    ~PortSession() override;

    State state() const { return m_state; }
    // The device the port has open, or was last asked to open.
    QString portName() const;
    // The settings the next open gets unless it is given others; a rate chosen while the port
    // closes shows here once it is closed.
    PortSettings settings() const { return m_settings; }
    // The handle of the open device, for tests that look at its line; invalid when closed.
    PortHandle handle() const;

    // Opens the device read-write; tells openFailed() when it cannot. Returns whether it is open.
    // A TNC on the network is Open while the session connects to it, so that the window goes on
    // answering: frames written meanwhile go out once it is connected, a close gives the connect
    // up, and a connect that fails is told by openFailed() before the state turns Closed.
    bool open(const QString &name, const PortSettings &settings);
    // Closes the port once the frames queued so far have gone out, or once the line would have
    // carried them twice over and a second more, whichever comes first. A TNC on the network is
    // closed once it has read them and the end, or after TcpLink's bound.
    void close();
    // Applied to an open port at once; while it closes, the queued frames keep the rate they
    // were queued for and the new one is taken once it is closed.
    void setBaudRate(qint32 rate);
    // Queues one frame; an open port sends it after those queued before it. A closing or closed
    // port takes nothing.
    void writeFrame(const QByteArray &frame);
    // Everything received since the last call.
    QByteArray readAll();

signals:
    void stateChanged(PortSession::State state);
    // Bytes have arrived; readAll() gives them.
    void readyRead();
    void openFailed(const QString &reason, const QString &help);
    // Once for each device that goes away while the port is open or closing, after every byte it
    // sent before is handed over and before the state turns Closed.
    void broke(const QString &reason);
    // A close ran out of time, or gave up a connect: so many queued frames were never written
    // whole. Of those for a serial device, none went out in part.
    void framesNotSent(int count);

private:
    void setState(State state);
    void writeNextFrames();
    qint64 unsentBytes() const;
    void onPortError(QSerialPort::SerialPortError error);
    void checkDevice();
    void onDeviceVanished();
    void breakOff(const QString &reason);
    void onCloseTimeUp();
    void onDrainClosed();
    void closeNow();
    void finishClose(int notSent);
    void drainNow();
    bool openNetwork(const PortAddress::Address &address);
    void onConnectFailed(TcpLink::Failure failure, const QString &systemText);
    QString openFailureHelp() const;
    static QString vanishedReason();

    // As given: the port shortens names in /dev to the device's own.
    QString m_portName;
    QSerialPort *m_port = nullptr;
    TcpLink *m_link = nullptr;
    // Whether the name is one of a TNC on the network, and its port.
    bool m_onNetwork = false;
    quint16 m_networkPort = 0;
    DeviceWatch *m_watch = nullptr;
    OutputDrain *m_drain = nullptr;
    State m_state = State::Closed;
    PortSettings m_settings = testerPortSettings;
    // Set by a rate change while the port closes.
    std::optional<qint32> m_heldRate;
    // Frames not yet handed to the port. The port gets a few whole frames at a time, and only once
    // it has written out the last few, so that every write fits in the driver's buffer at once:
    // a close that runs out of time then leaves no frame half written.
    QByteArrayList m_unsent;
    int m_framesInPort = 0;
    // Frames a close found neither sent nor still to be sent.
    int m_framesCutOff = 0;
    bool m_deviceCheckQueued = false;
    // While the queued frames go out: the close's time limit, and the application kept running.
    QDeadlineTimer m_closeDeadline;
    QTimer m_closeTimer;
    std::unique_ptr<QEventLoopLocker> m_keepRunning;
};

#endif // PORTSESSION_H
