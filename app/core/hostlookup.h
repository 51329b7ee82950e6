// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef HOSTLOOKUP_H
#define HOSTLOOKUP_H

#include <QByteArrayList>
#include <QObject>
#include <QString>

#include <memory>

// Looks a host name up on a thread of its own, as the system's resolver may take long or never
// answer, and hands the addresses back to the thread that asked. Nothing ever waits for the
// thread: a lookup given up, or one still waiting when the program ends, is left to run out
// alone, and what it finds is dropped. So that no sequence of opens can use up the process's
// threads or descriptors, at most MaxRunning threads look names up at once: lookups of a name
// already being looked up share its thread, and one beyond the bound waits for a thread to end.
// A numeric address needs no thread.
class HostLookup : public QObject
{
    Q_OBJECT

public:
    // Well above the names a user looks up at once; each thread the resolver holds up keeps a
    // descriptor or two.
    static constexpr int MaxRunning = 8;

    explicit HostLookup(QObject *parent = nullptr);
    ~HostLookup() override;

    // Gives up a lookup still running and starts one for the host; found() or failed() tells
    // how it went, never before the event loop is back.
    void start(const QString &host, quint16 port);
    // found() and failed() no longer come for the lookup running.
    void abandon();
    // Returns whether a lookup was started and has told nothing yet.
    bool isRunning() const { return m_asker != nullptr; }

    // One lookup's part in its name's thread, which may outlive the lookup.
    struct Asker;

signals:
    // The host's socket addresses with the port in them, in the order the system prefers.
    void found(const QByteArrayList &addresses);
    // The host has no address; the system's words for why.
    void failed(const QString &systemText);

private:
    // Tells what the lookup found, unless it was given up meanwhile; on the lookup's thread.
    void tell(const std::shared_ptr<Asker> &asker, const QByteArrayList &addresses, const QString &failure);

    std::shared_ptr<Asker> m_asker;
};

#endif // HOSTLOOKUP_H
