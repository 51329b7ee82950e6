// SPDX-License-Identifier: GPL-3.0-or-later

#include "connectwatch.h"

#include <QSocketNotifier>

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
    delete m_platform;
}

void ConnectWatch::stop()
{
    if (m_platform->writable)
        m_platform->writable->setEnabled(false);
}

int ConnectWatch::start(const QByteArray &address)
{
    const int error = SystemSocket::startConnect(m_socket, address);
    if (error != 0)
        return error;
    m_platform->writable = new QSocketNotifier(m_socket, QSocketNotifier::Write, this);
    connect(m_platform->writable, &QSocketNotifier::activated, this, [this] {
        // Once only: the socket stays writable.
        m_platform->writable->setEnabled(false);
        emit answered(SystemSocket::connectError(m_socket));
    });
    return 0;
}
