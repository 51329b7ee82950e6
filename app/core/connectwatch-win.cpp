// SPDX-License-Identifier: GPL-3.0-or-later

#include "connectwatch.h"

#include <QWinEventNotifier>

#include <winsock2.h>

// Ties an event to the socket's FD_CONNECT, begins the connect, and lets a notifier on that event
// wake the event loop when it ends. The event's record then gives the error code, and answered()
// is emitted with the result. stop() gives up the association and forgets the socket, after which
// the destructor frees what is left.
struct ConnectWatch::Platform
{
    WSAEVENT event = WSA_INVALID_EVENT;
    QWinEventNotifier *notifier = nullptr;
};

ConnectWatch::ConnectWatch(SystemSocket::Handle socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_platform(new Platform)
{
}

ConnectWatch::~ConnectWatch()
{
    stop();
    // The notifier goes before the event it waits on is closed.
    delete m_platform->notifier;
    if (m_platform->event != WSA_INVALID_EVENT)
        WSACloseEvent(m_platform->event);
    delete m_platform;
}

void ConnectWatch::stop()
{
    if (m_platform->notifier)
        m_platform->notifier->setEnabled(false);
    // The socket's events go back to whoever asks next, as QSocketNotifier does.
    if (m_platform->event != WSA_INVALID_EVENT && m_socket != SystemSocket::Invalid)
        WSAEventSelect(SOCKET(m_socket), nullptr, 0);
    // Makes a second stop(), such as the destructor's, leave the socket alone: by then it may
    // belong to someone else or be closed.
    m_socket = SystemSocket::Invalid;
}

bool ConnectWatch::start(const QByteArray &address, SystemSocket::Failure *failure)
{
    m_platform->event = WSACreateEvent();
    if (m_platform->event == WSA_INVALID_EVENT) {
        *failure = SystemSocket::failureOf(WSAGetLastError());
        return false;
    }
    // Before the connect, so that even one refused at once is told.
    if (WSAEventSelect(SOCKET(m_socket), m_platform->event, FD_CONNECT) != 0) {
        *failure = SystemSocket::failureOf(WSAGetLastError());
        return false;
    }
    if (!SystemSocket::startConnect(m_socket, address, failure))
        return false;
    m_platform->notifier = new QWinEventNotifier(m_platform->event);
    connect(m_platform->notifier, &QWinEventNotifier::activated, this, [this] {
        WSANETWORKEVENTS events{};
        // Also resets the event, so the notifier does not fire again for the same record.
        if (WSAEnumNetworkEvents(SOCKET(m_socket), m_platform->event, &events) != 0) {
            m_platform->notifier->setEnabled(false);
            emit answered(false, SystemSocket::failureOf(WSAGetLastError()));
            return;
        }
        if (!(events.lNetworkEvents & FD_CONNECT))
            return;
        m_platform->notifier->setEnabled(false);
        const int error = events.iErrorCode[FD_CONNECT_BIT];
        emit answered(error == 0, error == 0 ? SystemSocket::Failure() : SystemSocket::failureOf(error));
    });
    return true;
}
