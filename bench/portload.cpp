#include "portload.h"

#include "kissframe.h"

#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto OpenLimit = std::chrono::seconds(30);
// Time for the window to settle after it opened the port, and after a stream for its report.
constexpr auto Settle = std::chrono::seconds(1);
constexpr auto SampleEvery = std::chrono::milliseconds(10);
// A window that stops taking bytes ends the stream here rather than hanging the benchmark.
constexpr auto StreamLimit = std::chrono::minutes(3);

const QByteArray frame = Kiss::testFrame(QStringLiteral("Q0QQ"));
// Frames back to back, long enough to take the largest chunk from any point in the first frame.
const QByteArray frames = frame.repeated(70000 / frame.size());

} // namespace

WindowUnderLoad::WindowUnderLoad()
{
    int slave = -1;
    char device[256] = {};
    if (::openpty(&m_master, &slave, device, nullptr, nullptr) != 0) {
        m_failure = "no pseudo-terminal";
        return;
    }
    ::close(slave);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    m_window = std::make_unique<ChildProcess>(std::vector<std::string>{selfExecutable(), "window", device},
                                              ChildProcess::Output::Read);
    const std::string said = m_window->readLine(int(std::chrono::milliseconds(OpenLimit).count()));
    if (said != "open") {
        m_failure = "the window did not open its port";
        return;
    }
    std::this_thread::sleep_for(Settle);
}

WindowUnderLoad::~WindowUnderLoad()
{
    m_window.reset();
    if (m_master >= 0)
        ::close(m_master);
}

long WindowUnderLoad::idleTicks(std::chrono::milliseconds duration)
{
    const long before = cpuTicks(m_window->pid());
    std::this_thread::sleep_for(duration);
    return cpuTicks(m_window->pid()) - before;
}

LoadEffect WindowUnderLoad::send(const DeviceStream &stream)
{
    const pid_t pid = m_window->pid();
    const long restingKiB = residentKiB(pid);
    m_peakKiB = restingKiB;
    m_nextSample = Clock::now();

    const long ticksBefore = cpuTicks(pid);
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + StreamLimit;
    Clock::time_point due = start;
    for (std::size_t sent = 0; sent < stream.totalBytes; sent += stream.chunkBytes) {
        const std::size_t chunk = std::min(stream.chunkBytes, stream.totalBytes - sent);
        if (!writeAll(frames.constData() + sent % std::size_t(frame.size()), chunk, deadline))
            break;
        due += stream.interval;
        std::this_thread::sleep_until(due);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long ticks = cpuTicks(pid) - ticksBefore;

    const Clock::time_point settled = Clock::now() + Settle;
    while (Clock::now() < settled) {
        sampleResident();
        std::this_thread::sleep_for(SampleEvery);
    }
    const long afterKiB = residentKiB(pid);
    if (afterKiB < 0)
        m_failure = "the window's process ended under the stream";

    return {(m_peakKiB - restingKiB) / 1024.0, (afterKiB - restingKiB) / 1024.0,
            100.0 * double(ticks) / double(::sysconf(_SC_CLK_TCK)) / seconds};
}

bool WindowUnderLoad::writeAll(const char *bytes, std::size_t count, Clock::time_point deadline)
{
    while (count > 0) {
        sampleResident();
        const ssize_t written = ::write(m_master, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= std::size_t(written);
            continue;
        }
        if (Clock::now() >= deadline)
            return false;
        // Full: the window has not taken the last bytes yet.
        pollfd writable = {m_master, POLLOUT, 0};
        ::poll(&writable, 1, int(SampleEvery.count()));
    }
    return true;
}

void WindowUnderLoad::sampleResident()
{
    const Clock::time_point now = Clock::now();
    if (now < m_nextSample)
        return;
    m_nextSample = now + SampleEvery;
    m_peakKiB = std::max(m_peakKiB, residentKiB(m_window->pid()));
}
