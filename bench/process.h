#ifndef PROCESS_H
#define PROCESS_H

#include <string>
#include <vector>

#include <sys/types.h>

// A program started by the benchmark.
class ChildProcess
{
public:
    // Read: its standard output comes through a pipe, its errors go to the terminal.
    // Discard: both go nowhere, for programs that are only timed and weighed.
    enum class Output { Read, Discard };

    ChildProcess(const std::vector<std::string> &arguments, Output output);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool isRunning() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // One line of output without its end; empty when none came within timeoutMs.
    std::string readLine(int timeoutMs);
    // Waits for the end: everything it still wrote, and whether it ended with status 0.
    bool finish(std::string *output);
    void kill();

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_unread;
};

// The benchmark's own executable, to start it again in another role.
std::string selfExecutable();

// What /proc tells of a running process: resident memory, and CPU time used in clock ticks
// (user and system). Both are -1 once it is gone.
long residentKiB(pid_t pid);
long cpuTicks(pid_t pid);

#endif // PROCESS_H
