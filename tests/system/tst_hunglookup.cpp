// SPDX-License-Identifier: GPL-3.0-or-later

#include "hostlookup.h"
#include "loopbacksocket.h"
#include "networkofitsown.h"
#include "testerprocess.h"
#include "testerwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// A host name whose lookup never ends: the whole test runs in a network and mount namespace of
// its own, where the resolver the system is told to ask is a UDP socket of the test's on
// 127.0.0.1 that takes each question and never answers. The window must go on answering, tell
// the lookup as run out of time within its bound, and a quit meanwhile must end the program at once.
class HungLookupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowAnswersWhileTheLookupWaits();
    void closeWhileLookingUpTellsTheFrames();
    void quitEndsTheProgramAtOnce();
    void unreachableIsToldWhenTheSystemSaysSo();
    void lookupsStayBounded_data();
    void lookupsStayBounded();
};

namespace {

const QString HungName = QStringLiteral("tnc.hung-lookup.example:8001");

// Set by main() before Qt starts any thread: why the namespace could not be made, if it could not.
QString namespaceFault;
// The resolver that never answers.
LoopbackSocket *silentResolver = nullptr;

// Only a process of one thread may make a user namespace: this runs before Qt starts.
QString enterNamespace(const QString &filesDir)
{
    if (const QString fault = enterNetworkOfItsOwn(CLONE_NEWNS); !fault.isEmpty())
        return fault;
    // The system's own files stay as they are outside: these mounts are the namespace's alone.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("The mounts could not be made private");
    const QByteArray resolvConf = (filesDir + QStringLiteral("/resolv.conf")).toLocal8Bit();
    const QByteArray nsswitchConf = (filesDir + QStringLiteral("/nsswitch.conf")).toLocal8Bit();
    // Long enough for any bound of the tester's to run out first.
    if (!writeWhole(resolvConf.constData(), "nameserver 127.0.0.1\noptions timeout:30 attempts:3\n")
        || !writeWhole(nsswitchConf.constData(), "hosts: dns\n"))
        return QStringLiteral("The resolver's files could not be written");
    if (::mount(resolvConf.constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0
        || ::mount(nsswitchConf.constData(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) != 0)
        return QStringLiteral("The resolver's files could not be put in place");
    silentResolver = new LoopbackSocket(LoopbackSocket::boundUdp(QStringLiteral("127.0.0.1"), 53));
    if (!silentResolver->isValid())
        return QStringLiteral("No resolver could listen at 127.0.0.1:53");
    return QString();
}

// How many entries the directory of this process's /proc has: its threads, its descriptors.
int entriesOf(const char *directory)
{
    return int(QDir(QString::fromLatin1(directory)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// Whether the resolver has been asked: a question waits, unanswered.
bool resolverAsked()
{
    return silentResolver->hasPending();
}

} // namespace

void HungLookupTest::initTestCase()
{
    if (!namespaceFault.isEmpty())
        QSKIP(qPrintable(namespaceFault));
}

// The open waits for the resolver with the window answering, and is told as a lookup that ran out
// of time once the bound is up, not when the resolver gives up, with the frame given meanwhile.
void HungLookupTest::windowAnswersWhileTheLookupWaits()
{
    TesterWindow window;
    QElapsedTimer clock;
    clock.start();
    window.open(HungName);
    QVERIFY(window.isShownOpen());
    QTRY_VERIFY_WITH_TIMEOUT(resolverAsked(), 5000);

    // What the user does meanwhile is taken at once, through the event loop.
    bool answered = false;
    QMetaObject::invokeMethod(
            &window.dialog, [&answered] { answered = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(answered, 1000);
    window.callsign->clear();
    QTest::keyClicks(window.callsign, QStringLiteral("N0CALL"));
    QCOMPARE(window.callsign->text(), QStringLiteral("N0CALL"));
    window.transmit(QStringLiteral("N0CALL"));
    QVERIFY(window.warnings().isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(window.warnings().size(), 1, 20000);
    const qint64 toldAfterMs = clock.elapsed();
    QVERIFY2(toldAfterMs >= TcpLink::DefaultBoundMs - 500, qPrintable(QString::number(toldAfterMs)));
    // Well before the resolver's own 30 s for one question.
    QVERIFY2(toldAfterMs < 20000, qPrintable(QString::number(toldAfterMs)));
    const QString text = window.warnings().constFirst()->informativeText();
    // Nothing was ever sent to a machine: the name is what could not be found.
    QVERIFY2(text.contains(QStringLiteral("could not be looked up within 5 seconds: check the network's name server")),
             qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("did not answer")), qPrintable(text));
    // The frame given meanwhile is told, as a close during the connect tells it.
    QVERIFY2(text.contains(QStringLiteral("1 queued frame(s) were not sent: the connection to the TNC program never "
                                          "came up.")),
             qPrintable(text));
    QVERIFY(window.isShownClosed());
}

// A frame sent while the name is still looked up, then Close Port: the frame is told as not sent,
// because the connection never came up.
void HungLookupTest::closeWhileLookingUpTellsTheFrames()
{
    TesterWindow window;
    window.open(HungName);
    QVERIFY(window.isShownOpen());
    window.transmit(QStringLiteral("N0CALL"));
    QTest::mouseClick(window.closeButton, Qt::LeftButton);
    QVERIFY(window.isShownClosed());
    QTRY_COMPARE(window.warnings().size(), 1);
    const QString text = window.warnings().constFirst()->informativeText();
    QVERIFY2(text.contains(QStringLiteral("1 queued frame was not sent: the connection to the TNC program never "
                                          "came up.")),
             qPrintable(text));
}

// The program ends as soon as it is asked to, with the lookup still waiting for the resolver.
void HungLookupTest::quitEndsTheProgramAtOnce()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("The program's window is driven through an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");

    // Where the widgets lie, from a window of the same form here, gone before the program's shows.
    QPoint portField;
    QPoint openButton;
    {
        TesterWindow layout;
        portField = layout.portBox->lineEdit()->mapTo(&layout.dialog, layout.portBox->lineEdit()->rect().center());
        openButton = layout.openButton->mapTo(&layout.dialog, layout.openButton->rect().center());
    }
    // The questions of the earlier tests are gone.
    char question[512];
    while (resolverAsked() && ::recv(int(silentResolver->handle()), question, sizeof question, 0) > 0) { }

    TesterProcess::Running tester(PELKOR_TESTER);
    QVERIFY(tester.pid() > 0);
    QString window;
    QVERIFY(TesterProcess::runXdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                       QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                       QString::number(tester.pid()), QStringLiteral("--name"),
                                       QStringLiteral("^Pelkor Tester$")},
                                      &window));
    QVERIFY(!window.isEmpty() && !window.contains(QLatin1Char('\n')));
    QVERIFY(TesterProcess::runXdotool({QStringLiteral("windowraise"), window}));
    const auto clickAt = [&window](QPoint point) {
        return TesterProcess::runXdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                          QStringLiteral("--window"), window, QString::number(point.x()),
                                          QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
    };
    QVERIFY(clickAt(portField));
    QVERIFY(TesterProcess::runXdotool(
            {QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("ctrl+a")}));
    QVERIFY(TesterProcess::runXdotool({QStringLiteral("type"), QStringLiteral("--window"), window, HungName}));
    QVERIFY(clickAt(openButton));
    QTRY_VERIFY_WITH_TIMEOUT(resolverAsked(), 20000);

    // Ctrl-C ends the program as Quit does.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(::kill(tester.pid(), SIGINT), 0);
    QVERIFY2(tester.waitForEnd(20000), "The program did not end while the lookup waited");
    // At once, next to the resolver's 30 s; a busy machine's start of the end is allowed for.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(WIFSIGNALED(tester.status()) && WTERMSIG(tester.status()) == SIGINT);
}

// A host on a link where nobody answers ARP: the system gives up after its few tries, within the
// bound, and says there is no route. That is told, not a host that did not answer.
void HungLookupTest::unreachableIsToldWhenTheSystemSaysSo()
{
    const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"),
                                                      {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (ip.isEmpty())
        QSKIP("iproute2 is not installed");
    // Both ends of a virtual cable in the namespace, one with an address: 10.78.0.2 is on its
    // link, and owned by nobody.
    const QList<QStringList> commands{
            {"link", "add", "pelkor0", "type", "veth", "peer", "name", "pelkor1"},
            {"address", "add", "10.78.0.1/24", "dev", "pelkor0"},
            {"link", "set", "pelkor0", "up"},
            {"link", "set", "pelkor1", "up"},
    };
    for (const QStringList &arguments : commands) {
        if (QProcess::execute(ip, arguments) != 0)
            QSKIP("The namespace's network could not be set up");
    }
    const auto cleanUp = qScopeGuard([&ip] { QProcess::execute(ip, {"link", "delete", "pelkor0"}); });

    TesterWindow window;
    window.open(QStringLiteral("10.78.0.2:8001"));
    QVERIFY(window.isShownOpen());
    QTRY_COMPARE_WITH_TIMEOUT(window.warnings().size(), 1, 20000);
    const QString text = window.warnings().constFirst()->informativeText();
    QVERIFY2(text.startsWith(QString::fromLocal8Bit(std::strerror(EHOSTUNREACH))), qPrintable(text));
    QVERIFY(window.isShownClosed());
}

void HungLookupTest::lookupsStayBounded_data()
{
    QTest::addColumn<bool>("newNameEachTime");

    QTest::newRow("the same name") << false;
    QTest::newRow("a new name each time") << true;
}

// Open and Close, over and over, while the resolver answers nothing: the lookups left waiting do
// not pile up threads or descriptors, and an address typed as such still connects at once.
void HungLookupTest::lookupsStayBounded()
{
    QFETCH(bool, newNameEachTime);
    constexpr int Cycles = 500;
    TesterWindow window;
    const int threadsBefore = entriesOf("/proc/self/task");
    const int descriptorsBefore = entriesOf("/proc/self/fd");
    for (int i = 0; i < Cycles; ++i) {
        window.open(newNameEachTime ? QStringLiteral("tnc%1.hung-lookup.example:8001").arg(i) : HungName);
        QVERIFY(window.isShownOpen());
        QTest::mouseClick(window.closeButton, Qt::LeftButton);
        QVERIFY(window.isShownClosed());
    }
    const int threadsAdded = entriesOf("/proc/self/task") - threadsBefore;
    const int descriptorsAdded = entriesOf("/proc/self/fd") - descriptorsBefore;
    qInfo("%d cycles: %d thread(s) and %d descriptor(s) more", Cycles, threadsAdded, descriptorsAdded);
    QVERIFY2(threadsAdded <= HostLookup::MaxRunning, qPrintable(QString::number(threadsAdded)));
    // Each lookup the resolver holds up keeps a socket or two.
    QVERIFY2(descriptorsAdded <= 2 * HostLookup::MaxRunning, qPrintable(QString::number(descriptorsAdded)));
    QVERIFY(window.warnings().isEmpty());

    // A numeric address needs no lookup, and waits for none of those still running.
    LoopbackSocket refusing(LoopbackSocket::bound(-1));
    QVERIFY(refusing.isValid());
    window.open(QStringLiteral("127.0.0.1:%1").arg(refusing.port()));
    QTRY_COMPARE_WITH_TIMEOUT(window.warnings().size(), 1, 3000);
    const QString text = window.warnings().constFirst()->informativeText();
    QVERIFY2(text.contains(QStringLiteral("Nothing listens at")), qPrintable(text));
}

int main(int argc, char *argv[])
{
    QTemporaryDir filesDir;
    namespaceFault = filesDir.isValid() ? enterNamespace(filesDir.path())
                                        : QStringLiteral("No directory for the resolver's files");
    QApplication application(argc, argv);
    HungLookupTest test;
    const int result = QTest::qExec(&test, argc, argv);
    delete silentResolver;
    return result;
}

#include "tst_hunglookup.moc"
