// SPDX-License-Identifier: GPL-3.0-or-later

#include "hostlookup.h"

#include "systemsocket.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

struct HostLookup::Asker
{
    // Has the lookup told, on its own thread, what the name's thread found, unless it has given
    // up; under the lookups' lock, which the lookup's end takes too.
    static void tell(const std::shared_ptr<Asker> &asker, const QByteArrayList &addresses, const QString &failure)
    {
        HostLookup *lookup = asker->lookup;
        if (!lookup)
            return;
        // Dropped by Qt if the lookup is deleted before it runs.
        QMetaObject::invokeMethod(
                lookup, [lookup, asker, addresses, failure] { lookup->tell(asker, addresses, failure); },
                Qt::QueuedConnection);
    }

    // The name and port looked up, which the lookups of the same share.
    QString key;
    // The lookup to tell, until it gives up; guarded by the lookups' lock.
    HostLookup *lookup = nullptr;
};

namespace {

// The lookups of one name and port: whether its thread runs, and who waits for it.
struct Name
{
    QString host;
    quint16 port = 0;
    bool running = false;
    std::vector<std::shared_ptr<HostLookup::Asker>> askers;
};

// Every lookup of the process, shared by the threads: never destroyed, as a thread may still run
// when the program ends.
struct Lookups
{
    std::mutex lock;
    QHash<QString, Name> names;
    // The names waiting for a thread, first come first.
    std::deque<QString> waiting;
    int running = 0;
};

Lookups &lookups()
{
    static auto *all = new Lookups;
    return *all;
}

// Tells each lookup of the name what its thread found, and forgets the name; under the lookups'
// lock.
void tellAll(Lookups &all, const QString &key, const QByteArrayList &addresses, const QString &failure)
{
    const auto found = all.names.constFind(key);
    if (found == all.names.cend())
        return;
    const std::vector<std::shared_ptr<HostLookup::Asker>> askers = found->askers;
    all.names.erase(found);
    for (const std::shared_ptr<HostLookup::Asker> &asker : askers)
        HostLookup::Asker::tell(asker, addresses, failure);
}

// Starts threads for the names waiting, while the bound allows; under the lookups' lock. A name
// that gets no thread, the system having none left, is told as failed with the system's words.
void startWaiting(Lookups &all)
{
    while (all.running < HostLookup::MaxRunning && !all.waiting.empty()) {
        const QString key = all.waiting.front();
        all.waiting.pop_front();
        Name &name = all.names[key];
        name.running = true;
        ++all.running;
        const QString host = name.host;
        const quint16 port = name.port;
        try {
            std::thread([&all, key, host, port] {
                QString failure;
                const QByteArrayList addresses = SystemSocket::lookUp(host, port, &failure);
                const std::lock_guard<std::mutex> guard(all.lock);
                --all.running;
                tellAll(all, key, addresses, failure);
                startWaiting(all);
            }).detach();
        } catch (const std::system_error &error) {
            // Out of threads: told as the system's failure.
            --all.running;
            tellAll(all, key, QByteArrayList(), QString::fromLocal8Bit(error.what()));
        }
    }
}

} // namespace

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
    asker->key = QString::number(port) + QLatin1Char(' ') + host;
    asker->lookup = this;
    m_asker = asker;
    const QByteArrayList numeric = SystemSocket::lookUpNumeric(host, port);
    if (!numeric.isEmpty()) {
        QMetaObject::invokeMethod(
                this, [this, asker, numeric] { tell(asker, numeric, QString()); }, Qt::QueuedConnection);
        return;
    }
    // Under the lock, so that a thread's news cannot come between.
    Lookups &all = lookups();
    const std::lock_guard<std::mutex> guard(all.lock);
    Name &name = all.names[asker->key];
    name.askers.push_back(asker);
    if (name.askers.size() > 1 || name.running)
        return;
    name.host = host;
    name.port = port;
    all.waiting.push_back(asker->key);
    startWaiting(all);
}

void HostLookup::abandon()
{
    const std::shared_ptr<Asker> asker = std::move(m_asker);
    if (!asker)
        return;
    Lookups &all = lookups();
    const std::lock_guard<std::mutex> guard(all.lock);
    asker->lookup = nullptr;
    const auto found = all.names.find(asker->key);
    if (found == all.names.end())
        return;
    auto &askers = found->askers;
    askers.erase(std::remove(askers.begin(), askers.end(), asker), askers.end());
    // A name nobody waits for any more needs no thread; one that runs is left to end alone.
    if (askers.empty() && !found->running) {
        all.waiting.erase(std::remove(all.waiting.begin(), all.waiting.end(), asker->key), all.waiting.end());
        all.names.remove(asker->key);
    }
}

void HostLookup::tell(const std::shared_ptr<Asker> &asker, const QByteArrayList &addresses, const QString &failure)
{
    if (m_asker != asker)
        return;
    m_asker.reset();
    if (addresses.isEmpty())
        emit failed(failure);
    else
        emit found(addresses);
}
