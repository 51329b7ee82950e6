// SPDX-License-Identifier: GPL-3.0-or-later

#include "benchmark.h"
#include "windowfigures.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "Usage: pelkor-bench [--quick] TESTER FLOOR\n"
                 "  TESTER, FLOOR: the tester's and the floor program's executables\n");
}

// The roles in which the benchmark starts itself again, each with the tester's window in the process.
int windowRole(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString role = QString::fromLocal8Bit(argv[1]);
    const int count = argc > 2 ? std::atoi(argv[2]) : 0;
    if (role == QLatin1String("window") && argc == 3)
        return showWindowOpenOn(QString::fromLocal8Bit(argv[2]));
    // A third argument "tcp" puts a TNC server over TCP at the far end instead of a pseudo-terminal.
    const FarEnd farEnd = argc > 3 && std::strcmp(argv[3], "tcp") == 0 ? FarEnd::TcpServer : FarEnd::Device;
    if (role == QLatin1String("report") && count > 0)
        return measureReportDelays(count, farEnd);
    if (role == QLatin1String("transmit") && count > 0)
        return measureTransmitDelays(count, farEnd);
    if (role == QLatin1String("lines") && count > 0)
        return measureReportLineMemory(count);
    usage();
    return 2;
}

bool isWindowRole(const char *argument)
{
    for (const char *role : {"window", "report", "transmit", "lines"}) {
        if (std::strcmp(argument, role) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && isWindowRole(argv[1]))
        return windowRole(argc, argv);

    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    if (argc != 3 + int(quick)) {
        usage();
        return 2;
    }
    QCoreApplication app(argc, argv);
    return runBenchmark(quick, QString::fromLocal8Bit(argv[1 + int(quick)]),
                        QString::fromLocal8Bit(argv[2 + int(quick)]));
}
