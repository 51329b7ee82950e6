#include "windowfigures.h"

#include "kissframe.h"
#include "pseudoterminal.h"
#include "testerwindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Far beyond any answer the window should give, so that a lost one ends the run.
constexpr int AnswerLimitMs = 10000;
// Closing may wait for the queue to go out: at 1200 baud 700 frames take over three minutes.
constexpr int ClosingLimitMs = 300000;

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

int measureClosingAnswer(int frames, int pauseMs)
{
    OpenWindow tester;
    if (!tester.open())
        return 1;

    for (int frame = 0; frame < frames; ++frame)
        QTest::mouseClick(tester.window.sendButton, Qt::LeftButton);
    // The device's buffer fills; the rest waits in the tester.
    QTest::qWait(200);

    // A timer with nothing to do answers as soon as the event loop runs again.
    Clock::time_point lastTick = Clock::now();
    double longestMs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestMs = std::max(longestMs, msSince(lastTick));
        lastTick = Clock::now();
    });

    const qsizetype expected = qsizetype(frames) * testFrame().size();
    std::atomic<qsizetype> arrived = 0;
    std::atomic<bool> stopReading = false;
    std::thread device;
    const auto close = [&] {
        device = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            while (arrived < expected && !stopReading)
                arrived += tester.device.receive(expected - arrived, 100).size();
        });
        QTest::mouseClick(tester.window.closeButton, Qt::LeftButton);
    };

    ticker.start();
    lastTick = Clock::now();
    QTimer::singleShot(50, tester.window.closeButton, close);
    const bool closed = QTest::qWaitFor([&] { return tester.window.isShownClosed(); }, ClosingLimitMs);
    // Whatever follows the close is part of its answer too.
    QTest::qWait(200);
    ticker.stop();
    // Bytes still on their way once the port shows closed have a moment to arrive.
    const bool allArrived = QTest::qWaitFor([&] { return arrived == expected; }, 2000);
    stopReading = true;
    if (device.joinable())
        device.join();
    if (!allArrived)
        std::fprintf(stderr, "Only %lld of the %lld queued bytes reached the device\n", static_cast<long long>(arrived),
                     static_cast<long long>(expected));
    if (!closed)
        return 1;
    print(longestMs);
    return 0;
}
