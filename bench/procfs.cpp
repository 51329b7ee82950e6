// SPDX-License-Identifier: GPL-3.0-or-later

#include "procfs.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string procFile(long long pid, const char *name)
{
    return "/proc/" + std::to_string(pid) + "/" + name;
}

long statusKiB(long long pid, const std::string &key)
{
    std::ifstream status(procFile(pid, "status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    }
    return -1;
}

} // namespace

long residentKiB(long long pid)
{
    return statusKiB(pid, "VmRSS:");
}

long peakResidentKiB(long long pid)
{
    return statusKiB(pid, "VmHWM:");
}

bool resetPeakResident(long long pid)
{
    std::ofstream clearRefs(procFile(pid, "clear_refs"));
    clearRefs << "5";
    clearRefs.flush();
    return bool(clearRefs);
}

long cpuTicks(long long pid)
{
    std::ifstream stat(procFile(pid, "stat"));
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
