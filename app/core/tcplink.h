// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TCPLINK_H
#define TCPLINK_H

#include "portlink.h"
#include "systemsocket.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class ConnectRace;
class HostLookup;
class QSocketNotifier;

// A connection to a TNC program that takes KISS over TCP, on the system's own sockets. It looks
// the name up on a thread that nobody waits for, races the connects to its addresses without
// blocking (ConnectRace), all within one bound, writes whole frames in the order given, and closes only once the frames
// queued before the close have gone out and the TNC has seen the end, or once the close's bound
// is up. When the TNC goes away, whatever it sent before is handed over first.
class TcpLink : public PortLink
{
    Q_OBJECT

public:
    enum class State {
        Closed,
        // Frames given meanwhile wait for the connection.
        Connecting,
        Connected,
        // Frames queued before the close still go out; nothing new is taken.
        Closing,
    };
    Q_ENUM(State)

    // About as long as a user waits for a button's answer before trying again.
    static constexpr int DefaultBoundMs = 5000;

    explicit TcpLink(QObject *parent = nullptr);
    // Whatever is still queued goes out, within the close's bound, before the connection is shut:
    // no event loop runs for it any more. A lookup still running is left to itself.
    ~TcpLink() override;

    // How long a connect and a close may take; shorter for tests.
    void setBoundMs(int ms) { m_boundMs = ms; }

    // Asked once a name's addresses are found, before any connect: returns nothing to go on, or
    // the kind of failure that ends the open, told by openFailed() with no address connected to.
    using AddressCheck = std::function<std::optional<OpenFailure::Kind>(const QByteArrayList &addresses)>;
    // The check of every later connect; none: each connects.
    void setAddressCheck(AddressCheck check) { m_addressCheck = std::move(check); }

    State state() const { return m_state; }

    // Starts to connect; connected() or openFailed() tells how it went: ConnectionRefused,
    // HostNotFound, LookupTimedOut (the name's lookup had no answer within the bound), NoAnswer
    // (no connection within the bound), NetworkUnreachable or Other. Only from Closed.
    void connectTo(const QString &host, quint16 port);
    void writeFrame(const QByteArray &frame) override;
    // From Connecting: given up at once. From Connected with nothing ever sent: closed at once.
    // Otherwise the queued frames go out, then the TNC is told the end, and the link closes once
    // it has closed its side too, or the bound is up (TncNeverClosed where all had gone out).
    void close() override;
    bool isClosed() const override { return m_state == State::Closed; }

signals:
    void connected();
    // Besides: wentAway() when the TNC closes or resets the connection, counting the frames not
    // handed whole to the system; closed() with NeverConnected for a close while connecting.

private:
    void onFound(const QByteArrayList &addresses);
    void onLookupFailed(const QString &systemText);
    void onConnectWon(SystemSocket::Handle socket);
    void onConnectLost(const SystemSocket::Failure &failure);
    void failConnect(OpenFailure::Kind failure, const QString &systemText);
    void onReadable();
    void onBoundUp();
    void writeNextFrames();
    void takeBatch();
    // Hands the system what it takes now of the batch, which is done with once all of it has gone;
    // false, with the system's failure, where it took nothing.
    bool sendOfBatch(SystemSocket::Failure *failure);
    int framesNotSent() const;
    void onTncGone();
    void closeBlocking();
    void finish(int framesNotSent, NotSentCause cause);
    void closeSocket();
    void reset();

    HostLookup *m_lookup = nullptr;
    SystemSocket::Handle m_socket = SystemSocket::Invalid;
    ConnectRace *m_race = nullptr;
    // Once connected; the write notifier is on only while the system has no room for the next
    // bytes.
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    State m_state = State::Closed;
    int m_boundMs = DefaultBoundMs;
    AddressCheck m_addressCheck;
    // The connect's bound, then the close's.
    QTimer m_bound;
    QDeadlineTimer m_closeDeadline;
    // Frames not yet handed to the system, and the batch of whole frames being handed over: a
    // close that runs out of time then knows which frames went out whole.
    QByteArrayList m_unsent;
    QByteArrayList m_batchFrames;
    QByteArray m_batch;
    qint64 m_handedOver = 0;
    // Set once the TNC has been told that no more comes: its close of its side is then the end
    // of the link's close, not a TNC that went away.
    bool m_sendingEnded = false;
    // Whether any byte was handed to the system: until then the TNC has nothing to read before
    // the end, and a close need not wait for it.
    bool m_sentAny = false;
};

#endif // TCPLINK_H
