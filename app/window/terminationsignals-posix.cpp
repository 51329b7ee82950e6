// SPDX-License-Identifier: GPL-3.0-or-later

#include "terminationsignals.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler only writes the signal's number here; the event loop reads it.
int signalPipe[2] = {-1, -1};
int caughtSignal = 0;
// Whether an interrupt or a termination request has come already.
volatile std::sig_atomic_t userAsked = 0;

void onSignal(int number)
{
    // A second Ctrl-C or termination request ends the program at once, for when the user will not
    // wait. A hang-up is no user insisting: a closing terminal's shell and its kernel each send one.
    if (number != SIGHUP) {
        if (userAsked) {
            std::signal(number, SIG_DFL);
            std::raise(number);
            return;
        }
        userAsked = 1;
    }
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// Last, when the application object and the window are gone: the port is closed and unlocked.
void endByCaughtSignal()
{
    if (caughtSignal == 0)
        return;
    std::signal(caughtSignal, SIG_DFL);
    std::raise(caughtSignal);
}

void onSignalNoted()
{
    unsigned char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1) {
        if (caughtSignal == 0)
            caughtSignal = byte;
    }
    QApplication::closeAllWindows();
}

} // namespace

void endOnTerminationSignals()
{
    if (::pipe(signalPipe) != 0)
        return;
    for (const int end : signalPipe) {
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, &onSignalNoted);
    std::atexit(endByCaughtSignal);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : endingSignals) {
        struct sigaction previous = {};
        // An ignored signal stays ignored, as under nohup.
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction(number, &action, nullptr);
    }
}
