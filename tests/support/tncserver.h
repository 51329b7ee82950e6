// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TNCSERVER_H
#define TNCSERVER_H

#include "loopbacksocket.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

// A TNC program that takes KISS over TCP, listening on 127.0.0.1 at a port the system picks; the
// test is its end of the one connection it takes.
class TncServer
{
public:
    // More test frames than the system's buffers on both ends of a connection hold on loopback,
    // which grow to a few megabytes, while the server reads nothing.
    static constexpr int OverflowingFrames = 400000;

    TncServer();
    TncServer(const TncServer &) = delete;
    TncServer &operator=(const TncServer &) = delete;
    ~TncServer();

    bool isListening() const { return m_server.isValid(); }
    quint16 port() const { return m_server.port(); }
    // As the port box takes it.
    QString name() const;

    // Waits for the tester's connection, running the event loop meanwhile.
    bool waitForClient(int timeoutMs = 5000);
    bool hasClient() const { return m_hadClient; }

    // What the tester has sent so far, waiting, with the event loop running, until count bytes
    // have come or timeoutMs has passed.
    QByteArray receive(qsizetype count, int timeoutMs = 5000);
    // Whether the tester has ended the connection, and how many bytes had come before the end.
    bool sawEnd() const { return m_sawEnd; }
    qsizetype receivedBeforeEnd() const { return m_receivedBeforeEnd; }

    // Leaves what comes in the system's buffers, as a TNC program that has stopped reading: once
    // they are full, the tester's writes wait. Reading on takes it all in.
    void stopReading();
    // What the tester has sent that the server has not read yet: in Qt's buffer, and in the
    // system's.
    qsizetype unreadBytes() const;
    // Reads on until the tester ends the connection, or timeoutMs has passed.
    QByteArray readToEnd(int timeoutMs);

    bool send(const QByteArray &bytes);
    // The TNC program closes its end; with unread bytes, the system resets the connection instead.
    void closeConnection();

private:
    void onConnection();
    void readWhatCame();
    // Runs the event loop until the condition holds or timeoutMs has passed.
    bool waitFor(const std::function<bool()> &condition, int timeoutMs);

    LoopbackSocket m_server;
    LoopbackSocket m_client;
    std::unique_ptr<QSocketNotifier> m_serverNotifier;
    std::unique_ptr<QSocketNotifier> m_clientNotifier;
    // Told whenever a connection or bytes came, while waitFor() waits.
    std::function<void()> m_changed;
    QByteArray m_received;
    bool m_hadClient = false;
    bool m_reading = true;
    bool m_sawEnd = false;
    qsizetype m_receivedBeforeEnd = -1;
};

// A port of 127.0.0.1 that refuses connections: a socket bound to it and not listening, which
// holds it so that no other process listens there meanwhile.
class RefusingPort
{
public:
    RefusingPort();
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;

    bool isValid() const { return m_socket.isValid(); }
    quint16 port() const { return m_socket.port(); }
    QString name() const;

private:
    LoopbackSocket m_socket;
};

// A server on a loopback address (127.0.0.1 if none is given) that answers no request to connect:
// its queue of connections not yet taken is full, so the system drops each request, and the
// client tries again until it gives up. Only Linux drops them; elsewhere, or where the machine has
// no such address, it is not valid.
class SilentServer
{
public:
    explicit SilentServer(const QString &address = QStringLiteral("127.0.0.1"));
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    bool isValid() const { return m_valid; }
    quint16 port() const { return m_server.port(); }
    QString name() const;

private:
    QString m_address;
    LoopbackSocket m_server;
    // The one connection the queue has room for.
    LoopbackSocket m_filler;
    bool m_valid = false;
};

#endif // TNCSERVER_H
