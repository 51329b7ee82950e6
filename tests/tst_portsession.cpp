// SPDX-License-Identifier: GPL-3.0-or-later

#include "portsession.h"

#include "framebytes.h"
#include "kissframe.h"
#include "pseudoterminal.h"
#include "sessionlog.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The port's life without a window, against real pseudo-terminals: its states, the frames that
// reach the device and in which order, and what it tells when the device goes away.
class PortSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensAndCloses();
    void failedOpenIsTold();
    void closeWaitsForADeviceThatReadsLate();
    void vanishedDevice_data();
    void vanishedDevice();
    void fullOutputBufferKeepsThePortOpen();
    void rateChangeWhileClosingWaitsForTheClose();
    void closingOrClosedPortTakesNoFrame();
    void closeOutOfTimeWritesWholeFramesOnly();
};

namespace {

constexpr qsizetype FrameSize = 34;
// More than a pseudo-terminal holds: the rest stays queued in the tester.
constexpr int QueuedFrames = 1000;

const QByteArray q0qq = kissFrameFrom("a260a2a24040");

PortSettings settingsAt(qint32 rate)
{
    PortSettings settings = testerPortSettings;
    settings.baudRate = rate;
    return settings;
}

// All in one turn of the event loop, as a burst of presses.
void queueFrames(PortSession &session, int count)
{
    for (int i = 0; i < count; ++i)
        session.writeFrame(Kiss::testFrame(QStringLiteral("Q0QQ")));
}

speed_t lineSpeed(const PortSession &session)
{
    termios line = {};
    ::tcgetattr(int(session.handle()), &line);
    return ::cfgetospeed(&line);
}

} // namespace

void PortSessionTest::initTestCase()
{
    qRegisterMetaType<PortSession::State>();
}

void PortSessionTest::opensAndCloses()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    PortSession session;
    SessionLog log(session);

    QVERIFY(session.open(device.devicePath(), settingsAt(9600)));
    QCOMPARE(session.state(), PortSession::State::Open);
    QCOMPARE(session.portName(), device.devicePath());
    QCOMPARE(device.openCount(), 1);
    QCOMPARE(lineSpeed(session), speed_t(B9600));

    session.writeFrame(Kiss::testFrame(QStringLiteral("Q0QQ")));
    QCOMPARE(device.receive(FrameSize), q0qq);
    QVERIFY(device.send(q0qq));
    QTRY_COMPARE(log.received, q0qq);

    session.close();
    QCOMPARE(session.state(), PortSession::State::Closed);
    QCOMPARE(device.openCount(), 0);
    QCOMPARE(log.events, QStringList({"Open", "received", "Closed"}));
}

void PortSessionTest::failedOpenIsTold()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PortSession session;
    SessionLog log(session);

    QVERIFY(!session.open(dir.filePath(QStringLiteral("no-such-port")), testerPortSettings));

    QCOMPARE(session.state(), PortSession::State::Closed);
    QCOMPARE(log.events, QStringList{QStringLiteral("failed: No such file or directory")});
    session.close();
    QCOMPARE(log.events.size(), 1);
}

// The frames go out whole and in order once the device reads, and only then is the port closed.
void PortSessionTest::closeWaitsForADeviceThatReadsLate()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    PortSession session;
    SessionLog log(session);
    QVERIFY(session.open(device.devicePath(), settingsAt(19200)));
    queueFrames(session, QueuedFrames);

    std::atomic_bool deviceReads{false};
    std::future<QByteArray> received = device.receiveLater(2000, QueuedFrames * FrameSize, 60000, &deviceReads);
    session.close();
    QCOMPARE(session.state(), PortSession::State::Closing);
    QTest::qWait(500);
    QCOMPARE(session.state(), PortSession::State::Closing);
    QVERIFY(!deviceReads);
    QTRY_COMPARE_WITH_TIMEOUT(session.state(), PortSession::State::Closed, 60000);

    QCOMPARE(device.openCount(), 0);
    const QByteArray bytes = received.get();
    QCOMPARE(bytes.size(), QueuedFrames * FrameSize);
    QVERIFY(bytes == q0qq.repeated(QueuedFrames));
    QCOMPARE(log.events, QStringList({"Open", "Closing", "Closed"}));
}

void PortSessionTest::vanishedDevice_data()
{
    QTest::addColumn<int>("queuedFrames");
    QTest::addColumn<bool>("closing");
    QTest::addColumn<QByteArray>("sentBack");

    QTest::newRow("while open") << 0 << false << QByteArray();
    QTest::newRow("while open, a frame received") << 0 << false << q0qq;
    QTest::newRow("while open, frames queued, a frame received") << QueuedFrames << false << q0qq;
    QTest::newRow("while closing") << QueuedFrames << true << QByteArray();
    QTest::newRow("while closing, a frame received") << QueuedFrames << true << q0qq;
}

// Told once, after the bytes that came before, and the port is closed at once.
void PortSessionTest::vanishedDevice()
{
    QFETCH(int, queuedFrames);
    QFETCH(bool, closing);
    QFETCH(QByteArray, sentBack);

    auto device = std::make_unique<PseudoTerminal>();
    QVERIFY(device->isValid());
    PortSession session;
    SessionLog log(session);
    QVERIFY(session.open(device->devicePath(), testerPortSettings));
    queueFrames(session, queuedFrames);
    if (closing) {
        session.close();
        QCOMPARE(session.state(), PortSession::State::Closing);
    }
    QStringList expected = {QStringLiteral("Open")};
    if (closing)
        expected.append(QStringLiteral("Closing"));
    if (!sentBack.isEmpty()) {
        // A pseudo-terminal drops what its slave has not read when the master closes.
        QVERIFY(device->send(sentBack));
        QTRY_COMPARE(log.received, sentBack);
        expected.append(QStringLiteral("received"));
    }
    expected += QStringList({"broke", "Closed"});

    device->closeMaster();

    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    QCOMPARE(device->openCount(), 0);
    QCOMPARE(log.received, sentBack);
    QCOMPARE(log.reasons, QStringList{QStringLiteral("The device was disconnected or switched off.")});
    QTest::qWait(500);
    QCOMPARE(log.events, expected);
}

// A device that takes nothing for a while fills the driver's buffer; that is no broken device.
void PortSessionTest::fullOutputBufferKeepsThePortOpen()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    PortSession session;
    SessionLog log(session);
    QVERIFY(session.open(device.devicePath(), testerPortSettings));
    queueFrames(session, QueuedFrames);
    QTest::qWait(500);

    QVERIFY(device.send(q0qq));
    QTRY_COMPARE(log.received, q0qq);
    QTest::qWait(1000);
    QCOMPARE(session.state(), PortSession::State::Open);

    const QByteArray bytes = device.receive(QueuedFrames * FrameSize, 30000);
    QCOMPARE(bytes.size(), QueuedFrames * FrameSize);
    QVERIFY(bytes == q0qq.repeated(QueuedFrames));
    QCOMPARE(session.state(), PortSession::State::Open);
    QCOMPARE(log.events, QStringList({"Open", "received"}));
}

void PortSessionTest::rateChangeWhileClosingWaitsForTheClose()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    PortSession session;
    QVERIFY(session.open(device.devicePath(), settingsAt(1200)));
    queueFrames(session, QueuedFrames);
    session.close();

    session.setBaudRate(19200);
    QCOMPARE(lineSpeed(session), speed_t(B1200));
    QCOMPARE(session.settings().baudRate, 1200);

    const QByteArray bytes = device.receive(QueuedFrames * FrameSize, 30000);
    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    QVERIFY(bytes == q0qq.repeated(QueuedFrames));
    QCOMPARE(session.settings().baudRate, 19200);

    // A rate chosen while open reaches the line at once.
    QVERIFY(session.open(device.devicePath(), session.settings()));
    QCOMPARE(lineSpeed(session), speed_t(B19200));
    session.setBaudRate(4800);
    QCOMPARE(lineSpeed(session), speed_t(B4800));
}

void PortSessionTest::closingOrClosedPortTakesNoFrame()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    PortSession session;
    session.writeFrame(q0qq);
    QVERIFY(session.open(device.devicePath(), testerPortSettings));
    QCOMPARE(device.receiveFor(300), QByteArray());

    queueFrames(session, 2);
    session.close();
    session.writeFrame(kissFrameFrom("9c6e8a9c6264"));
    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    session.writeFrame(kissFrameFrom("9c6e8a9c6264"));
    QCOMPARE(device.receiveFor(1000), q0qq.repeated(2));
}

// A device that takes nothing until the close has run out of time: what it gets later holds
// only whole frames, and the frames left out are counted.
void PortSessionTest::closeOutOfTimeWritesWholeFramesOnly()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    PortSession session;
    SessionLog log(session);
    // A fast line keeps the close's time limit short.
    QVERIFY(session.open(device.devicePath(), settingsAt(115200)));
    queueFrames(session, QueuedFrames);
    session.close();

    QTRY_COMPARE_WITH_TIMEOUT(session.state(), PortSession::State::Closed, 60000);
    const QByteArray bytes = device.receiveFor(1000);
    QVERIFY(log.notSent > 0);
    QCOMPARE(bytes.size() % FrameSize, 0);
    QVERIFY(bytes == q0qq.repeated(int(bytes.size() / FrameSize)));
    QCOMPARE(int(bytes.size() / FrameSize) + log.notSent, QueuedFrames);
    QCOMPARE(log.events, QStringList({"Open", "Closing", "not sent", "Closed"}));
}

QTEST_GUILESS_MAIN(PortSessionTest)
#include "tst_portsession.moc"
