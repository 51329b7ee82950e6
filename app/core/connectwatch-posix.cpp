// SPDX-License-Identifier: GPL-3.0-or-later

#include "connectwatch.h"

#include <QSocketNotifier>

// Begins the connect, waits with a write notifier for the socket to become writable, then asks the
// socket for the result and emits answered().
struct ConnectWatch::Platform
{
    QSocketNotifier *writable = nullptr;
};

ConnectWatch::ConnectWatch(SystemSocket::Handle socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_platform(new Platform)
{
}

ConnectWatch::~ConnectWatch()
{
    // The notifier is this object's child and is deleted with it.
    delete m_platform;
}

void ConnectWatch::stop()
{
    // Null until start() has begun a connect, so stopping earlier does nothing.
    if (m_platform->writable)
        m_platform->writable->setEnabled(false);
}

bool ConnectWatch::start(const QByteArray &address, SystemSocket::Failure *failure)
{
    if (!SystemSocket::startConnect(m_socket, address, failure))
        return false;
    m_platform->writable = new QSocketNotifier(m_socket, QSocketNotifier::Write, this);
    connect(m_platform->writable, &QSocketNotifier::activated, this, [this] {
        // Once only: the socket stays writable.
        m_platform->writable->setEnabled(false);
        SystemSocket::Failure ending;
        const bool connected = SystemSocket::isConnected(m_socket, &ending);
        emit answered(connected, ending);
    });
    return true;
}
