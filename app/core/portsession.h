// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTSESSION_H
#define PORTSESSION_H

#include "openfailure.h"
#include "portaddress.h"
#include "portlink.h"
#include "portsettings.h"
#include "receiver.h"
#include "tcplink.h"

#include <QObject>

#include <memory>

class QEventLoopLocker;
class SerialLink;

// The life of the tester's one port, a serial device or a TNC program on the network (see
// PortAddress): its state, the receiver that keeps what the port receives until a burst is due
// for a report, and which link the port has, SerialLink or TcpLink, which do the rest. The port
// is in exactly one state at a time, and only a device or TNC that really went away ends it early.
// It tells what happened; the window puts it into words.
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

    using NotSentCause = PortLink::NotSentCause;

    explicit PortSession(QObject *parent = nullptr);
    // Whatever is still queued goes out before the port closes, within the close's time limit; no
    // event loop runs for it any more, and nothing is told.
    ~PortSession() override;

    State state() const { return m_state; }
    // The device the port has open, or was last asked to open.
    QString portName() const;
    // Whether the port that is open, or was opened last, is a serial device rather than a TNC
    // program on the network; it stays so while the port closes and once it has closed. A name
    // refused before any link saw it changes nothing.
    bool isSerial() const;
    // Returns the AGW port, only guessed, that the TNC program's port of this open may be (another
    // user's Dire Wolf, its configuration unread), as the last port list found it; nothing for any
    // other port. Such an open is not refused: the window tells the guess when no KISS comes.
    const std::optional<KissServers::AgwPort> &guessedAgwPort() const { return m_guessedAgwPort; }
    // What the port has received, kept until a burst is due; dropped when the port has closed.
    // Whoever shows the reports starts its settle time again at each readyRead(), as the window
    // does.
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
    // While the line is held, what the port receives is the holder's alone: heldReceived() tells
    // it, and the receiver does not keep it.
    void setLineHeld(bool held);
    // Drops what the port has received and not yet handed over; does nothing unless a serial port
    // is open.
    void discardReceived();

signals:
    void stateChanged(PortSession::State state);
    // Bytes arrived, however few, and the receiver has them.
    void readyRead();
    // Bytes arrived while the line was held.
    void heldReceived(const QByteArray &bytes);
    void openFailed(const OpenFailure::Cause &cause);
    // Once for each device or TNC that goes away while the port is open or closing: after the
    // receiver has reported the burst that came before, and before the state turns Closed. So
    // many queued frames did not go out: those the port had not written yet and, while it closed,
    // those the driver still held; of a TNC, those not handed whole to the system.
    void broke(PortSession::BreakCause cause, int framesNotSent);
    // A close ran out of time, or gave up a connect: so many queued frames were never written
    // whole. Of those for a serial device, none went out in part.
    void framesNotSent(int count, PortSession::NotSentCause cause);
    // A close to a TNC program on the network ended with every frame handed over, but the TNC
    // program never closed its side within the time limit: it may not have read them.
    void tncNeverClosed();

private:
    void setState(State state);
    void onReceived(const QByteArray &bytes);
    bool openNetwork(const PortAddress::Address &address);
    // Returns AgwPort where the name's addresses reach this machine at a TNC program's AGW port,
    // kept for the failure's words; nothing where the link is to connect.
    std::optional<OpenFailure::Kind> refusalOf(const QByteArrayList &addresses);
    // Tells why the port did not open, with what the user can do about it found out: the ports
    // found for a name that names no device, what a permission error stands for, the TNC programs
    // listening for a refused connect.
    void tellOpenFailed(OpenFailure::Cause cause);
    void onLinkOpenFailed(OpenFailure::Kind kind, const QString &systemText, int framesNotSent);
    void onLinkGone(int framesNotSent);
    void onLinkClosed(int framesNotSent, NotSentCause cause);
    // Emits stateChanged(Closed).
    void becomeClosed();

    // The name the user gave: the port's own portName() drops a leading /dev/.
    QString m_portName;
    SerialLink *m_serial = nullptr;
    TcpLink *m_tcp = nullptr;
    // The one of the two that the port has now.
    PortLink *m_link = nullptr;
    // A network name's TCP port, and the AGW port its addresses were refused for.
    quint16 m_networkPort = 0;
    std::optional<KissServers::AgwPort> m_agwPort;
    std::optional<KissServers::AgwPort> m_guessedAgwPort;
    Receiver *m_receiver = nullptr;
    State m_state = State::Closed;
    bool m_lineHeld = false;
    PortSettings m_settings = testerPortSettings;
    // While the queued frames go out, the application is kept running.
    std::unique_ptr<QEventLoopLocker> m_keepRunning;
};

#endif // PORTSESSION_H
