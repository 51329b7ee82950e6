// SPDX-License-Identifier: GPL-3.0-or-later

#include "connectwatch.h"

#include <QWinEventNotifier>

#include <winsock2.h>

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
    m_socket = SystemSocket::Invalid;
}

int ConnectWatch::start(const QByteArray &address)
{
    m_platform->event = WSACreateEvent();
    if (m_platform->event == WSA_INVALID_EVENT)
        return WSAGetLastError();
    // Before the connect, so that even one refused at once is told.
    if (WSAEventSelect(SOCKET(m_socket), m_platform->event, FD_CONNECT) != 0)
        return WSAGetLastError();
    const int error = SystemSocket::startConnect(m_socket, address);
    if (error != 0)
        return error;
    m_platform->notifier = new QWinEventNotifier(m_platform->event);
    connect(m_platform->notifier, &QWinEventNotifier::activated, this, [this] {
        WSANETWORKEVENTS events{};
        if (WSAEnumNetworkEvents(SOCKET(m_socket), m_platform->event, &events) != 0) {
            m_platform->notifier->setEnabled(false);
            emit answered(WSAGetLastError());
            return;
        }
        if (!(events.lNetworkEvents & FD_CONNECT))
            return;
        m_platform->notifier->setEnabled(false);
        emit answered(events.iErrorCode[FD_CONNECT_BIT]);
    });
    return 0;
}
