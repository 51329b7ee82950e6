// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TESTERPROCESS_H
#define TESTERPROCESS_H

#include <QString>
#include <QStringList>

#include <sys/types.h>

// The real program, as the tests that end it or drive its window from outside start it.
namespace TesterProcess {

// The program at the path started as from a terminal, SIGINT, SIGTERM and SIGHUP with their
// default action and none blocked, whatever this process does with them; -1 when it cannot start.
pid_t start(const char *path);

// Runs xdotool with the arguments, for at most 20 s; whether it succeeded, and what it printed,
// trimmed, into output where one is given.
bool runXdotool(const QStringList &arguments, QString *output = nullptr);

} // namespace TesterProcess

#endif // TESTERPROCESS_H
