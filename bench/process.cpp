/*
 * Starts a program with posix_spawn, takes its output through a pipe, and reads memory and CPU
 * figures of a process from /proc. readLine() and finish() share one buffer, so bytes read beyond
 * a line are kept for the next call. The pid is positive only while a started child has not been
 * reaped; finish() and kill() both reset it, so a number the system may have given to another
 * process is not signalled. The /proc functions work on a bare pid and need no ChildProcess.
 */
#include "process.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

ChildProcess::ChildProcess(const std::vector<std::string> &arguments, Output output)
{
    // Borrows the strings' memory, which only has to last until the spawn returns. The first
    // argument is the program's path; PATH is not searched.
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == Output::Read) {
        // Close-on-exec keeps the pipe's own descriptors out of the child; the copy made by dup2
        // on standard output lacks the flag and stays open.
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its writing end, or its reads would never meet end of file and
    // finish() would hang.
    if (output == Output::Read) {
        ::close(pipeEnds[1]);
        m_output = pipeEnds[0];
    }
}

ChildProcess::~ChildProcess()
{
    kill();
    if (m_output >= 0)
        ::close(m_output);
}

std::string ChildProcess::readLine(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Looks in the buffer before waiting, as one read may bring several lines: after
        // "a\nb\nc", two calls return without polling and "c" stays for later.
        const std::size_t end = m_unread.find('\n');
        if (end != std::string::npos) {
            const std::string line = m_unread.substr(0, end);
            m_unread.erase(0, end + 1);
            return line;
        }
        const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable = {m_output, POLLIN, 0};
        // On timeout a partial line stays in the buffer. An empty line from the child gives the
        // same result as a timeout.
        if (m_output < 0 || left.count() <= 0 || ::poll(&readable, 1, int(left.count())) <= 0)
            return {};
        char chunk[512];
        const ssize_t got = ::read(m_output, chunk, sizeof chunk);
        if (got <= 0)
            return {};
        m_unread.append(chunk, std::size_t(got));
    }
}

bool ChildProcess::finish(std::string *output)
{
    // Drained before waiting: a child blocked on a full pipe would never end.
    if (m_output >= 0) {
        char chunk[4096];
        ssize_t got;
        while ((got = ::read(m_output, chunk, sizeof chunk)) > 0)
            m_unread.append(chunk, std::size_t(got));
    }
    if (output)
        *output = m_unread;
    int status = 0;
    if (m_pid <= 0 || ::waitpid(m_pid, &status, 0) != m_pid)
        return false;
    m_pid = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ChildProcess::kill()
{
    // A pid of -1 passed to the system's kill would signal every process this user may signal.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::string selfExecutable()
{
    char path[PATH_MAX] = {};
    // readlink() writes no terminator, so the length it returns sets the string's end.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, std::size_t(length)) : std::string();
}

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // stol() skips the blanks after the key and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    // The command name in parentheses may hold spaces; the fields after it do not.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long user = 0;
    long system = 0;
    // State is field 3 of the line, user time 14 and system time 15.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14)
            user = std::stol(field);
        else if (number == 15)
            system = std::stol(field);
    }
    return user + system;
}
