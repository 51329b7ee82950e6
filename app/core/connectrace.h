// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef CONNECTRACE_H
#define CONNECTRACE_H

#include "systemsocket.h"

#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QTimer>

class ConnectWatch;

// Connects to one of a name's addresses as current clients do: the first is tried at once, and
// the next after a short delay while the earlier still wait, or at once when one fails. The first
// to connect wins and the others are closed, so that a silent first address does not use up the
// connect's time. The race has no bound of its own: whoever starts it gives it up.
class ConnectRace : public QObject
{
    Q_OBJECT

public:
    // Long enough for a near machine to answer first, short next to a user's wait.
    static constexpr int StaggerMs = 250;

    explicit ConnectRace(QObject *parent = nullptr);
    // Closes every attempt still running.
    ~ConnectRace() override;

    // Gives up a race still running and starts one over the addresses (socket addresses, as
    // SystemSocket::lookUp gives them), in their order; won() or lost() tells how it ended.
    void start(const QByteArrayList &addresses);
    // Closes every attempt; nothing more is told.
    void abandon();
    // Returns whether an attempt has connected already, its news still on the way; it wins then,
    // and won() has told it before this returns. Nothing changes where none has.
    bool takeConnected();

signals:
    // The socket, connected, is the receiver's now.
    void won(SystemSocket::Handle socket);
    // Every address has failed; the failure of the last that did.
    void lost(const SystemSocket::Failure &failure);

private:
    struct Attempt
    {
        SystemSocket::Handle socket = SystemSocket::Invalid;
        ConnectWatch *watch = nullptr;
    };

    void startNext();
    void onAnswered(ConnectWatch *watch, bool connected, const SystemSocket::Failure &failure);
    void win(qsizetype index);
    // Closes the attempt's socket; its watch goes once the event loop is back, as its signal may
    // be the one that runs now.
    static void drop(const Attempt &attempt);

    QByteArrayList m_waiting;
    QList<Attempt> m_attempts;
    QTimer m_stagger;
    SystemSocket::Failure m_lastFailure;
};

#endif // CONNECTRACE_H
