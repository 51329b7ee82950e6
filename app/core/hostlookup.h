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
// alone, and what it finds is dropped.
class HostLookup : public QObject
{
    Q_OBJECT

public:
    explicit HostLookup(QObject *parent = nullptr);
    ~HostLookup() override;

    // Gives up a lookup still running and starts one for the host; found() or failed() tells
    // how it went.
    void start(const QString &host, quint16 port);
    // found() and failed() no longer come for the lookup running.
    void abandon();

signals:
    // The host's socket addresses with the port in them, in the order the system prefers.
    void found(const QByteArrayList &addresses);
    // The host has no address; the system's words for why.
    void failed(const QString &systemText);

private:
    struct Asker;

    std::shared_ptr<Asker> m_asker;
};

#endif // HOSTLOOKUP_H
