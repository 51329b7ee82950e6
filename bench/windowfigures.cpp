// SPDX-License-Identifier: GPL-3.0-or-later

#include "windowfigures.h"

#include "kissframe.h"
#include "pseudoterminal.h"
#include "testerwindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>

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

// The tester's window with its port open on a pseudo-terminal of this process, or why not.
struct OpenWindow
{
    PseudoTerminal device;
    TesterWindow window;

    bool open()
    {
        if (!device.isValid()) {
            std::fprintf(stderr, "No pseudo-terminal\n");
            return false;
        }
        window.open(device.devicePath());
        if (!window.isShownOpen()) {
            std::fprintf(stderr, "The window did not open %s\n", qPrintable(device.devicePath()));
            return false;
        }
        return true;
    }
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

int measureReportDelays(int runs)
{
    OpenWindow tester;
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
        if (!tester.device.send(frame))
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

int measureTransmitDelays(int runs)
{
    OpenWindow tester;
    if (!tester.open())
        return 1;

    const int frameBytes = testFrame().size();
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point clicked = Clock::now();
        QTest::mouseClick(tester.window.sendButton, Qt::LeftButton);
        if (tester.device.receive(frameBytes, AnswerLimitMs).size() != frameBytes)
            return 1;
        print(msSince(clicked));
        QTest::qWait(50);
    }
    return 0;
}
