// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef RATESEARCH_H
#define RATESEARCH_H

#include "lineanswer.h"
#include "portsession.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>

// Looks for the line rate a serial TNC answers at. It listens at the user's rate first, for a TNC
// that asks for its rate (a Kantronics autobaud request gets a *, a banner that keeps repeating gets
// CRs) or speaks unasked; then at each rate in turn it drops what waits, writes ^C and a CR and
// listens. The first clear answer ends it at that rate; where none comes, the user's rate is put
// back. A TNC that asks for its rate while the search runs is answered, at the rate on the line.
// While it runs, the line is the search's: nothing it receives reaches the receiver. It never
// writes a KISS data frame, and every CR it writes follows a ^C at the same rate, so that a TNC in
// converse mode sends no packet. A port that stops being open ends it at once.
class RateSearch : public QObject
{
    Q_OBJECT

public:
    struct ListenTimes
    {
        // At the user's rate, before anything is written.
        std::chrono::milliseconds first{2000};
        // At each rate tried, after the ^C and CR.
        std::chrono::milliseconds atRate{700};
        // For the sign-on after the TNC's rate request was answered.
        std::chrono::milliseconds signOn{2000};
    };

    // Quiet this long between two arrivals makes them parts of a banner that repeats.
    static constexpr std::chrono::milliseconds RepeatGap{250};
    // An answer is kept up to this many bytes; the rest is dropped.
    static constexpr qsizetype KeptAnswer = 4096;

    explicit RateSearch(PortSession &session, QObject *parent = nullptr);

    // Tests listen less than the user does.
    void setListenTimes(const ListenTimes &times);

    // Returns the rates tried, the user's first, then those TNCs are most often set to.
    static QList<qint32> ratesInTurn(qint32 userRate);

    bool isRunning() const { return m_step != Step::Idle; }
    // The rate on the line now; the user's rate while nothing runs.
    qint32 rateOnLine() const { return m_rateOnLine; }

    // Starts at the rate the user has set; returns false, and does nothing, unless a serial port
    // is open and no search runs.
    bool start(qint32 userRate);
    // Ends the search at once with the user's rate back on the line, telling stopped(); returns
    // whether one was running.
    bool stop();

signals:
    // Listening at this rate now.
    void trying(qint32 rate);
    // The TNC answered at this rate, which the line now has.
    void found(qint32 rate, const LineAnswer::Answer &answer);
    // No rate brought an answer: the user's rate is back on the line.
    void notFound(qint32 userRate);
    // Ended by stop() or by the port's close: the user's rate is back on the line.
    void stopped(qint32 userRate);

private:
    enum class Step {
        Idle,
        ListeningFirst,
        AwaitingSignOn,
        Trying,
    };

    void onHeldReceived(const QByteArray &bytes);
    void onStateChanged(PortSession::State state);
    void onListenOver();
    void awaitSignOn(const QByteArray &reply);
    void tryRate(int index);
    void listen(std::chrono::milliseconds time);
    // Ends the search with the line at the rate; the line is the receiver's again.
    void end(qint32 rate);
    void setRate(qint32 rate);

    PortSession &m_session;
    ListenTimes m_times;
    Step m_step = Step::Idle;
    qint32 m_userRate = 0;
    qint32 m_rateOnLine = 0;
    QList<qint32> m_rates;
    // Of the rate tried; -1 before the first.
    int m_rateIndex = -1;
    // A TNC that asks for its rate is answered once.
    bool m_rateRequestAnswered = false;
    QByteArray m_answer;
    // The first listen tells apart arrivals with quiet between them.
    int m_arrivalGroups = 0;
    QElapsedTimer m_sinceArrival;
    QTimer m_listen;
};

#endif // RATESEARCH_H
