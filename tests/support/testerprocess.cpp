// SPDX-License-Identifier: GPL-3.0-or-later

#include "testerprocess.h"

#include <QByteArray>
#include <QProcess>

#include <csignal>

#include <spawn.h>

namespace TesterProcess {

pid_t start(const char *path)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signalSet, number);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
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
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace TesterProcess
