// SPDX-License-Identifier: GPL-3.0-or-later

#include "windowfigures.h"

#include "kissframe.h"
#include "procfs.h"
#include "pseudoterminal.h"
#include "reportbox.h"
#include "testerwindow.h"
#include "tncserver.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Far beyond any answer the window should give, so that a lost one ends the run.
constexpr int AnswerLimitMs = 10000;

// What the window sends with its callsign box as it starts, and what a TNC would pass back.
QByteArray testFrame()
{
    return Kiss::testFrame(QStringLiteral("Q0QQ"));
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(double ms)
{
    std::printf("%.3f\n", ms);
    std::fflush(stdout);
}

// The tester's window with its port open on a pseudo-terminal of this process or on a TNC server
// of this process over TCP, or why not.
struct OpenWindow
{
    explicit OpenWindow(FarEnd end)
        : farEnd(end)
    {
    }

    FarEnd farEnd;
    PseudoTerminal device;
    TncServer server;
    TesterWindow window;

    bool open()
    {
        const bool overTcp = farEnd == FarEnd::TcpServer;
        if (overTcp ? !server.isListening() : !device.isValid()) {
            std::fprintf(stderr, overTcp ? "No TCP server\n" : "No pseudo-terminal\n");
            return false;
        }
        const QString name = overTcp ? server.name() : device.devicePath();
        window.open(name);
        if (!window.isShownOpen() || (overTcp && !server.waitForClient())) {
            std::fprintf(stderr, "The window did not open %s\n", qPrintable(name));
            return false;
        }
        // The window's end of the connection is told it is connected a turn of the loop later.
        QTest::qWait(100);
        return true;
    }

    bool send(const QByteArray &bytes) { return farEnd == FarEnd::TcpServer ? server.send(bytes) : device.send(bytes); }

    // Whether the next count bytes the window writes come within the time.
    bool receive(qsizetype count, int timeoutMs)
    {
        if (farEnd == FarEnd::Device)
            return device.receive(count, timeoutMs).size() == count;
        const qsizetype total = received + count;
        received = server.receive(total, timeoutMs).size();
        return received == total;
    }

    qsizetype received = 0;
};

} // namespace

int showWindowOpenOn(const QString &device)
{
    TesterWindow window;
    window.open(device);
    if (!window.isShownOpen())
        return 1;
    std::puts("open");
    std::fflush(stdout);
    return QApplication::exec();
}

int measureReportDelays(int runs, FarEnd farEnd)
{
    OpenWindow tester(farEnd);
    if (!tester.open())
        return 1;

    QEventLoop reported;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setInterval(AnswerLimitMs);
    QObject::connect(&limit, &QTimer::timeout, &reported, &QEventLoop::quit);
    Clock::time_point shown;
    QObject::connect(tester.window.recvEdit, &QPlainTextEdit::textChanged, &reported, [&] {
        shown = Clock::now();
        reported.quit();
    });
    const QByteArray frame = testFrame();
    for (int run = 0; run < runs; ++run) {
        shown = {};
        if (!tester.send(frame))
            return 1;
        const Clock::time_point written = Clock::now();
        limit.start();
        reported.exec();
        if (shown == Clock::time_point())
            return 1;
        print(std::chrono::duration<double, std::milli>(shown - written).count());
        // Quiet between frames, as between a user's tests.
        QTest::qWait(100);
    }
    return 0;
}

int measureTransmitDelays(int runs, FarEnd farEnd)
{
    OpenWindow tester(farEnd);
    if (!tester.open())
        return 1;

    const int frameBytes = testFrame().size();
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point clicked = Clock::now();
        QTest::mouseClick(tester.window.sendButton, Qt::LeftButton);
        if (!tester.receive(frameBytes, AnswerLimitMs))
            return 1;
        print(msSince(clicked));
        QTest::qWait(50);
    }
    return 0;
}

int measureReportLineMemory(int lines)
{
    TesterWindow tester;
    auto *report = tester.dialog.findChild<ReportBox *>();
    if (!report)
        return 1;
    // Weighed once the window has drawn itself, as a user first sees it.
    QTest::qWait(500);
    const long before = residentKiB(::getpid());
    const QDateTime arrival = QDateTime::currentDateTime();
    for (int line = 1; line <= lines; ++line) {
        report->report(Kiss::testFrame(QString::number(line % 1000000)), arrival, 1200);
        // The box draws its last lines as a user would watch them come.
        if (line % 100 == 0)
            QCoreApplication::processEvents();
        if (line % ReportBox::KeptLines == 0 || line == lines)
            std::printf("%.1f\n", double(residentKiB(::getpid()) - before) / 1024);
    }
    std::fflush(stdout);
    return 0;
}
