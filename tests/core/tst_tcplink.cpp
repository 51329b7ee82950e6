// SPDX-License-Identifier: GPL-3.0-or-later

#include "tcplink.h"

#include "framebytes.h"
#include "tncserver.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// A connection to a TNC program over TCP, against servers of the test's own on 127.0.0.1: its
// connect, the frames that reach the server and in which order, and its close, where the session's
// tests cannot reach: the machine's own name, a server that reads late or never, one that does
// not answer, and bounds short enough to wait out.
class TcpLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void connectsWritesAndReads_data();
    void connectsWritesAndReads();
    void closeLetsQueuedFramesOutFirst_data();
    void closeLetsQueuedFramesOutFirst();
    void connectRunsOutOfTime();
    void closeForAServerThatNeverReads();
    void closeForAServerThatNeverCloses_data();
    void closeForAServerThatNeverCloses();
};

namespace {

constexpr qsizetype FrameSize = 34;
constexpr int QueuedFrames = 1000;
// Short, for the tests that wait it out.
constexpr int ShortBoundMs = 500;

const QByteArray q0qq = kissFrameFrom("a260a2a24040");
const QByteArray n7en12 = kissFrameFrom("9c6e8a9c6264");

// What the link tells, in the order it tells it.
class LinkLog : public QObject
{
public:
    explicit LinkLog(TcpLink &link)
    {
        connect(&link, &TcpLink::connected, this, [this] { events.append(QStringLiteral("connected")); });
        connect(&link, &TcpLink::openFailed, this, [this](OpenFailure::Kind kind, const QString &text, int count) {
            events.append(QStringLiteral("failed"));
            failure = kind;
            systemText = text;
            notSent = count;
        });
        connect(&link, &TcpLink::received, this, [this](const QByteArray &bytes) {
            received += bytes;
            if (!bytes.isEmpty() && (events.isEmpty() || events.constLast() != QLatin1String("received")))
                events.append(QStringLiteral("received"));
        });
        connect(&link, &TcpLink::wentAway, this, [this] { events.append(QStringLiteral("went away")); });
        connect(&link, &TcpLink::closed, this, [this](int count, PortLink::NotSentCause why) {
            events.append(QStringLiteral("closed"));
            notSent = count;
            cause = why;
        });
    }

    QStringList events;
    OpenFailure::Kind failure = OpenFailure::Kind::Other;
    QString systemText;
    QByteArray received;
    int notSent = -1;
    PortLink::NotSentCause cause = PortLink::NotSentCause::TimeLimit;
};

void queueFrames(TcpLink &link, int count)
{
    for (int i = 0; i < count; ++i)
        link.writeFrame(q0qq);
}

bool connectTo(TcpLink &link, TncServer &server)
{
    link.connectTo(QStringLiteral("127.0.0.1"), server.port());
    return QTest::qWaitFor([&link] { return link.state() == TcpLink::State::Connected; }, 5000)
            && server.waitForClient();
}

} // namespace

void TcpLinkTest::initTestCase()
{
    qRegisterMetaType<OpenFailure::Kind>();
}

void TcpLinkTest::connectsWritesAndReads_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("framesBeforeConnected");

    QTest::newRow("address") << QStringLiteral("127.0.0.1") << 0;
    // The machine's own name: the link tries each of its addresses until one takes the connection.
    QTest::newRow("localhost") << QStringLiteral("localhost") << 0;
    QTest::newRow("frames given while connecting") << QStringLiteral("127.0.0.1") << 2;
}

void TcpLinkTest::connectsWritesAndReads()
{
    QFETCH(QString, host);
    QFETCH(int, framesBeforeConnected);

    TncServer server;
    QVERIFY(server.isListening());
    TcpLink link;
    LinkLog log(link);

    link.connectTo(host, server.port());
    QCOMPARE(link.state(), TcpLink::State::Connecting);
    for (int i = 0; i < framesBeforeConnected; ++i)
        link.writeFrame(n7en12);
    QTRY_COMPARE(link.state(), TcpLink::State::Connected);
    QVERIFY(server.waitForClient());

    link.writeFrame(q0qq);
    const QByteArray expected = n7en12.repeated(framesBeforeConnected) + q0qq;
    QCOMPARE(server.receive(expected.size()), expected);
    // Nothing more than the frames: the link adds no bytes of its own.
    QTest::qWait(100);
    QCOMPARE(server.receive(expected.size() + 1, 0), expected);

    QVERIFY(server.send(n7en12));
    QTRY_COMPARE(log.received, n7en12);
    link.close();
    QTRY_COMPARE(link.state(), TcpLink::State::Closed);
    QCOMPARE(log.events, QStringList({"connected", "received", "closed"}));
}

void TcpLinkTest::closeLetsQueuedFramesOutFirst_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("readsLate");

    QTest::newRow("a server that reads") << QueuedFrames << false;
    QTest::newRow("a server that reads late") << TncServer::OverflowingFrames << true;
}

// The frames go out whole and in order, the server reads them all before it sees the end, and
// only then is the link closed.
void TcpLinkTest::closeLetsQueuedFramesOutFirst()
{
    QFETCH(int, frames);
    QFETCH(bool, readsLate);

    TncServer server;
    TcpLink link;
    link.setBoundMs(60000);
    LinkLog log(link);
    QVERIFY(connectTo(link, server));
    if (readsLate)
        server.stopReading();
    queueFrames(link, frames);

    link.close();
    QCOMPARE(link.state(), TcpLink::State::Closing);
    link.writeFrame(n7en12);
    if (readsLate) {
        QTest::qWait(500);
        QCOMPARE(link.state(), TcpLink::State::Closing);
        server.readToEnd(30000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(link.state(), TcpLink::State::Closed, 30000);

    QVERIFY(server.sawEnd());
    QCOMPARE(server.receivedBeforeEnd(), frames * FrameSize);
    QVERIFY(server.receive(0, 0) == q0qq.repeated(frames));
    QCOMPARE(log.events, QStringList({"connected", "closed"}));
    QCOMPARE(log.notSent, 0);
}

void TcpLinkTest::connectRunsOutOfTime()
{
    SilentServer server;
    if (!server.isValid())
        QSKIP("Only Linux drops a request to connect when the server's queue is full");
    TcpLink link;
    link.setBoundMs(ShortBoundMs);
    LinkLog log(link);

    QElapsedTimer clock;
    clock.start();
    link.connectTo(QStringLiteral("127.0.0.1"), server.port());
    link.writeFrame(q0qq);

    QTRY_COMPARE_WITH_TIMEOUT(link.state(), TcpLink::State::Closed, 10000);
    QVERIFY(clock.elapsed() >= ShortBoundMs);
    QCOMPARE(log.events, QStringList{QStringLiteral("failed")});
    QCOMPARE(log.failure, OpenFailure::Kind::NoAnswer);
    // The frame given while connecting is told as not sent.
    QCOMPARE(log.notSent, 1);
}

// The close's bound holds, the frames that did not go out are counted, and what went out is
// whole frames in order.
void TcpLinkTest::closeForAServerThatNeverReads()
{
    TncServer server;
    TcpLink link;
    link.setBoundMs(ShortBoundMs);
    LinkLog log(link);
    QVERIFY(connectTo(link, server));
    server.stopReading();
    queueFrames(link, TncServer::OverflowingFrames);
    QTest::qWait(200);

    QElapsedTimer clock;
    clock.start();
    link.close();
    QTRY_COMPARE_WITH_TIMEOUT(link.state(), TcpLink::State::Closed, 30000);
    QVERIFY(clock.elapsed() >= ShortBoundMs);
    QCOMPARE(log.events, QStringList({"connected", "closed"}));
    QVERIFY(log.notSent > 0);

    // What the system took before the close still reaches the server, the end after it.
    const QByteArray bytes = server.readToEnd(30000);
    QVERIFY(server.sawEnd());
    const int whole = int(bytes.size() / FrameSize);
    QVERIFY(bytes.left(whole * FrameSize) == q0qq.repeated(whole));
    QCOMPARE(whole + log.notSent, TncServer::OverflowingFrames);
}

void TcpLinkTest::closeForAServerThatNeverCloses_data()
{
    QTest::addColumn<bool>("frameSent");
    QTest::addColumn<bool>("destroyed");

    QTest::newRow("nothing sent, closed") << false << false;
    QTest::newRow("nothing sent, destroyed") << false << true;
    QTest::newRow("a frame sent, closed") << true << false;
}

// A TNC program that takes no more clients: the system accepts the connection for it, and nothing
// reads or closes it. With nothing sent, the close does not wait for its end; with a frame sent,
// it waits out the bound and tells that the TNC program never closed its side.
void TcpLinkTest::closeForAServerThatNeverCloses()
{
    QFETCH(bool, frameSent);
    QFETCH(bool, destroyed);

    LoopbackSocket full(LoopbackSocket::bound(5));
    QVERIFY(full.isValid());
    auto link = std::make_unique<TcpLink>();
    // Long enough that waiting for the end could not pass unseen.
    link->setBoundMs(frameSent ? ShortBoundMs : 60000);
    LinkLog log(*link);
    link->connectTo(QStringLiteral("127.0.0.1"), full.port());
    QTRY_COMPARE(link->state(), TcpLink::State::Connected);
    if (frameSent) {
        link->writeFrame(q0qq);
    }

    QElapsedTimer clock;
    clock.start();
    if (destroyed) {
        link.reset();
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        return;
    }
    link->close();
    if (!frameSent) {
        QCOMPARE(link->state(), TcpLink::State::Closed);
        QCOMPARE(log.events, QStringList({"connected", "closed"}));
        QCOMPARE(log.notSent, 0);
        QCOMPARE(log.cause, PortLink::NotSentCause::TimeLimit);
        return;
    }
    QCOMPARE(link->state(), TcpLink::State::Closing);
    QTRY_COMPARE_WITH_TIMEOUT(link->state(), TcpLink::State::Closed, 10000);
    QVERIFY(clock.elapsed() >= ShortBoundMs);
    QCOMPARE(log.events, QStringList({"connected", "closed"}));
    QCOMPARE(log.notSent, 0);
    QCOMPARE(log.cause, PortLink::NotSentCause::TncNeverClosed);
}

QTEST_GUILESS_MAIN(TcpLinkTest)
#include "tst_tcplink.moc"
