// SPDX-License-Identifier: GPL-3.0-or-later

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

// The real program started with nothing but the variables and options each case gives it: with no
// display named, or one named that cannot be reached, it says so in one line and exits with 1;
// with one it shows its window, and a platform named is left to Qt.
class NoDisplayTest : public QObject
{
    Q_OBJECT

private slots:
    void start_data();
    void start();
};

namespace {

// A loaded machine, or an emulated one, may take a while to start a Qt program.
constexpr int StartMs = 60000;

const QByteArray refusal = "Pelkor Tester needs a desktop session to show its window";
// No X server of this machine has so high a number: xvfb-run takes 99 and up, one at a time.
const QString unreachable = QStringLiteral(":7734");

// The variables of this test's own environment that each start keeps: the sanitizers' settings,
// and the runtime directory CTest gives, so that Qt makes none of its own.
QProcessEnvironment cleanEnvironment()
{
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment clean;
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "XDG_RUNTIME_DIR"}) {
        const QString key = QLatin1String(name);
        if (own.contains(key))
            clean.insert(key, own.value(key));
    }
    return clean;
}

// Whether the program's window appeared on this test's X display within the time. Asked again
// until then: xdotool gives up at the first window that goes while it looks, as other tests'
// windows do.
bool windowAppears(qint64 pid)
{
    const QDeadlineTimer deadline(StartMs);
    while (!deadline.hasExpired()) {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                      QString::number(pid), QStringLiteral("--name"), QStringLiteral("^Pelkor Tester$")});
        if (!search.waitForFinished(int(deadline.remainingTime()))) {
            search.kill();
            search.waitForFinished();
            return false;
        }
        if (search.exitStatus() == QProcess::NormalExit && search.exitCode() == 0)
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

void NoDisplayTest::start_data()
{
    QTest::addColumn<QStringList>("variables"); // NAME=VALUE; a value of "X" is this test's X display
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("outcome"); // "refused", "window", or the platform Qt complains of

    const QStringList none;
    QTest::newRow("nothing") << none << none << QStringLiteral("refused");
    QTest::newRow("empty variables") << QStringList{QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY=")}
                                     << none << QStringLiteral("refused");
    QTest::newRow("-platform without its value")
            << none << QStringList{QStringLiteral("-platform")} << QStringLiteral("refused");
    QTest::newRow("DISPLAY") << QStringList{QStringLiteral("DISPLAY=X")} << none << QStringLiteral("window");
    QTest::newRow("-display") << none << QStringList{QStringLiteral("-display"), QStringLiteral("X")}
                              << QStringLiteral("window");
    QTest::newRow("--display") << none << QStringList{QStringLiteral("--display"), QStringLiteral("X")}
                               << QStringLiteral("window");
    QTest::newRow("-platform") << none << QStringList{QStringLiteral("-platform"), QStringLiteral("nosuchplatform")}
                               << QStringLiteral("nosuchplatform");
    QTest::newRow("--platform") << none << QStringList{QStringLiteral("--platform"), QStringLiteral("nosuchplatform")}
                                << QStringLiteral("nosuchplatform");
    // As ssh -X leaves it where the server refuses to forward X, or a display since gone.
    QTest::newRow("DISPLAY that cannot be reached")
            << QStringList{QStringLiteral("DISPLAY=") + unreachable} << none << QStringLiteral("unreachable");
    QTest::newRow("-display that cannot be reached")
            << QStringList{QStringLiteral("DISPLAY=X")} << QStringList{QStringLiteral("-display"), unreachable}
            << QStringLiteral("unreachable");
    QTest::newRow("QT_QPA_PLATFORM") << QStringList{QStringLiteral("QT_QPA_PLATFORM=nosuchplatform")} << none
                                     << QStringLiteral("nosuchplatform");
    // No compositor listens there; Qt tries Wayland, then X, and says so itself.
    QTest::newRow("WAYLAND_DISPLAY") << QStringList{QStringLiteral("WAYLAND_DISPLAY=pelkor-no-such-compositor")} << none
                                     << QStringLiteral("xcb");
}

void NoDisplayTest::start()
{
    QFETCH(QStringList, variables);
    QFETCH(QStringList, arguments);
    QFETCH(QString, outcome);

    const QString display = qEnvironmentVariable("DISPLAY");
    const bool needsDisplay = outcome == QLatin1String("window");
    if (needsDisplay && (display.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()))
        QSKIP("Needs an X display and xdotool to find the window on");

    QProcessEnvironment environment = cleanEnvironment();
    for (const QString &variable : variables) {
        const QString name = variable.section(QLatin1Char('='), 0, 0);
        const QString value = variable.section(QLatin1Char('='), 1);
        environment.insert(name, value == QLatin1String("X") ? display : value);
    }
    for (QString &argument : arguments) {
        if (argument == QLatin1String("X"))
            argument = display;
    }
    if (needsDisplay && qEnvironmentVariableIsSet("XAUTHORITY"))
        environment.insert(QStringLiteral("XAUTHORITY"), qEnvironmentVariable("XAUTHORITY"));

    QProcess tester;
    tester.setProcessEnvironment(environment);
    tester.start(QStringLiteral(PELKOR_TESTER), arguments);
    QVERIFY2(tester.waitForStarted(StartMs), qPrintable(tester.errorString()));
    const auto cleanUp = qScopeGuard([&tester] {
        if (tester.state() != QProcess::NotRunning) {
            tester.kill();
            tester.waitForFinished();
        }
    });

    if (needsDisplay) {
        QVERIFY2(windowAppears(tester.processId()), "The program's window never appeared");
        QCOMPARE(tester.state(), QProcess::Running);
        return;
    }

    QVERIFY(tester.waitForFinished(StartMs));
    const QByteArray errors = tester.readAllStandardError();
    QVERIFY(tester.readAllStandardOutput().isEmpty());
    if (outcome == QLatin1String("refused") || outcome == QLatin1String("unreachable")) {
        QCOMPARE(tester.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tester.exitCode(), 1);
        // One line, which names the display where one was named, and the way in over SSH.
        const QByteArray told = outcome == QLatin1String("refused")
                ? refusal
                : "Pelkor Tester could not reach the display " + unreachable.toLatin1() + " to show its window.";
        QVERIFY2(errors.startsWith(told), errors.constData());
        QCOMPARE(errors.count('\n'), 1);
        QVERIFY(errors.endsWith('\n'));
        QVERIFY(errors.contains("ssh -X"));
    } else {
        // Left to Qt, which names the platform it could not start.
        QVERIFY2(!errors.contains(refusal), errors.constData());
        QVERIFY2(errors.contains(outcome.toLatin1()), errors.constData());
    }
}

QTEST_GUILESS_MAIN(NoDisplayTest)
#include "tst_nodisplay.moc"
