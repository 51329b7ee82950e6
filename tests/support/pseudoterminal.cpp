// SPDX-License-Identifier: GPL-3.0-or-later

#include "pseudoterminal.h"

#include "openfailure.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    // Qt's serial port removes its lock file just after it closes the device, and a closed
    // pseudo-terminal's number is given out again at once: a test beside this one may still hold
    // the lock of the number this one gets. Such numbers are held, so that no other test gets
    // them either, until one comes whose lock is free.
    std::vector<std::pair<int, int>> locked;
    for (int tries = 0; tries < 32 && m_master < 0; ++tries) {
        int master = -1;
        int slave = -1;
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            break;
        const QString path = QString::fromLocal8Bit(name);
        if (QFile::exists(OpenFailure::lockFilePath(path))) {
            locked.emplace_back(master, slave);
            continue;
        }
        // The device is free until the tester opens it, as a serial port nobody uses.
        ::close(slave);
        m_master = master;
        m_devicePath = path;
    }
    for (const auto &[master, slave] : locked) {
        ::close(slave);
        ::close(master);
    }
    if (m_master < 0)
        return;
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // A tester started by the test must not hold the master too: closing it would then not hang up.
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal()
{
    closeMaster();
}

termios PseudoTerminal::settings() const
{
    termios attributes = {};
    ::tcgetattr(m_master, &attributes);
    return attributes;
}

bool PseudoTerminal::send(const QByteArray &bytes, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::write(m_master, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (written > 0) {
            sent += written;
            continue;
        }
        if ((errno != EAGAIN && errno != EINTR) || deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pollfd writable = {m_master, POLLOUT, 0};
        ::poll(&writable, 1, 10);
    }
    return true;
}

QByteArray PseudoTerminal::receive(qsizetype count, int timeoutMs)
{
    return readMaster(m_master, count, QDeadlineTimer(timeoutMs), true);
}

std::future<QByteArray> PseudoTerminal::receiveLater(int delayMs, qsizetype count, int timeoutMs,
                                                     std::atomic_bool *started)
{
    return std::async(std::launch::async, [master = m_master, delayMs, count, timeoutMs, started] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        if (started)
            *started = true;
        return readMaster(master, count, QDeadlineTimer(timeoutMs), false);
    });
}

QByteArray PseudoTerminal::readMaster(int master, qsizetype count, const QDeadlineTimer &deadline, bool runEvents)
{
    QByteArray bytes;
    while (bytes.size() < count && !deadline.hasExpired()) {
        if (runEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pollfd readable = {master, POLLIN, 0};
        if (::poll(&readable, 1, 10) <= 0 || !(readable.revents & POLLIN))
            continue;
        char chunk[512];
        const ssize_t got = ::read(master, chunk, sizeof chunk);
        if (got > 0)
            bytes.append(chunk, int(got));
    }
    return bytes;
}

QByteArray PseudoTerminal::takeWaiting()
{
    QByteArray bytes;
    char chunk[512];
    for (ssize_t got; (got = ::read(m_master, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, int(got));
    return bytes;
}

QByteArray PseudoTerminal::receiveFor(int ms)
{
    return receive(std::numeric_limits<qsizetype>::max(), ms);
}

void PseudoTerminal::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

int PseudoTerminal::openCount() const
{
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &entry : descriptors.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.symLinkTarget() == m_devicePath)
            ++count;
    }
    return count;
}
