// SPDX-License-Identifier: GPL-3.0-or-later

#include "ratesearch.h"

#include "kissmode.h"

// Steps through line rates on a single-shot timer, holding the session's line from start() to
// end(). Bytes that arrive gather in m_answer, and onListenOver() judges them when the time is up,
// then either ends the search or goes on to the next rate. A rate request is the exception: it is
// answered as soon as it is recognised, which begins a fresh listen for the sign-on. Each ending
// goes through end() before its signal, so a slot finds the search idle and the line released.
RateSearch::RateSearch(PortSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    m_listen.setSingleShot(true);
    connect(&m_listen, &QTimer::timeout, this, &RateSearch::onListenOver);
    connect(&m_session, &PortSession::heldReceived, this, &RateSearch::onHeldReceived);
    connect(&m_session, &PortSession::stateChanged, this, &RateSearch::onStateChanged);
}

void RateSearch::setListenTimes(const ListenTimes &times)
{
    m_times = times;
}

QList<qint32> RateSearch::ratesInTurn(qint32 userRate)
{
    // The user's rate is not listed twice: 9600 gives eight rates beginning 9600, 19200, 1200,
    // while 300 gives nine.
    QList<qint32> rates{userRate};
    // Kenwood's built-in TNCs and many others, TNC-Pi, the tester's own first rate, then the rest;
    // USB TNCs such as the NinoTNC at 57600.
    for (const qint32 rate : {9600, 19200, 1200, 4800, 2400, 38400, 57600, 115200}) {
        if (!rates.contains(rate))
            rates.append(rate);
    }
    return rates;
}

bool RateSearch::start(qint32 userRate)
{
    if (isRunning() || m_session.state() != PortSession::State::Open || !m_session.isSerial())
        return false;
    m_userRate = userRate;
    // Recorded but not set on the port, so the session must already be at the user's rate.
    m_rateOnLine = userRate;
    m_rates = ratesInTurn(userRate);
    // Held before the discard, so that bytes arriving from here on cannot reach the receiver.
    m_session.setLineHeld(true);
    m_session.discardReceived();
    m_step = Step::ListeningFirst;
    // The first step up from -1 gives index 0, so the user's rate is tried again, this time with
    // something written.
    m_rateIndex = -1;
    m_rateRequestAnswered = false;
    m_arrivalGroups = 0;
    m_sinceArrival.invalidate();
    emit trying(userRate);
    listen(m_times.first);
    return true;
}

bool RateSearch::stop()
{
    if (!isRunning())
        return false;
    end(m_userRate);
    emit stopped(m_userRate);
    return true;
}

void RateSearch::onHeldReceived(const QByteArray &bytes)
{
    if (!isRunning())
        return;
    // Takes what still fits: with 4000 bytes kept, 96 of a further 200 are added, and a full
    // answer takes none.
    m_answer.append(bytes.left(KeptAnswer - m_answer.size()));
    if (m_step == Step::ListeningFirst) {
        // The timer restarts at each arrival and so measures quiet, not total time: arrivals at 0,
        // 100 and 400 ms make two groups, as 300 ms passed before the last.
        if (!m_sinceArrival.isValid() || m_sinceArrival.elapsed() >= RepeatGap.count())
            ++m_arrivalGroups;
        m_sinceArrival.start();
    }
    // A * sets a Kantronics TNC's rate at any time, even while its request comes garbled.
    if (m_step != Step::AwaitingSignOn && !m_rateRequestAnswered
        && LineAnswer::classify(m_answer).kind == LineAnswer::Kind::AutobaudRequest) {
        m_rateRequestAnswered = true;
        awaitSignOn(QByteArrayLiteral("*"));
    }
}

void RateSearch::onStateChanged(PortSession::State state)
{
    // The port is no longer open by now, so the user's rate is stored for the next open and the
    // closing line keeps its own.
    if (state != PortSession::State::Open)
        stop();
}

void RateSearch::onListenOver()
{
    // Classified before end() empties m_answer.
    const LineAnswer::Answer answer = LineAnswer::classify(m_answer);
    if (LineAnswer::isClear(answer.kind)) {
        const qint32 rate = m_rateOnLine;
        end(rate);
        emit found(rate, answer);
        return;
    }
    // A TNC whose banner keeps repeating, as an MFJ-1278B's does, takes its rate from CRs; no TNC
    // in converse mode repeats itself unasked.
    if (m_step == Step::ListeningFirst && answer.kind == LineAnswer::Kind::Garbage && m_arrivalGroups >= 2) {
        awaitSignOn(QByteArrayLiteral("\r\r\r"));
        return;
    }
    // Waiting for a sign-on leaves the index alone, so a request answered at index 2 that leads
    // nowhere goes on at index 3.
    const int next = m_rateIndex + 1;
    if (next >= m_rates.size()) {
        end(m_userRate);
        emit notFound(m_userRate);
        return;
    }
    tryRate(next);
}

void RateSearch::awaitSignOn(const QByteArray &reply)
{
    m_step = Step::AwaitingSignOn;
    m_answer.clear();
    m_session.writeFrame(reply);
    listen(m_times.signOn);
}

void RateSearch::tryRate(int index)
{
    m_step = Step::Trying;
    m_rateIndex = index;
    setRate(m_rates.at(index));
    // After the rate change, so that bytes read at the former rate do not count towards this one.
    m_session.discardReceived();
    m_answer.clear();
    emit trying(m_rateOnLine);
    m_session.writeFrame(KissMode::emptyingOfLine());
    listen(m_times.atRate);
}

void RateSearch::listen(std::chrono::milliseconds time)
{
    m_answer.clear();
    // Starting a running timer restarts it, so the listen that was under way never times out.
    m_listen.start(time);
}

void RateSearch::end(qint32 rate)
{
    m_listen.stop();
    m_step = Step::Idle;
    m_answer.clear();
    // The rate is put on the line before the hold is released, so the receiver gets the line at
    // its final rate.
    setRate(rate);
    m_session.setLineHeld(false);
}

void RateSearch::setRate(qint32 rate)
{
    m_rateOnLine = rate;
    m_session.setBaudRate(rate);
}
