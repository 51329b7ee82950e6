// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef RECEIVER_H
#define RECEIVER_H

#include "receivebuffer.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>

// What the TNC sends, kept in bursts: each arrival joins the burst, and restartSettle(), called at
// each arrival, starts the burst's settle time again; once the line has been quiet that long a
// burst of at least ReportThreshold bytes is due for a report. It takes bytes from whatever
// connection has them, and knows nothing of it.
class Receiver : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds SettleTime{500};

    explicit Receiver(QObject *parent = nullptr);

    // Tests wait less than the user does.
    void setSettleTime(std::chrono::milliseconds time);

    // Bytes as they arrive, however few, kept with the burst.
    void receive(const QByteArray &bytes);
    // Bytes have arrived: the burst waiting is due once the line has been quiet for the settle
    // time from now.
    void restartSettle();
    // The line has ended, as when the device went away: a burst that waits is due at once,
    // as if the line had gone quiet.
    void reportNow();
    // The next burst is due once the line goes quiet, however few its bytes: the answer to the
    // tester's own command may be a short prompt.
    void reportNextAtAnyLength();
    // Drops what waits, reported or not, as when the port has closed.
    void clear();

    // Whether a burst waits for the line to go quiet.
    bool isSettling() const { return m_settle.isActive(); }
    // When the first bytes of the burst that is due came, as the local time.
    QDateTime dueArrival() const { return m_dueArrival; }
    // The burst whose report is due, leaving none; empty when none is.
    QByteArray takeBurst();

signals:
    // A burst is due: takeBurst() gives it. A burst not taken before the next is due is dropped.
    void reportDue();

private:
    void settle();

    ReceiveBuffer m_waiting;
    QByteArray m_due;
    QDateTime m_dueArrival;
    QTimer m_settle;
    bool m_nextAtAnyLength = false;
};

#endif // RECEIVER_H
