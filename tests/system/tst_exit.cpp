// SPDX-License-Identifier: GPL-3.0-or-later

#include "devicefaults.h"
#include "framebytes.h"
#include "pseudoterminal.h"
#include "testerprocess.h"
#include "testerwindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <csignal>

#include <sys/wait.h>

extern char **environ;

// How the program ends: "Quit", Escape and closing the window each end it with exit code 0; an
// interrupt, a termination request or a hang-up ends it the same way, then by that signal.
class ExitTest : public QObject
{
    Q_OBJECT

private slots:
    void programEnds_data();
    void programEnds();
    void eventLoopEnds_data();
    void eventLoopEnds();
    void queuedFramesOutliveTheWindow_data();
    void queuedFramesOutliveTheWindow();
    void stuckTransmitterLetsTheProgramEnd();
    void signalEndsLikeQuit_data();
    void signalEndsLikeQuit();
    void returnKeepsTheWindow_data();
    void returnKeepsTheWindow();
};

namespace {

// A loaded machine may take a while to start a Qt program.
constexpr int StartMs = 20000;
constexpr int EndMs = 20000;

const QString xdotool = QStringLiteral("xdotool");

// The program's one window; this process shows windows of the same title too.
QString findTesterWindow(qint64 pid)
{
    QString found;
    if (!TesterProcess::runXdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                    QStringLiteral("^Pelkor Tester$")},
                                   &found))
        return QString();
    const QStringList windows = found.split(QLatin1Char('\n'));
    return windows.size() == 1 ? windows.constFirst().trimmed() : QString();
}

// Moves the real pointer onto a point of the window, then runs what follows there.
bool pointAt(const QString &window, QPoint point, const QStringList &then)
{
    return TesterProcess::runXdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                                 QStringLiteral("--window"), window, QString::number(point.x()),
                                                 QString::number(point.y())}
                                     + then);
}

// The lock file Qt Serial Port takes for the device, wherever it keeps them; empty if there is none.
QString lockFileOf(const QString &devicePath)
{
    const QString name = QStringLiteral("LCK..")
            + devicePath.mid(int(qstrlen("/dev/"))).replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const QString &directory :
         {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QStringLiteral("/etc/locks"),
          QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"), QDir::tempPath()}) {
        const QString path = directory + QLatin1Char('/') + name;
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

// The process a lock file names in its first line.
qint64 lockOwner(const QString &lockFile)
{
    QFile file(lockFile);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : -1;
}

#ifdef PELKOR_HAVE_XLIB
// What a window manager does when the user closes a window; an empty string once sent.
QString askToClose(unsigned long window);
#endif

// Closes the window as the user would: "quit" clicks Quit, "escape" presses Escape in the widget
// named where, "close" is the window system's close request.
void closeWindow(Dialog &dialog, const QString &how, const QString &where)
{
    if (how == QLatin1String("quit")) {
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("QuitButton")), Qt::LeftButton);
    } else if (how == QLatin1String("escape")) {
        QWidget *widget = dialog.findChild<QWidget *>(where);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Escape);
    } else {
        // As the window system hands over a close request: to the window, not the widget.
        QCloseEvent close;
        QCoreApplication::sendEvent(dialog.windowHandle(), &close);
    }
}

} // namespace

void ExitTest::programEnds_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("Quit clicked") << QStringLiteral("quit");
    QTest::newRow("Escape pressed") << QStringLiteral("escape");
    QTest::newRow("window closed") << QStringLiteral("close");
}

// The real program, started as a user would, its window found and used through the X server.
void ExitTest::programEnds()
{
    QFETCH(QString, how);

    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("The program's window is driven through an X server");
    if (QStandardPaths::findExecutable(xdotool).isEmpty())
        QSKIP("xdotool is not installed");
#ifndef PELKOR_HAVE_XLIB
    if (how == QLatin1String("close"))
        QSKIP("Built without Xlib, which sends the window manager's close request");
#endif

    QProcess tester;
    tester.setProcessChannelMode(QProcess::MergedChannels);
    tester.start(QStringLiteral(PELKOR_TESTER), QStringList());
    QVERIFY2(tester.waitForStarted(StartMs), qPrintable(tester.errorString()));
    const auto cleanUp = qScopeGuard([&tester] {
        if (tester.state() != QProcess::NotRunning) {
            tester.kill();
            tester.waitForFinished();
        }
    });

    const QString window = findTesterWindow(tester.processId());
    QVERIFY2(!window.isEmpty(), "The program's window never appeared");

    // Shown and waiting: it does not end by itself.
    QTest::qWait(300);
    QCOMPARE(tester.state(), QProcess::Running);

    if (how == QLatin1String("quit")) {
        // The real pointer, moved onto the middle of "Quit" and clicked.
        QVERIFY(TesterProcess::runXdotool({QStringLiteral("windowraise"), window}));
        QVERIFY(TesterProcess::runXdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                           QStringLiteral("--window"), window, QStringLiteral("497"),
                                           QStringLiteral("273"), QStringLiteral("click"), QStringLiteral("1")}));
    } else if (how == QLatin1String("escape")) {
        // Sent to the window itself, so no other window can have the keyboard focus meanwhile. The key's
        // release may find the window gone already, which xdotool reports as a failure.
        TesterProcess::runXdotool(
                {QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("Escape")});
    } else {
#ifdef PELKOR_HAVE_XLIB
        const QString problem = askToClose(window.toULong());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
#endif
    }

    const bool ended = tester.waitForFinished(EndMs);
    const QByteArray output = tester.readAll();
    QVERIFY2(ended, output.constData());
    QCOMPARE(tester.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tester.exitCode() == 0,
             qPrintable(QStringLiteral("exit code %1: %2").arg(tester.exitCode()).arg(QString::fromLocal8Bit(output))));
}

void ExitTest::eventLoopEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("where"); // the widget Escape is pressed in
    QTest::addColumn<bool>("portOpen");

    QTest::newRow("Quit clicked") << QStringLiteral("quit") << QString() << false;
    QTest::newRow("Quit clicked, port open") << QStringLiteral("quit") << QString() << true;
    for (const char *where : {"QuitButton", "recvEdit", "portBox", "baudRateBox", "Callsign", "sendButton"})
        QTest::addRow("Escape in %s", where) << QStringLiteral("escape") << QString::fromLatin1(where) << false;
    QTest::newRow("Escape, port open") << QStringLiteral("escape") << QStringLiteral("Callsign") << true;
    QTest::newRow("window closed") << QStringLiteral("close") << QString() << false;
    QTest::newRow("window closed, port open") << QStringLiteral("close") << QString() << true;
}

// The window in this process, run by the application's event loop as main() runs it: the loop
// ends with 0 once the window is closed.
void ExitTest::eventLoopEnds()
{
    QFETCH(QString, how);
    QFETCH(QString, where);
    QFETCH(bool, portOpen);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    {
        TesterWindow window;
        if (portOpen) {
            window.open(device.devicePath());
            QVERIFY(window.isShownOpen());
        }
        QSignalSpy rejected(&window.dialog, &QDialog::rejected);
        QSignalSpy accepted(&window.dialog, &QDialog::accepted);

        QObject context;
        QTimer::singleShot(0, &context, [&] { closeWindow(window.dialog, how, where); });
        QTimer::singleShot(EndMs, &context, [] { QCoreApplication::exit(99); });

        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!window.dialog.isVisible());
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(window.warnings().isEmpty());
    }
    // What main() does next: the window goes, and with it the port.
    QCOMPARE(device.openCount(), 0);
}

void ExitTest::queuedFramesOutliveTheWindow_data()
{
    programEnds_data();
}

// More frames queued than the device takes before it starts reading, 2 s after the window
// closes: the window goes at once, and the event loop goes on until they are out and the port is
// closed.
void ExitTest::queuedFramesOutliveTheWindow()
{
    QFETCH(QString, how);

    constexpr int Frames = 1000;
    const QByteArray frame = kissFrameFrom("a260a2a24040");
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.open(device.devicePath());
    QVERIFY(window.isShownOpen());
    window.callsign->setText(QStringLiteral("Q0QQ"));
    for (int i = 0; i < Frames; ++i)
        window.sendButton->click();

    // The device starts to read only once the window has gone, so the frames are still queued
    // when it goes, however long the close takes to be seen.
    std::atomic_bool deviceReads{false};
    std::future<QByteArray> received;
    bool goneWhileQueued = false;
    QObject context;
    QObject::connect(&window.dialog, &QDialog::finished, &context, [&] {
        goneWhileQueued = !window.dialog.isVisible() && device.openCount() == 1;
        received = device.receiveLater(2000, Frames * frame.size(), 60000, &deviceReads);
    });
    QTimer::singleShot(0, &context, [&] { closeWindow(window.dialog, how, QStringLiteral("Callsign")); });
    QTimer::singleShot(60000, &context, [] { QCoreApplication::exit(99); });

    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(goneWhileQueued);
    QVERIFY(received.valid());
    QVERIFY(deviceReads);
    // Closed by the loop, not left to the window's destructor.
    QCOMPARE(device.openCount(), 0);
    const QByteArray bytes = received.get();
    QCOMPARE(bytes.size(), Frames * frame.size());
    QVERIFY(bytes == frame.repeated(Frames));
}

// A transmitter that never finishes sending the last frame: the event loop ends once the close's
// time is up, and the window then goes as main() lets it go, neither of them waiting for the
// transmitter.
void ExitTest::stuckTransmitterLetsTheProgramEnd()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    DeviceFaults::set(device.devicePath(), DeviceFaults::Faults::stuckTransmitter());
    const auto cleanUp = qScopeGuard([] { DeviceFaults::clear(); });
    {
        TesterWindow window;
        window.open(device.devicePath());
        QVERIFY(window.isShownOpen());

        QObject context;
        // In one turn, so that the frame is still queued when the port closes.
        QTimer::singleShot(0, &context, [&] {
            window.transmit(QStringLiteral("Q0QQ"));
            closeWindow(window.dialog, QStringLiteral("quit"), QString());
        });
        QTimer::singleShot(EndMs, &context, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(DeviceFaults::isTransmitterBusy());
    }
    QVERIFY(DeviceFaults::isTransmitterBusy());
    DeviceFaults::clear();
    QTRY_COMPARE(device.openCount(), 0);
}

void ExitTest::signalEndsLikeQuit_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("times");
    QTest::addColumn<bool>("endsAtOnce");
    QTest::addColumn<bool>("deviceVanishes");

    QTest::newRow("SIGINT, Ctrl-C") << int(SIGINT) << 1 << false << false;
    QTest::newRow("SIGTERM, logout") << int(SIGTERM) << 1 << false << false;
    QTest::newRow("SIGHUP, terminal closed") << int(SIGHUP) << 1 << false << false;
    // The shell and the kernel each send one when the terminal window closes.
    QTest::newRow("SIGHUP twice") << int(SIGHUP) << 2 << false << false;
    QTest::newRow("SIGINT twice: the user insists") << int(SIGINT) << 2 << true << false;
    QTest::newRow("SIGTERM twice: the user insists") << int(SIGTERM) << 2 << true << false;
    // With no window left, nothing is told: the program just ends.
    QTest::newRow("SIGTERM, then the device vanishes") << int(SIGTERM) << 1 << false << true;
}

// The real program with its port open and more frames queued than the device holds: the signal
// lets them all go out, the port's lock goes, and the program then ends by the signal. The
// same signal again from the user ends it at once.
void ExitTest::signalEndsLikeQuit()
{
    QFETCH(int, signalNumber);
    QFETCH(int, times);
    QFETCH(bool, endsAtOnce);
    QFETCH(bool, deviceVanishes);

    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("The program's window is driven through an X server");
    if (QStandardPaths::findExecutable(xdotool).isEmpty())
        QSKIP("xdotool is not installed");

    // Where the widgets lie, from a window of the same form here, gone before the program's shows.
    QPoint portField;
    QPoint openButton;
    QPoint sendButton;
    QPoint baudRateBox;
    {
        TesterWindow layout;
        const auto centreOf = [&layout](QWidget *widget) {
            return widget->mapTo(&layout.dialog, widget->rect().center());
        };
        portField = centreOf(layout.portBox->lineEdit());
        openButton = centreOf(layout.openButton);
        sendButton = centreOf(layout.sendButton);
        baudRateBox = centreOf(layout.baudRateBox);
    }

    constexpr int Frames = 1000;
    const QByteArray frame = kissFrameFrom("a260a2a24040");
    PseudoTerminal device;
    QVERIFY(device.isValid());

    TesterProcess::Running tester(PELKOR_TESTER);
    QVERIFY(tester.pid() > 0);
    const QString window = findTesterWindow(tester.pid());
    QVERIFY2(!window.isEmpty(), "The program's window never appeared");
    QVERIFY(TesterProcess::runXdotool({QStringLiteral("windowraise"), window}));

    QVERIFY(pointAt(window, portField, {QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY(TesterProcess::runXdotool(
            {QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("ctrl+a")}));
    QVERIFY(TesterProcess::runXdotool(
            {QStringLiteral("type"), QStringLiteral("--window"), window, device.devicePath()}));
    QVERIFY(pointAt(window, openButton, {QStringLiteral("click"), QStringLiteral("1")}));
    // The program's own lock: one left by an earlier owner that died is taken over.
    QString lockFile;
    QTRY_VERIFY_WITH_TIMEOUT(lockOwner(lockFile = lockFileOf(device.devicePath())) == tester.pid(), StartMs);

    QVERIFY(pointAt(window, sendButton,
                    {QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(Frames),
                     QStringLiteral("--delay"), QStringLiteral("1"), QStringLiteral("1")}));
    // The wheel then picks 4800 baud: once the device has it, the program has taken every press before.
    QVERIFY(pointAt(window, baudRateBox, {QStringLiteral("click"), QStringLiteral("5")}));
    const auto outputSpeed = [&device] {
        const termios line = device.settings();
        return ::cfgetospeed(&line);
    };
    QTRY_VERIFY_WITH_TIMEOUT(outputSpeed() == speed_t(B4800), EndMs);

    QCOMPARE(::kill(tester.pid(), signalNumber), 0);
    for (int i = 1; i < times; ++i) {
        QTest::qWait(100);
        QCOMPARE(::kill(tester.pid(), signalNumber), 0);
    }
    if (endsAtOnce) {
        QVERIFY(tester.waitForEnd(EndMs));
        QVERIFY2(WIFSIGNALED(tester.status()), qPrintable(QStringLiteral("wait status %1").arg(tester.status())));
        QCOMPARE(WTERMSIG(tester.status()), signalNumber);
        // Left behind by a program that did not wait for its port.
        QFile::remove(lockFile);
        return;
    }
    // The device takes nothing yet: the program waits for it, the port still locked.
    QTest::qWait(1000);
    QVERIFY(!tester.waitForEnd(0));
    QVERIFY(QFileInfo::exists(lockFile));

    if (deviceVanishes) {
        device.closeMaster();
        QVERIFY2(tester.waitForEnd(EndMs), "the program ran on after its device went");
        QVERIFY2(WIFSIGNALED(tester.status()), qPrintable(QStringLiteral("wait status %1").arg(tester.status())));
        QCOMPARE(WTERMSIG(tester.status()), signalNumber);
        // The device's number is free again once it has gone, and another test's program may
        // hold a lock of the same name by now: only the program's own would be left behind.
        const qint64 owner = lockOwner(lockFile);
        QVERIFY2(owner != tester.pid(), qPrintable(QStringLiteral("%1 is left behind").arg(lockFile)));
        return;
    }
    const QByteArray bytes = device.receive(Frames * frame.size(), EndMs);
    QVERIFY(tester.waitForEnd(EndMs));
    QCOMPARE(bytes.size(), Frames * frame.size());
    QVERIFY(bytes == frame.repeated(Frames));
    QVERIFY2(WIFSIGNALED(tester.status()), qPrintable(QStringLiteral("wait status %1").arg(tester.status())));
    QCOMPARE(WTERMSIG(tester.status()), signalNumber);
    QVERIFY2(!QFileInfo::exists(lockFile), qPrintable(lockFile));
}

void ExitTest::returnKeepsTheWindow_data()
{
    QTest::addColumn<QString>("where");

    for (const char *where : {"portBox", "baudRateBox", "Callsign", "recvEdit"})
        QTest::newRow(where) << QString::fromLatin1(where);
}

// Return ends typing a device or a callsign; it must press no button, least of all Quit.
void ExitTest::returnKeepsTheWindow()
{
    QFETCH(QString, where);

    TesterWindow window;
    QWidget *widget = window.dialog.findChild<QWidget *>(where);
    QVERIFY(widget);
    widget->setFocus();
    const QString lines = window.recvEdit->toPlainText();

    QTest::keyClick(widget, Qt::Key_Return);
    QTest::keyClick(widget, Qt::Key_Enter);
    QTest::qWait(100);

    QVERIFY(window.dialog.isVisible());
    QVERIFY(window.isShownClosed());
    QVERIFY(window.warnings().isEmpty());
    if (where != QLatin1String("recvEdit"))
        QCOMPARE(window.recvEdit->toPlainText(), lines);
}

QTEST_MAIN(ExitTest)
#include "tst_exit.moc"

#ifdef PELKOR_HAVE_XLIB
// Last, for Xlib's macros (None, KeyPress, Status...) clash with names in Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// What a window manager does when the user closes a window, provided the window takes part in
// the WM_DELETE_WINDOW protocol: without it, the manager could only kill the client.
QString askToClose(unsigned long window)
{
    // Xlib's default error handler would end this process, should the window be gone already.
    const XErrorHandler previousHandler = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        XSetErrorHandler(previousHandler);
        return QStringLiteral("no X display");
    }
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    QString problem = QStringLiteral("the window does not take WM_DELETE_WINDOW");
    Atom *taken = nullptr;
    int count = 0;
    if (XGetWMProtocols(display, window, &taken, &count)) {
        for (int i = 0; i < count; ++i) {
            if (taken[i] == deleteWindow)
                problem.clear();
        }
        XFree(taken);
    }
    if (problem.isEmpty()) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        if (!XSendEvent(display, window, False, NoEventMask, &event))
            problem = QStringLiteral("the message could not be sent");
        XSync(display, False);
    }
    XCloseDisplay(display);
    XSetErrorHandler(previousHandler);
    return problem;
}

} // namespace
#endif
