// SPDX-License-Identifier: GPL-3.0-or-later

#include "testerprocess.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <csignal>

#include <spawn.h>
#include <sys/wait.h>

namespace TesterProcess {

// Starts programs as child processes, and runs xdotool through QProcess. Running keeps the pid
// that start() returns; waitForEnd() polls it and notes in m_ended that the child is reaped, which
// tells the destructor whether there is still one to kill.
pid_t start(const char *path)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    // The attributes keep a copy, so the same set can be filled again for the default actions.
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signalSet, number);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
    // Without these flags, posix_spawn() ignores both sets.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    QByteArray program(path);
    char *arguments[] = {program.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.constData(), nullptr, &attributes, arguments, environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    return pid;
}

bool runXdotool(const QStringList &arguments, QString *output)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // Also false when xdotool could not start.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

Running::Running(const char *path)
    : m_pid(start(path))
{
}

Running::~Running()
{
    // A pid of -1 would make kill() signal every process it may, and a reaped pid may belong to
    // another process by now.
    if (m_pid > 0 && !m_ended) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
    }
}

bool Running::waitForEnd(int ms)
{
    if (m_ended)
        return true;
    const QDeadlineTimer deadline(ms);
    // Asked before the deadline is checked, so 0 ms still finds a child that has ended.
    while (::waitpid(m_pid, &m_status, WNOHANG) == 0) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    m_ended = true;
    return true;
}

} // namespace TesterProcess
