// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SESSIONLOG_H
#define SESSIONLOG_H

#include "portsession.h"
#include "receiver.h"

#include <QMetaEnum>
#include <QStringList>

#include <chrono>

// What the session tells, in the order it tells it. Bursts are reported a short settle time after
// the line goes quiet, so that the tests need not wait the window's half second.
class SessionLog : public QObject
{
public:
    static constexpr std::chrono::milliseconds ShortSettle{100};

    explicit SessionLog(PortSession &session)
    {
        session.receiver().setSettleTime(ShortSettle);
        // As the window does on each arrival.
        connect(&session, &PortSession::readyRead, &session.receiver(), &Receiver::restartSettle);
        connect(&session, &PortSession::stateChanged, this, [this](PortSession::State state) {
            events.append(QString::fromLatin1(QMetaEnum::fromType<PortSession::State>().valueToKey(int(state))));
        });
        connect(&session.receiver(), &Receiver::reportDue, this, [this, &session] {
            received += session.receiver().takeBurst();
            events.append(QStringLiteral("reported"));
        });
        connect(&session, &PortSession::broke, this, [this](PortSession::BreakCause cause, int framesNotSent) {
            events.append(QStringLiteral("broke"));
            causes.append(cause);
            notSent += framesNotSent;
        });
        connect(&session, &PortSession::framesNotSent, this, [this](int count) {
            events.append(QStringLiteral("not sent"));
            notSent += count;
        });
        connect(&session, &PortSession::openFailed, this, [this](const OpenFailure::Cause &cause) {
            events.append(QStringLiteral("failed: ") + cause.systemReason);
            failures.append(cause);
        });
    }

    QStringList events;
    QList<PortSession::BreakCause> causes;
    QList<OpenFailure::Cause> failures;
    QByteArray received;
    int notSent = 0;
};

#endif // SESSIONLOG_H
