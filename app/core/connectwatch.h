// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef CONNECTWATCH_H
#define CONNECTWATCH_H

#include "systemsocket.h"

#include <QObject>

// Starts a socket's non-blocking connect and tells once how it ended, while the event loop runs.
// Each platform's body is a file of its own: POSIX sockets become writable, with the result in
// SO_ERROR; Winsock tells the end of a connect only to an event asked for before the connect began,
// and QSocketNotifier asks for it later, so a connect refused at once would never be told.
class ConnectWatch : public QObject
{
    Q_OBJECT

public:
    ConnectWatch(SystemSocket::Handle socket, QObject *parent = nullptr);
    ~ConnectWatch() override;

    // Returns whether the connect has begun; false, with *failure, when it failed at once, and
    // nothing more is told then.
    bool start(const QByteArray &address, SystemSocket::Failure *failure);
    // Nothing more is told, and the socket's events are left to others; before the socket closes.
    void stop();

signals:
    // The connect is over: connected, or not with the failure that ended it.
    void answered(bool connected, const SystemSocket::Failure &failure);

private:
    struct Platform;

    SystemSocket::Handle m_socket;
    Platform *m_platform = nullptr;
};

#endif // CONNECTWATCH_H
