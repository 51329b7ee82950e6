// SPDX-License-Identifier: GPL-3.0-or-later

#include "portsession.h"

#include "framebytes.h"
#include "kissframe.h"
#include "sessionlog.h"
#include "tncserver.h"

#include <QHostAddress>
#include <QTest>

// The session with a TNC program on the network, without a window, against a server of the
// test's own on 127.0.0.1: the same states, signals and promises as with a serial device.
class NetworkSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensWritesAndReads();
    void closeLetsQueuedFramesOutFirst();
    void serverGoesAway_data();
    void serverGoesAway();
    void failedOpenIsTold_data();
    void failedOpenIsTold();
    void closeWhileConnectingCountsTheFrames();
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
    return session.open(server.name(), testerPortSettings) && server.waitForClient();
}

} // namespace

void NetworkSessionTest::initTestCase()
{
    qRegisterMetaType<PortSession::State>();
}

void NetworkSessionTest::opensWritesAndReads()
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
    QCOMPARE(log.events, QStringList({"Open", "received", "Closing", "Closed"}));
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

void NetworkSessionTest::serverGoesAway_data()
{
    QTest::addColumn<bool>("closing");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QByteArray>("sentBack");

    QTest::newRow("closes while open") << false << false << QByteArray();
    QTest::newRow("closes while open, a frame received") << false << false << n7en12;
    QTest::newRow("resets while open") << false << true << QByteArray();
    QTest::newRow("resets while open, a frame received") << false << true << n7en12;
    // It has stopped reading, and the frames still wait: what it does then is a reset.
    QTest::newRow("resets while closing") << true << true << QByteArray();
    QTest::newRow("resets while closing, a frame received") << true << true << n7en12;
}

// Told once, after the bytes that came before, and the session is closed at once.
void NetworkSessionTest::serverGoesAway()
{
    QFETCH(bool, closing);
    QFETCH(bool, reset);
    QFETCH(QByteArray, sentBack);

    TncServer server;
    PortSession session;
    SessionLog log(session);
    QVERIFY(openOn(session, server));
    QStringList expected{QStringLiteral("Open")};
    if (reset) {
        // Bytes it has not read make the system reset the connection when the server closes it;
        // enough of them, and the frames still wait when it goes.
        server.stopReading();
        queueFrames(session, closing ? TncServer::OverflowingFrames : 2);
        QTest::qWait(200);
    }
    if (!sentBack.isEmpty()) {
        QVERIFY(server.send(sentBack));
        QTRY_COMPARE(log.received, sentBack);
        expected.append(QStringLiteral("received"));
    }
    if (closing) {
        session.close();
        QCOMPARE(session.state(), PortSession::State::Closing);
        expected.append(QStringLiteral("Closing"));
    }

    server.closeConnection();

    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    QTest::qWait(300);
    expected += QStringList({"broke", "Closed"});
    QCOMPARE(log.events, expected);
    QCOMPARE(log.received, sentBack);
    QCOMPARE(log.reasons,
             QStringList{
                     QStringLiteral("The TNC program closed the connection: it may have been stopped or restarted.")});
}

void NetworkSessionTest::failedOpenIsTold_data()
{
    QTest::addColumn<bool>("refused"); // whether the name is that of a refusing port of the test's own
    QTest::addColumn<QString>("name"); // %1 stands for that port
    QTest::addColumn<bool>("wasOpen");
    QTest::addColumn<QString>("help");

    QTest::newRow("refused") << true << QStringLiteral("127.0.0.1:%1") << true
                             << QStringLiteral("Nothing listens at 127.0.0.1:%1: start the TNC program, and check the "
                                               "port it listens at.");
    QTest::newRow("refused, named as typed")
            << true << QStringLiteral("LocalHost:%1") << true
            << QStringLiteral("Nothing listens at LocalHost:%1: start the TNC program, and check the port it listens "
                              "at.");
    QTest::newRow("no port") << false << QStringLiteral("localhost:") << false
                             << QStringLiteral("A TNC on the network is named HOST:PORT, such as localhost:8001, or "
                                               "[::1]:8001 for an IPv6 address.");
}

void NetworkSessionTest::failedOpenIsTold()
{
    QFETCH(bool, refused);
    QFETCH(QString, name);
    QFETCH(bool, wasOpen);
    QFETCH(QString, help);

    const RefusingPort refusingPort;
    QVERIFY(refusingPort.isValid());
    if (refused) {
        name = name.arg(refusingPort.port());
        help = help.arg(refusingPort.port());
    }
    PortSession session;
    SessionLog log(session);

    session.open(name, testerPortSettings);
    session.writeFrame(q0qq);

    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    // A reason comes with it: the system's own words, or which part of the name is wrong.
    QStringList events = log.events;
    const qsizetype failedAt = wasOpen ? 1 : 0;
    const QString failed = QStringLiteral("failed: ");
    QVERIFY2(events.value(failedAt).startsWith(failed) && events.value(failedAt).size() > failed.size(),
             qPrintable(events.join(QLatin1Char(','))));
    events[failedAt] = QStringLiteral("failed");
    QCOMPARE(events, wasOpen ? QStringList({"Open", "failed", "Closed"}) : QStringList{"failed"});
    QCOMPARE(log.helps, QStringList{help});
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
    QVERIFY(session.open(server.name(), testerPortSettings));
    queueFrames(session, 3);
    QTest::qWait(100);

    session.close();

    QCOMPARE(session.state(), PortSession::State::Closed);
    QCOMPARE(log.events, QStringList({"Open", "not sent", "Closed"}));
    QCOMPARE(log.notSent, 3);
}

QTEST_GUILESS_MAIN(NetworkSessionTest)
#include "tst_networksession.moc"
