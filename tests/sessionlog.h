// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SESSIONLOG_H
#define SESSIONLOG_H

#include "portsession.h"

#include <QMetaEnum>
#include <QObject>
#include <QStringList>

// What a session tells, in the order it tells it: its states by name, "received" for each run of
// arrivals, "broke", "not sent", and "failed: " with the reason of a failed open.
class SessionLog : public QObject
{
public:
    explicit SessionLog(PortSession &session)
    {
        connect(&session, &PortSession::stateChanged, this, [this](PortSession::State state) {
            events.append(QString::fromLatin1(QMetaEnum::fromType<PortSession::State>().valueToKey(int(state))));
        });
        connect(&session, &PortSession::readyRead, this, [this, &session] {
            const QByteArray bytes = session.readAll();
            received += bytes;
            if (!bytes.isEmpty() && (events.isEmpty() || events.constLast() != QLatin1String("received")))
                events.append(QStringLiteral("received"));
        });
        connect(&session, &PortSession::broke, this, [this](const QString &reason) {
            events.append(QStringLiteral("broke"));
            reasons.append(reason);
        });
        connect(&session, &PortSession::framesNotSent, this, [this](int count) {
            events.append(QStringLiteral("not sent"));
            notSent += count;
        });
        connect(&session, &PortSession::openFailed, this, [this](const QString &reason, const QString &help) {
            events.append(QStringLiteral("failed: ") + reason);
            helps.append(help);
        });
    }

    QStringList events;
    // Of each break.
    QStringList reasons;
    // Of each failed open.
    QStringList helps;
    QByteArray received;
    int notSent = 0;
};

#endif // SESSIONLOG_H
