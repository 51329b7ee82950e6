// SPDX-License-Identifier: GPL-3.0-or-later

#include "missingdisplay.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// A message of Qt's as it came, its context's texts kept with it.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// The watch's state, which the message handler, a plain function, reaches here.
struct WatchState
{
    QString display;
    QList<HeldMessage> held;
    QtMessageHandler previousHandler = nullptr;
};

WatchState &state()
{
    static WatchState watch;
    return watch;
}

// Hands a held message to the handler the watch took over, as Qt gave it.
void handOn(const HeldMessage &message)
{
    const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                     message.category.constData());
    state().previousHandler(message.type, context, message.text);
}

// Qt's message handler while the watch lasts: holds each message, and on Qt's fatal one either
// ends the program with the tester's line or hands on all it held, and then the fatal one, for Qt
// to end it.
void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QList<HeldMessage> &held = state().held;
    HeldMessage message{type, context.file, context.line, context.function, context.category, text};
    if (type != QtFatalMsg) {
        held.append(message);
        return;
    }
    // The X platform's own warning tells that the display did not answer; any other failure, such
    // as a library missing, is Qt's to tell.
    for (const HeldMessage &before : std::as_const(held)) {
        if (before.text.contains(QLatin1String("could not connect to display"), Qt::CaseInsensitive)) {
            std::fprintf(stderr, "%s\n", unreachableDisplayText(state().display).toLocal8Bit().constData());
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }
    for (const HeldMessage &before : std::as_const(held))
        handOn(before);
    held.clear();
    handOn(message);
}

} // namespace

// Works without an application object: translate() then returns the English source text, as main()
// calls it before creating one.
QString missingDisplayText()
{
    return QCoreApplication::translate(
            "Dialog",
            "Pelkor Tester needs a desktop session to show its window, and none was found (DISPLAY and "
            "WAYLAND_DISPLAY are unset). Start it on the desktop, or over SSH log in with \"ssh -X\".");
}

QString unreachableDisplayText(const QString &display)
{
    return QCoreApplication::translate(
                   "Dialog",
                   "Pelkor Tester could not reach the display %1 to show its window. Check that DISPLAY names a "
                   "display that runs and lets this user in; over SSH, that the server allows X forwarding (\"ssh "
                   "-X\").")
            .arg(display);
}

UnreachableDisplayWatch::UnreachableDisplayWatch(const QString &display)
{
    if (display.isEmpty())
        return;
    WatchState &watch = state();
    watch.display = display;
    watch.previousHandler = qInstallMessageHandler(holdMessage);
    m_watching = true;
}

UnreachableDisplayWatch::~UnreachableDisplayWatch()
{
    end();
}

void UnreachableDisplayWatch::end()
{
    if (!m_watching)
        return;
    m_watching = false;
    WatchState &watch = state();
    qInstallMessageHandler(watch.previousHandler);
    for (const HeldMessage &message : std::as_const(watch.held))
        handOn(message);
    watch.held.clear();
}
