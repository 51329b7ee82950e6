// SPDX-License-Identifier: GPL-3.0-or-later

#include "connectrace.h"

#include "connectwatch.h"

#include <algorithm>
#include <utility>

// Races non-blocking connects to several addresses and reports one winner or a common failure.
// startNext() opens a socket and a watch for the next waiting address and sets the stagger timer
// while more wait; the timer or a failed attempt calls it again. A watch's answer reaches
// onAnswered(), which passes a success to win() and otherwise drops the attempt. A listed attempt
// leaves m_attempts before its socket is handed over or closed, so no socket is handled twice.
ConnectRace::ConnectRace(QObject *parent)
    : QObject(parent)
{
    m_stagger.setSingleShot(true);
    connect(&m_stagger, &QTimer::timeout, this, &ConnectRace::startNext);
}

ConnectRace::~ConnectRace()
{
    abandon();
}

void ConnectRace::start(const QByteArrayList &addresses)
{
    abandon();
    m_waiting = addresses;
    startNext();
}

void ConnectRace::abandon()
{
    m_stagger.stop();
    m_waiting.clear();
    m_lastFailure = SystemSocket::Failure();
    const QList<Attempt> attempts = std::exchange(m_attempts, {});
    for (const Attempt &attempt : attempts)
        drop(attempt);
}

bool ConnectRace::takeConnected()
{
    for (qsizetype i = 0; i < m_attempts.size(); ++i) {
        const SystemSocket::Handle socket = m_attempts.at(i).socket;
        SystemSocket::Failure failure;
        // A zero timeout only polls, so this returns without waiting for a connect.
        if (SystemSocket::waitUntilWritable(socket, 0) && SystemSocket::isConnected(socket, &failure)) {
            win(i);
            return true;
        }
    }
    return false;
}

void ConnectRace::startNext()
{
    while (!m_waiting.isEmpty()) {
        const QByteArray address = m_waiting.takeFirst();
        Attempt attempt;
        attempt.socket = SystemSocket::openFor(address, &m_lastFailure);
        if (attempt.socket == SystemSocket::Invalid)
            continue;
        attempt.watch = new ConnectWatch(attempt.socket, this);
        ConnectWatch *watch = attempt.watch;
        connect(watch, &ConnectWatch::answered, this,
                [this, watch](bool connected, const SystemSocket::Failure &failure) {
                    onAnswered(watch, connected, failure);
                });
        if (watch->start(address, &m_lastFailure)) {
            m_attempts.append(attempt);
            if (!m_waiting.isEmpty())
                m_stagger.start(StaggerMs);
            return;
        }
        drop(attempt);
    }
    // Each address has failed: the last one's error is what the system said, when it said it.
    if (m_attempts.isEmpty()) {
        // Copied first, as abandon() resets m_lastFailure.
        const SystemSocket::Failure failure = m_lastFailure;
        abandon();
        emit lost(failure);
    }
}

void ConnectRace::onAnswered(ConnectWatch *watch, bool connected, const SystemSocket::Failure &failure)
{
    const auto found = std::find_if(m_attempts.cbegin(), m_attempts.cend(),
                                    [watch](const Attempt &attempt) { return attempt.watch == watch; });
    // The attempt may have been taken out already; its answer then no longer counts.
    if (found == m_attempts.cend())
        return;
    const qsizetype index = found - m_attempts.cbegin();
    if (connected) {
        win(index);
        return;
    }
    m_lastFailure = failure;
    drop(m_attempts.takeAt(index));
    // The next address need not wait for the delay once this one has failed.
    m_stagger.stop();
    startNext();
}

void ConnectRace::win(qsizetype index)
{
    // Taken out first, or abandon() would close the winning socket with the rest.
    const Attempt winner = m_attempts.takeAt(index);
    // Done before the socket's notifiers come, which on Windows take its events over.
    winner.watch->stop();
    winner.watch->deleteLater();
    abandon();
    // Sent last, with the race already cleared, so a receiver may start another from here.
    emit won(winner.socket);
}

void ConnectRace::drop(const Attempt &attempt)
{
    // The watch is stopped before the socket closes, so that no notifier stays enabled on a closed
    // handle.
    if (attempt.watch) {
        attempt.watch->stop();
        attempt.watch->deleteLater();
    }
    SystemSocket::close(attempt.socket);
}
