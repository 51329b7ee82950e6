// SPDX-License-Identifier: GPL-3.0-or-later

#include "portsession.h"

#include "framebytes.h"
#include "kissframe.h"
#include "kissservers.h"
#include "sessionlog.h"
#include "tncserver.h"

#include <QTest>

// The session with a TNC program on the network, without a window, against servers of the
// test's own on 127.0.0.1: the same states, signals and promises as with a serial device.
class NetworkSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensWritesAndReports();
    void closeLetsQueuedFramesOutFirst();
    void kindIsThatOfThePortOpened();
    void serverGoesAway_data();
    void serverGoesAway();
    void failedOpenIsTold_data();
    void failedOpenIsTold();
    void closeWhileConnectingCountsTheFrames();
    void openThatSucceedsReadsNoOtherProcess();
};

namespace {

constexpr qsizetype FrameSize = 34;
constexpr int QueuedFrames = 1000;

const QByteArray q0qq = kissFrameFrom("a260a2a24040");
const QByteArray n7en12 = kissFrameFrom("9c6e8a9c6264");

// One frame's bytes, shared by every copy queued: hundreds of thousands of them stay cheap.
void queueFrames(PortSession &session, int count)
{
    for (int i = 0; i < count; ++i)
        session.writeFrame(q0qq);
}

bool openOn(PortSession &session, TncServer &server)
{
    return session.open(server.name()) && server.waitForClient();
}

} // namespace

void NetworkSessionTest::initTestCase()
{
    qRegisterMetaType<PortSession::State>();
}

void NetworkSessionTest::opensWritesAndReports()
{
    TncServer server;
    QVERIFY(server.isListening());
    PortSession session;
    SessionLog log(session);

    QVERIFY(openOn(session, server));
    QCOMPARE(session.state(), PortSession::State::Open);
    QCOMPARE(session.portName(), server.name());

    session.writeFrame(Kiss::testFrame(QStringLiteral("Q0QQ")));
    QCOMPARE(server.receive(FrameSize), q0qq);
    QVERIFY(server.send(n7en12));
    QTRY_COMPARE(log.received, n7en12);

    session.close();
    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    QVERIFY(server.sawEnd());
    QCOMPARE(server.receive(0, 0), q0qq);
    QCOMPARE(log.events, QStringList({"Open", "reported", "Closing", "Closed"}));
}

void NetworkSessionTest::closeLetsQueuedFramesOutFirst()
{
    TncServer server;
    PortSession session;
    SessionLog log(session);
    QVERIFY(openOn(session, server));
    queueFrames(session, QueuedFrames);

    session.close();
    QCOMPARE(session.state(), PortSession::State::Closing);
    session.writeFrame(n7en12);
    QTRY_COMPARE(session.state(), PortSession::State::Closed);

    QVERIFY(server.sawEnd());
    QCOMPARE(server.receivedBeforeEnd(), QueuedFrames * FrameSize);
    QVERIFY(server.receive(0, 0) == q0qq.repeated(QueuedFrames));
    QCOMPARE(log.events, QStringList({"Open", "Closing", "Closed"}));
}

// The window asks while the port closes and once it has closed: the TNC program's connection
// takes no commands for a serial TNC, and a close out of time is the TNC's, not a device's.
void NetworkSessionTest::kindIsThatOfThePortOpened()
{
    TncServer server;
    PortSession session;
    QVERIFY(openOn(session, server));
    QVERIFY(!session.isSerial());
    queueFrames(session, QueuedFrames);

    session.close();
    QCOMPARE(session.state(), PortSession::State::Closing);
    QVERIFY(!session.isSerial());
    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    QVERIFY(!session.isSerial());

    // A serial device is asked for, if it opens or not.
    QVERIFY(!session.open(QStringLiteral("/no/such/tty")));
    QVERIFY(session.isSerial());
}

void NetworkSessionTest::serverGoesAway_data()
{
    QTest::addColumn<bool>("closing");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QByteArray>("sentBack");

    QTest::newRow("closes while open") << false << false << QByteArray();
    // Closed right after it: the frame is reported at once, before the warning.
    QTest::newRow("closes right after a frame") << false << false << n7en12;
    QTest::newRow("resets while open") << false << true << QByteArray();
    QTest::newRow("resets while open, a frame reported before") << false << true << n7en12;
    // It has stopped reading, and the frames still wait: what it does then is a reset.
    QTest::newRow("resets while closing") << true << true << QByteArray();
    QTest::newRow("resets while closing, a frame reported before") << true << true << n7en12;
}

// Told once, after the burst that came before is reported, and the session is closed at once.
void NetworkSessionTest::serverGoesAway()
{
    QFETCH(bool, closing);
    QFETCH(bool, reset);
    QFETCH(QByteArray, sentBack);

    TncServer server;
    PortSession session;
    SessionLog log(session);
    QVERIFY(openOn(session, server));
    if (reset) {
        // Bytes it has not read make the system reset the connection when the server closes it;
        // enough of them, and the frames still wait when it goes.
        server.stopReading();
        queueFrames(session, closing ? TncServer::OverflowingFrames : 2);
        QTRY_VERIFY(server.unreadBytes() >= 2 * FrameSize);
        // Under Wine 8 and 10 a reset that comes at once, with the frames only just handed over, is
        // never told to the tester's socket; a moment later it is.
        QTest::qWait(200);
    }
    if (!sentBack.isEmpty()) {
        QVERIFY(server.send(sentBack));
        // A reset may take with it what the session had not read yet.
        if (reset)
            QTRY_COMPARE(log.received, sentBack);
    }
    if (closing) {
        session.close();
        QCOMPARE(session.state(), PortSession::State::Closing);
    }

    server.closeConnection();

    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    QTest::qWait(300);
    QStringList expected{QStringLiteral("Open")};
    if (!sentBack.isEmpty())
        expected.append(QStringLiteral("reported"));
    if (closing)
        expected.append(QStringLiteral("Closing"));
    expected += QStringList({"broke", "Closed"});
    QCOMPARE(log.events, expected);
    QCOMPARE(log.received, sentBack);
    QCOMPARE(log.causes, QList<PortSession::BreakCause>{PortSession::BreakCause::TncGone});
    // Frames that still waited are counted; two frames the system took at once are not.
    QCOMPARE(log.notSent > 0, closing);
}

void NetworkSessionTest::failedOpenIsTold_data()
{
    QTest::addColumn<QString>("name"); // %1 stands for a refusing port of the test's own
    QTest::addColumn<OpenFailure::Kind>("kind");
    QTest::addColumn<bool>("wasOpen");

    QTest::newRow("refused") << QStringLiteral("127.0.0.1:%1") << OpenFailure::Kind::ConnectionRefused << true;
    QTest::newRow("refused, named as typed")
            << QStringLiteral("LocalHost:%1") << OpenFailure::Kind::ConnectionRefused << true;
    QTest::newRow("no port") << QStringLiteral("localhost:") << OpenFailure::Kind::NetworkNameFault << false;
}

void NetworkSessionTest::failedOpenIsTold()
{
    QFETCH(QString, name);
    QFETCH(OpenFailure::Kind, kind);
    QFETCH(bool, wasOpen);

    const RefusingPort refusingPort;
    QVERIFY(refusingPort.isValid());
    const bool namesThePort = name.contains(QLatin1String("%1"));
    if (namesThePort)
        name = name.arg(refusingPort.port());
    PortSession session;
    SessionLog log(session);

    session.open(name);
    session.writeFrame(q0qq);

    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    QCOMPARE(log.failures.size(), 1);
    const OpenFailure::Cause &cause = log.failures.constFirst();
    QCOMPARE(cause.kind, kind);
    QCOMPARE(cause.typedName, name);
    QCOMPARE(cause.tcpPort, namesThePort ? refusingPort.port() : quint16(0));
    // The system's own words come with a refused connect; a name that can be no TNC's is told by
    // what is wrong with it.
    QCOMPARE(cause.systemReason.isEmpty(), !wasOpen);
    QCOMPARE(cause.nameFault, wasOpen ? PortAddress::Fault::None : PortAddress::Fault::NoPort);
    const QString failed = QStringLiteral("failed: ") + cause.systemReason;
    QCOMPARE(log.events, wasOpen ? QStringList({"Open", failed, "Closed"}) : QStringList{failed});
    session.close();
    QTest::qWait(100);
    QCOMPARE(log.events.size(), wasOpen ? 3 : 1);
}

// Frames given while the connect still waits are told as not sent when the user gives it up.
void NetworkSessionTest::closeWhileConnectingCountsTheFrames()
{
    SilentServer server;
    if (!server.isValid())
        QSKIP("Only Linux drops a request to connect when the server's queue is full");
    PortSession session;
    SessionLog log(session);
    QVERIFY(session.open(server.name()));
    queueFrames(session, 3);
    QTest::qWait(100);

    session.close();

    QCOMPARE(session.state(), PortSession::State::Closed);
    QCOMPARE(log.events, QStringList({"Open", "not sent", "Closed"}));
    QCOMPARE(log.notSent, 3);
}

// The check for a TNC program's AGW port goes by what the port list read last: an open of a
// plain listener on this machine reads no process, where a refused connect reads them to name
// the TNC programs that do listen.
void NetworkSessionTest::openThatSucceedsReadsNoOtherProcess()
{
    TncServer server;
    QVERIFY(server.isListening());
    // As the port list does at start.
    KissServers::localListeners();
    const int readings = KissServers::readings();
    PortSession session;
    SessionLog log(session);

    QVERIFY(session.open(QStringLiteral("localhost:%1").arg(server.port())) && server.waitForClient());
    session.writeFrame(q0qq);
    QCOMPARE(server.receive(FrameSize), q0qq);
    session.close();
    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    QCOMPARE(KissServers::readings(), readings);

    const RefusingPort refusingPort;
    QVERIFY(refusingPort.isValid());
    session.open(refusingPort.name());
    QTRY_COMPARE(log.failures.size(), 1);
    QCOMPARE(KissServers::readings(), readings + 1);
}

QTEST_GUILESS_MAIN(NetworkSessionTest)
#include "tst_networksession.moc"
