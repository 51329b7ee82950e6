// SPDX-License-Identifier: GPL-3.0-or-later

#include "portload.h"

#include "kissframe.h"
#include "procfs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <thread>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto OpenLimit = std::chrono::seconds(30);
// Time for the window to settle after it opened the port, and after a stream for its report.
constexpr auto Settle = std::chrono::seconds(1);
// A window that stops taking bytes ends the stream here rather than hanging the benchmark.
constexpr auto StreamLimit = std::chrono::minutes(3);

// Must stay above frames: objects in one source file are initialised in order of definition, and
// frames is built from this one.
const QByteArray frame = Kiss::testFrame(QStringLiteral("Q0QQ"));
// Frames back to back, long enough to take the largest chunk from any point in the first frame.
const QByteArray frames = frame.repeated(70000 / frame.size());

} // namespace

// Each early return leaves a text in m_failure, so failure() has to be checked before measuring.
WindowUnderLoad::WindowUnderLoad()
{
    if (!m_device.isValid()) {
        m_failure = "no pseudo-terminal";
        return;
    }
    m_window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_window.start(QCoreApplication::applicationFilePath(), {QStringLiteral("window"), m_device.devicePath()});
    const QDeadlineTimer deadline(OpenLimit);
    // One read may bring only part of a line, hence the loop. waitForReadyRead() gives false on
    // timeout and when the process ends; the line read below is then not "open".
    while (!m_window.canReadLine() && m_window.waitForReadyRead(int(deadline.remainingTime())))
        continue;
    if (m_window.readLine().trimmed() != "open") {
        m_failure = "the window did not open its port";
        return;
    }
    std::this_thread::sleep_for(Settle);
}

WindowUnderLoad::~WindowUnderLoad()
{
    // Waiting reaps the window before the members go. m_window, declared after m_device, is
    // destroyed before it.
    m_window.kill();
    m_window.waitForFinished();
}

long WindowUnderLoad::idleTicks(std::chrono::milliseconds duration)
{
    const long before = cpuTicks(m_window.processId());
    std::this_thread::sleep_for(duration);
    return cpuTicks(m_window.processId()) - before;
}

LoadEffect WindowUnderLoad::send(const DeviceStream &stream)
{
    const qint64 pid = m_window.processId();
    // The peak restarts just before the resting figure is taken, so growth is not measured against
    // an older, higher peak.
    if (!resetPeakResident(pid))
        m_failure = "the kernel would not count the peak of resident memory afresh";
    const long restingKiB = residentKiB(pid);

    const long ticksBefore = cpuTicks(pid);
    const Clock::time_point start = Clock::now();
    const QDeadlineTimer deadline(StreamLimit);
    Clock::time_point due = start;
    for (std::size_t sent = 0; sent < stream.totalBytes; sent += stream.chunkBytes) {
        // The last chunk is cut to what is left: 10 bytes in chunks of 4 go as 4, 4 and 2.
        const std::size_t chunk = std::min(stream.chunkBytes, stream.totalBytes - sent);
        // Starts where the previous chunk left off within a frame, so the device sends unbroken
        // frames: with a 20-byte frame and 48-byte chunks, the second starts at offset 8. The
        // bytes are not copied, and offset plus chunk must fit in frames.
        const QByteArray bytes
                = QByteArray::fromRawData(frames.constData() + sent % std::size_t(frame.size()), qsizetype(chunk));
        if (!m_device.send(bytes, int(deadline.remainingTime())))
            break;
        // Counted from the last due time, not from now, so a late send does not slow the pace.
        // With no interval, due stays at start and the sleep returns at once.
        due += stream.interval;
        std::this_thread::sleep_until(due);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long ticks = cpuTicks(pid) - ticksBefore;

    std::this_thread::sleep_for(Settle);
    const long peakKiB = peakResidentKiB(pid);
    const long afterKiB = residentKiB(pid);
    if (afterKiB < 0)
        m_failure = "the window's process ended under the stream";

    // Ticks over ticks per second give CPU seconds: 150 ticks at 100 per second over 3 s make 50
    // percent.
    return {(peakKiB - restingKiB) / 1024.0, (afterKiB - restingKiB) / 1024.0,
            100.0 * double(ticks) / double(::sysconf(_SC_CLK_TCK)) / seconds};
}
