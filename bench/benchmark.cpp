// SPDX-License-Identifier: GPL-3.0-or-later

#include "benchmark.h"

#include "launch.h"
#include "portload.h"
#include "samples.h"

#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// How much of everything one call measures; the full plan's figures are those of the goals.
struct Plan
{
    // Counted runs of each program; launches() adds one uncounted run of each beforehand.
    int launches;
    // How long the window is left alone with its port open while its processor ticks are counted.
    std::chrono::milliseconds idle;
    int reportRuns;
    int transmitRuns;
    // A duration, not an amount: trickle() works out the bytes from it, at one every 500 µs.
    std::chrono::seconds trickle;
    std::size_t floodBytes;
    std::chrono::seconds steady;
    // Has to exceed the lines the report box keeps, ReportBox::KeptLines or 10000, or there would
    // be no growth past a full box to measure. Both plans do.
    int reportLines;
};

// The values go by position, in the order of Plan's fields: a field added in the middle shifts the
// ones after it in both plans.
constexpr Plan fullPlan{15, 10s, 20, 20, 20s, 200'000'000, 60s, 30'000};
// Only enough to see that every measurement still works.
constexpr Plan quickPlan{3, 2s, 3, 5, 2s, 20'000'000, 5s, 12'000};

// Memory is weighed once the window has settled after it first showed.
constexpr int RestMs = 500;

// One line of the printed table. The first three texts are its cells as they stand; the fourth
// cell, the verdict, is worked out from met when the table is printed.
struct Row
{
    std::string figure;
    std::string measured;
    std::string goal;
    std::optional<bool> met; // none when the figure could not be measured
};

// Goes to standard error, so that standard output holds only the report and can be redirected into
// a file.
void progress(const std::string &what)
{
    std::fprintf(stderr, "=== %s\n", what.c_str());
}

// Rounds to whole seconds: 10000 ms gives "10 s". A plan's duration in seconds converts to
// milliseconds by itself on the way in.
std::string seconds(std::chrono::milliseconds duration)
{
    return fixed(std::chrono::duration<double>(duration).count(), 0) + " s";
}

// Keeps the figure and its goal in the table with the reason in place of a value. The empty met
// makes runBenchmark() return 1, even for a quick run.
Row failed(const std::string &figure, const std::string &goal, const std::string &why)
{
    return {figure, "not measured: " + why, goal, std::nullopt};
}

// Start-up and memory at rest come from the same launches, floor and tester in turn.
std::vector<Row> launches(const Plan &plan, const QString &tester, const QString &floor)
{
    const std::string startupFigure = "start-up";
    const std::string startupGoal = "≤ 1.2 × floor";
    const std::string memoryFigure = "memory at rest";
    const std::string memoryGoal = "≤ 1.15 × floor";
    progress("start-up and memory at rest: " + std::to_string(plan.launches) + " runs each, floor and tester in turn");

    Launcher launcher;
    if (!launcher.isValid())
        return {failed(startupFigure, startupGoal, "no X display"), failed(memoryFigure, memoryGoal, "no X display")};
    // The four sets grow together, one value each per round, so the same position in each belongs
    // to the same round. The ratios below depend on that.
    Samples testerMs, floorMs, testerMiB, floorMiB;
    // The first start of each reads its libraries from disk; later ones find them cached.
    launcher.run(floor, RestMs);
    launcher.run(tester, RestMs);
    // Taking turns spreads a slow spell of the machine over both programs, where two separate
    // blocks of runs would load it onto one of them.
    for (int run = 0; run < plan.launches; ++run) {
        const std::optional<Launch> floorRun = launcher.run(floor, RestMs);
        const std::optional<Launch> testerRun = launcher.run(tester, RestMs);
        if (!floorRun || !testerRun) {
            // One window that does not show gives up both figures, since a round with one half
            // missing has no ratio. If neither showed, the floor's is the one named.
            const std::string why = std::string(floorRun ? "the tester's" : "the floor's") + " window never showed";
            return {failed(startupFigure, startupGoal, why), failed(memoryFigure, memoryGoal, why)};
        }
        floorMs.add(floorRun->startupMs);
        testerMs.add(testerRun->startupMs);
        floorMiB.add(floorRun->residentMiB);
        testerMiB.add(testerRun->residentMiB);
    }

    // Each round gives its own ratio, and the median is taken of those. Floor runs of 100 and 200
    // ms against tester runs of 110 and 220 ms give 1.1 twice, although the times themselves
    // differ twofold.
    const Samples startupRatio = testerMs.dividedBy(floorMs);
    const Samples memoryRatio = testerMiB.dividedBy(floorMiB);
    // The limits 1.2 and 1.15 stand here as numbers and above as text: change both together, or
    // the table shows a goal other than the one applied. The same holds for the other
    // measurements.
    return {
            {startupFigure,
             startupRatio.summary(2) + " × floor; tester " + testerMs.summary(0) + " ms, floor " + floorMs.summary(0)
                     + " ms",
             startupGoal, startupRatio.median() <= 1.2},
            {memoryFigure,
             memoryRatio.summary(2) + " × floor; tester " + testerMiB.summary(1) + " MiB, floor " + floorMiB.summary(1)
                     + " MiB",
             memoryGoal, memoryRatio.median() <= 1.15},
    };
}

Row idle(const Plan &plan)
{
    const std::string figure = "idle, port open, " + seconds(plan.idle);
    const std::string goal = "0 ticks";
    progress(figure);
    WindowUnderLoad window;
    if (!window.failure().empty())
        return failed(figure, goal, window.failure());
    // The goal is exactly zero, so a single tick during the whole wait misses it.
    const long ticks = window.idleTicks(plan.idle);
    return {figure, std::to_string(ticks) + " ticks", goal, ticks == 0};
}

// What a program printed on standard output, if it ended well; its errors go to ours.
std::optional<QByteArray> outputOf(const QString &program, const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    // Waits without a time limit, so a child that hangs holds up the whole benchmark. The wait
    // also fails when the program could not be started; a crash or a non-zero exit code discards
    // whatever was printed before it.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    return child.readAllStandardOutput();
}

// The figures the window's own process takes of itself, one a line.
std::optional<Samples> windowFigures(const QStringList &role)
{
    // Starts this same program again, with the role as its arguments, so that the figures come
    // from a process of their own. The path is known only once the application object exists.
    const std::optional<QByteArray> output = outputOf(QCoreApplication::applicationFilePath(), role);
    if (!output)
        return std::nullopt;
    Samples samples;
    // What is no number is skipped, the empty piece behind the last line break among it:
    // "12.5\n13\n" splits into three pieces and gives two samples.
    for (const QByteArray &line : output->split('\n')) {
        bool isNumber = false;
        const double value = line.toDouble(&isNumber);
        if (isNumber)
            samples.add(value);
    }
    // No figures at all count as a failure, so callers that get samples can take a median or a
    // first value from them.
    return samples.isEmpty() ? std::nullopt : std::optional<Samples>(samples);
}

// Both delays, with the window's port open on a pseudo-terminal or on a TNC server over TCP.
std::string farEndOf(bool overTcp)
{
    return overTcp ? " over TCP" : "";
}

// These are the words the second process gets: 20 runs of "report" over TCP give "report 20 tcp",
// and on a pseudo-terminal the third word is left out.
QStringList roleArguments(const char *role, int runs, bool overTcp)
{
    QStringList arguments{QLatin1String(role), QString::number(runs)};
    if (overTcp)
        arguments.append(QStringLiteral("tcp"));
    return arguments;
}

Row reportDelay(const Plan &plan, bool overTcp)
{
    const std::string figure = "report delay" + farEndOf(overTcp) + ", " + std::to_string(plan.reportRuns) + " runs";
    const std::string goal = "499–512 ms, all " + std::to_string(plan.reportRuns);
    progress(figure);
    const std::optional<Samples> ms = windowFigures(roleArguments("report", plan.reportRuns, overTcp));
    if (!ms)
        return failed(figure, goal, "a frame was not reported");
    // Each figure has to lie within the range: one outlier misses the goal, however good the
    // median is.
    const std::size_t within = ms->countWithin(499, 512);
    return {figure,
            ms->summary(1) + " ms; " + std::to_string(within) + " of " + std::to_string(ms->count()) + " within", goal,
            within == ms->count()};
}

// Held to the median, unlike reportDelay(), so a single slow run does not decide the verdict.
Row transmitDelay(const Plan &plan, bool overTcp)
{
    const std::string figure
            = "transmit delay" + farEndOf(overTcp) + ", " + std::to_string(plan.transmitRuns) + " runs";
    const std::string goal = "≤ 5 ms median";
    progress(figure);
    const std::optional<Samples> ms = windowFigures(roleArguments("transmit", plan.transmitRuns, overTcp));
    if (!ms)
        return failed(figure, goal, "a frame did not reach the far end");
    return {figure, ms->summary(2) + " ms", goal, ms->median() <= 5};
}

// This and the three functions after it fix the far end, because the list in runBenchmark() holds
// plain functions that take nothing but the plan.
Row reportDelayOnDevice(const Plan &plan)
{
    return reportDelay(plan, false);
}

Row reportDelayOverTcp(const Plan &plan)
{
    return reportDelay(plan, true);
}

Row transmitDelayOnDevice(const Plan &plan)
{
    return transmitDelay(plan, false);
}

Row transmitDelayOverTcp(const Plan &plan)
{
    return transmitDelay(plan, true);
}

// Only the plus sign has to be added, as a negative number brings its own: 3 gives "+3.0 MiB" and
// -1.5 gives "-1.5 MiB".
std::string growth(double mib)
{
    return (mib < 0 ? "" : "+") + fixed(mib, 1) + " MiB";
}

Row trickle(const Plan &plan)
{
    const std::string figure = "trickle, 1 byte every 0.5 ms for " + seconds(plan.trickle);
    const std::string goal = "≤ 8 MiB";
    progress(figure);
    WindowUnderLoad window;
    // One byte per interval, so the total is the number of intervals: 20 s / 500 µs makes 40000
    // bytes, and the quick plan's 2 s makes 4000.
    const LoadEffect effect = window.send({1, 500us, std::size_t(plan.trickle / 500us)});
    if (!window.failure().empty())
        return failed(figure, goal, window.failure());
    return {figure, growth(effect.peakGrowthMiB), goal, effect.peakGrowthMiB <= 8};
}

Row flood(const Plan &plan)
{
    const std::string figure = "flood, " + std::to_string(plan.floodBytes / 1'000'000) + " MB without a pause";
    const std::string goal = "≤ 24 MiB at the peak / ≤ 16 MiB after";
    progress(figure);
    WindowUnderLoad window;
    // Chunks of 65536 bytes with no interval between them. The failure is asked for after the
    // sending and before the effect is used, as in the other two streams.
    const LoadEffect effect = window.send({65536, 0us, plan.floodBytes});
    if (!window.failure().empty())
        return failed(figure, goal, window.failure());
    // Both limits must hold: memory that stays below 24 MiB at the peak but is still 17 MiB up
    // afterwards misses the goal.
    return {figure, growth(effect.peakGrowthMiB) + " at the peak, " + growth(effect.afterGrowthMiB) + " after", goal,
            effect.peakGrowthMiB <= 24 && effect.afterGrowthMiB <= 16};
}

Row steadyStream(const Plan &plan)
{
    const std::string figure = "steady stream, 100 bytes every 52 ms for " + seconds(plan.steady);
    const std::string goal = "≤ 1 % of one core";
    progress(figure);
    WindowUnderLoad window;
    const std::chrono::microseconds interval = 52ms;
    // The division drops a part interval: 60 s / 52 ms gives 1153 chunks, or 115300 bytes, and the
    // quick plan's 5 s gives 96 chunks, or 9600 bytes.
    const LoadEffect effect = window.send({100, interval, std::size_t(plan.steady / interval) * 100});
    if (!window.failure().empty())
        return failed(figure, goal, window.failure());
    return {figure, fixed(effect.cpuPercent, 2) + " % (memory " + growth(effect.peakGrowthMiB) + ")", goal,
            effect.cpuPercent <= 1};
}

// The box keeps its last lines only: past them, more lines take no more memory.
Row reportLines(const Plan &plan)
{
    const std::string figure = "report box, " + std::to_string(plan.reportLines) + " lines";
    const std::string goal = "≤ 24 MiB, ≤ +2 MiB past the kept lines";
    progress(figure);
    const std::optional<Samples> mib = windowFigures({QStringLiteral("lines"), QString::number(plan.reportLines)});
    // The first figure is the growth once the box was full and the last the growth at the end.
    // With only one, the two would be the same and their difference would prove nothing.
    if (!mib || mib->count() < 2)
        return failed(figure, goal, "the window's process gave no figures");
    const double whenFull = mib->values().front();
    // Growth of 20 MiB when full and 21.5 at the end meets the goal; 20 and 23 misses it, although
    // 23 is below 24, because the box went on growing.
    const double atEnd = mib->values().back();
    return {figure, growth(atEnd) + " (" + growth(whenFull) + " once the box was full)", goal,
            atEnd <= 24 && atEnd - whenFull <= 2};
}

// The window test that closes the port with a full queue measures the longest gap of a timer
// meanwhile and hands it to Qt Test as its benchmark result; in CSV the value is the fourth field.
Row closing(const Plan &)
{
    const std::string figure = "closing with 1000 frames queued, device silent 3 s";
    const std::string goal = "≤ 100 ms";
    progress(figure);
    // The test program's path is a macro set from outside this source. Naming one test function
    // runs that one alone, and -csv picks Qt Test's comma-separated output.
    const std::optional<QByteArray> csv
            = outputOf(QStringLiteral(PELKOR_SERIALPORT_TEST),
                       {QStringLiteral("-csv"), QStringLiteral("closingKeepsTheWindowResponsive")});
    if (!csv)
        return failed(figure, goal, "the window test of closing failed");
    bool isNumber = false;
    double ms = 0;
    // Shorter lines are passed over. Each line with a fourth field overwrites both the value and
    // isNumber, so the last such line decides.
    for (const QByteArray &line : csv->split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() > 3)
            ms = fields.at(3).toDouble(&isNumber);
    }
    if (!isNumber)
        return failed(figure, goal, "the window test of closing gave no figure");
    return {figure, fixed(ms, 0) + " ms", goal, ms <= 100};
}

// The value of the first "key: value" or "key=value" line of a system file that has the key.
std::string systemValue(const char *file, const std::string &key, const std::string &unknown)
{
    // A file that cannot be opened yields no lines, so the caller gets the unknown text.
    std::ifstream lines(file);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind() from position 0 can match only at the start of the line, so a key further along
        // in a line does not count.
        if (line.rfind(key, 0) == 0) {
            // Skips blanks, the separator and an opening quote, and the end leaves out a closing
            // one: PRETTY_NAME="Some Linux 1" gives Some Linux 1. A key with nothing behind it is
            // passed over and the search goes on.
            const std::size_t value = line.find_first_not_of(" \t:=\"", key.size());
            const std::size_t end = line.find_last_not_of('"');
            if (value != std::string::npos)
                return line.substr(value, end + 1 - value);
        }
    }
    return unknown;
}

} // namespace

// Runs every measurement before it prints the table, launches() first with its two rows, then one
// row from each of the others. Returns 0 for success and 1 otherwise, fit for an exit code.
int runBenchmark(bool quick, const QString &tester, const QString &floor)
{
    const Plan &plan = quick ? quickPlan : fullPlan;
    std::vector<Row> rows = launches(plan, tester, floor);
    // One after the other, in the order of the table: loads that ran at the same time would spoil
    // each other's figures.
    for (Row (*measure)(const Plan &) : {idle, reportDelayOnDevice, reportDelayOverTcp, transmitDelayOnDevice,
                                         transmitDelayOverTcp, trickle, flood, steadyStream, reportLines, closing})
        rows.push_back(measure(plan));

    // The strings from systemValue() are temporaries that live until the end of this statement,
    // long enough for the pointers printf() gets.
    std::printf("\nMachine: %ld cores (%s), %s; Qt %s (built against %s); Release build.%s\n"
                "Figures: median (min–max) over the runs; ratios are taken run by run.\n\n",
                ::sysconf(_SC_NPROCESSORS_ONLN),
                systemValue("/proc/cpuinfo", "model name", "unknown processor").c_str(),
                systemValue("/etc/os-release", "PRETTY_NAME", "unknown system").c_str(), qVersion(), QT_VERSION_STR,
                quick ? " Quick run: few runs, short streams; not for comparison." : "");
    std::printf("| figure | measured | goal | |\n|---|---|---|---|\n");
    // Kept apart because they weigh differently: a figure that could not be measured fails any
    // run, while a missed goal fails only a full one.
    bool allMeasured = true;
    bool allMet = true;
    for (const Row &row : rows) {
        allMeasured = allMeasured && row.met.has_value();
        // A row without a measurement counts as not met here as well.
        allMet = allMet && row.met.value_or(false);
        const char *verdict = !row.met ? "failed" : *row.met ? "met" : "missed";
        std::printf("| %s | %s | %s | %s |\n", row.figure.c_str(), row.measured.c_str(), row.goal.c_str(), verdict);
    }
    // A quick run's figures come from too few runs and too short streams to be held to the goals.
    return allMeasured && (quick || allMet) ? 0 : 1;
}
