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

// The program at the path, started as start() starts it, and killed when this goes unless it has
// ended by then: a test that fails half-way leaves no program behind.
class Running
{
public:
    explicit Running(const char *path);
    ~Running();
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

    // -1 when it could not start.
    pid_t pid() const { return m_pid; }
    // Whether it has ended within the time, the event loop running meanwhile; 0 asks only whether
    // it has ended already.
    bool waitForEnd(int ms);
    // How it ended, as waitpid() tells it, once waitForEnd() has returned true.
    int status() const { return m_status; }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
};

} // namespace TesterProcess

#endif // TESTERPROCESS_H
