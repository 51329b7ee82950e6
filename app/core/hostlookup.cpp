// SPDX-License-Identifier: GPL-3.0-or-later

#include "hostlookup.h"

#include "systemsocket.h"

#include <mutex>
#include <system_error>
#include <thread>

// What a lookup's thread and the lookup share; the thread may outlive the lookup.
struct HostLookup::Asker
{
    std::mutex lock;
    // The lookup to tell, until it gives up.
    HostLookup *lookup = nullptr;
};

HostLookup::HostLookup(QObject *parent)
    : QObject(parent)
{
}

HostLookup::~HostLookup()
{
    abandon();
}

void HostLookup::start(const QString &host, quint16 port)
{
    abandon();
    auto asker = std::make_shared<Asker>();
    asker->lookup = this;
    m_asker = asker;
    const auto lookUp = [asker, host, port] {
        QString failure;
        const QByteArrayList addresses = SystemSocket::lookUp(host, port, &failure);
        const std::lock_guard<std::mutex> guard(asker->lock);
        HostLookup *lookup = asker->lookup;
        if (!lookup)
            return;
        // Run on the lookup's thread, and dropped by Qt if the lookup is deleted meanwhile.
        QMetaObject::invokeMethod(
                lookup,
                [lookup, asker, addresses, failure] {
                    if (lookup->m_asker != asker)
                        return;
                    lookup->m_asker.reset();
                    if (addresses.isEmpty())
                        emit lookup->failed(failure);
                    else
                        emit lookup->found(addresses);
                },
                Qt::QueuedConnection);
    };
    try {
        std::thread(lookUp).detach();
    } catch (const std::system_error &error) {
        // Out of threads: told as the system's failure, once the caller is ready to hear it.
        const QString text = QString::fromLocal8Bit(error.what());
        QMetaObject::invokeMethod(
                this,
                [this, asker, text] {
                    if (m_asker != asker)
                        return;
                    m_asker.reset();
                    emit failed(text);
                },
                Qt::QueuedConnection);
    }
}

void HostLookup::abandon()
{
    const std::shared_ptr<Asker> asker = std::move(m_asker);
    if (!asker)
        return;
    const std::lock_guard<std::mutex> guard(asker->lock);
    asker->lookup = nullptr;
}
