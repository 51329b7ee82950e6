// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PSEUDOTERMINAL_H
#define PSEUDOTERMINAL_H

#include <QByteArray>
#include <QString>

#include <atomic>
#include <future>

#include <termios.h>

class QDeadlineTimer;

// A real pseudo-terminal standing in for the serial device: the tester opens its slave
// side by path, the test holds the master side as the TNC would.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString devicePath() const { return m_devicePath; }

    // Line settings of the device, as the tester left them.
    termios settings() const;

    // Bytes as the TNC would send them to the host. When the line is full, waits for the tester
    // to take what came before, running the event loop meanwhile, for up to timeoutMs.
    bool send(const QByteArray &bytes, int timeoutMs = 5000);

    // Reads what the tester wrote, running the event loop meanwhile, until count bytes
    // have come or timeoutMs has passed.
    QByteArray receive(qsizetype count, int timeoutMs = 5000);
    // Returns what the tester has written and the master not yet read, without waiting; empty
    // when nothing waits or the master is closed.
    QByteArray takeWaiting();
    // Everything the tester writes within the given time.
    QByteArray receiveFor(int ms);
    // As receive(), on a thread of its own that starts reading only after delayMs, as a device
    // that takes nothing for a while; started tells when it has begun.
    std::future<QByteArray> receiveLater(int delayMs, qsizetype count, int timeoutMs,
                                         std::atomic_bool *started = nullptr);

    // As if the device went away under the tester.
    void closeMaster();

    // How many descriptors of this process have the device open.
    int openCount() const;

private:
    static QByteArray readMaster(int master, qsizetype count, const QDeadlineTimer &deadline, bool runEvents);

    int m_master = -1;
    QString m_devicePath;
};

#endif // PSEUDOTERMINAL_H
