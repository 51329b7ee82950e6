// SPDX-License-Identifier: GPL-3.0-or-later

#include "receiver.h"

#include <utility>

// Joins arrivals in m_waiting and, when the quiet timer fires or reportNow() forces it, moves them
// to m_due and emits reportDue(). receive() leaves the timer alone, so a burst falls due only if
// restartSettle() or reportNow() follows. The listener then collects it with takeBurst().
Receiver::Receiver(QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleTime);
    // A coarse timer may fire 5% early, splitting a burst whose gaps are just under the settle time.
    m_settle.setTimerType(Qt::PreciseTimer);
    connect(&m_settle, &QTimer::timeout, this, &Receiver::settle);
}

void Receiver::setSettleTime(std::chrono::milliseconds time)
{
    m_settle.setInterval(time);
}

void Receiver::receive(const QByteArray &bytes)
{
    m_waiting.append(bytes);
}

void Receiver::restartSettle()
{
    m_settle.start();
}

void Receiver::reportNow()
{
    m_settle.stop();
    settle();
}

void Receiver::reportNextAtAnyLength()
{
    m_nextAtAnyLength = true;
}

void Receiver::clear()
{
    m_settle.stop();
    m_nextAtAnyLength = false;
    m_waiting.clear();
    m_due.clear();
}

QByteArray Receiver::takeBurst()
{
    return std::exchange(m_due, QByteArray());
}

void Receiver::settle()
{
    // Five waiting bytes stay for the next arrival unless reportNextAtAnyLength() was called; an
    // empty buffer reports nothing and leaves that flag set.
    if (!m_waiting.isReportDue() && !(m_nextAtAnyLength && m_waiting.size() > 0))
        return;
    m_nextAtAnyLength = false;
    m_dueArrival = m_waiting.firstArrival();
    m_due = m_waiting.take();
    emit reportDue();
}
