// SPDX-License-Identifier: GPL-3.0-or-later

#include "portsession.h"

#include "devicefaults.h"
#include "framebytes.h"
#include "kissframe.h"
#include "portlist.h"
#include "pseudoterminal.h"
#include "sessionlog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

// The port's life without a window, against real pseudo-terminals: its states, the frames that
// reach the device and in which order, the bursts its receiver reports, and what it tells when the
// device goes away.
class PortSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void opensAndCloses();
    void failedOpenIsTold();
    void unfitNameIsRefused_data();
    void unfitNameIsRefused();
    void closeWaitsForADeviceThatReadsLate();
    void vanishedDevice_data();
    void vanishedDevice();
    void failedQueueQueryIsABrokenDevice_data();
    void failedQueueQueryIsABrokenDevice();
    void slowTransmitterHoldsNothingUp_data();
    void slowTransmitterHoldsNothingUp();
    void fullOutputBufferKeepsThePortOpen();
    void rateChangeWhileClosingWaitsForTheClose();
    void closingOrClosedPortTakesNoFrame();
    void closeOutOfTimeWritesWholeFramesOnly();
    void closingWhileSettlingReportsNothing();
    void closingDropsWhatWaits();
};

namespace {

constexpr qsizetype FrameSize = 34;
// More than a pseudo-terminal holds: the rest stays queued in the tester.
constexpr int QueuedFrames = 1000;
// As many of the queued frames as the device had not taken, one at least.
constexpr int SomeFrames = -1;

using namespace std::chrono_literals;

const QByteArray q0qq = kissFrameFrom("a260a2a24040");
// Long, for a test whose report only the break may bring.
constexpr std::chrono::milliseconds EndlessSettle = 60s;

// All in one turn of the event loop, as a burst of presses.
void queueFrames(PortSession &session, int count)
{
    for (int i = 0; i < count; ++i)
        session.writeFrame(Kiss::testFrame(QStringLiteral("Q0QQ")));
}

speed_t lineSpeed(const PseudoTerminal &device)
{
    const termios line = device.settings();
    return ::cfgetospeed(&line);
}

QStringList machinePorts()
{
    QStringList names;
    for (const PortList::FoundPort &port : PortList::foundPorts())
        names.append(port.name);
    return names;
}

} // namespace

void PortSessionTest::initTestCase()
{
    qRegisterMetaType<PortSession::State>();
}

void PortSessionTest::cleanup()
{
    DeviceFaults::clear();
}

void PortSessionTest::opensAndCloses()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    PortSession session;
    SessionLog log(session);

    session.setBaudRate(9600);
    QVERIFY(session.open(device.devicePath()));
    QCOMPARE(session.state(), PortSession::State::Open);
    QCOMPARE(session.portName(), device.devicePath());
    QVERIFY(session.isSerial());
    QCOMPARE(device.openCount(), 1);
    QCOMPARE(lineSpeed(device), speed_t(B9600));

    session.writeFrame(Kiss::testFrame(QStringLiteral("Q0QQ")));
    QCOMPARE(device.receive(FrameSize), q0qq);
    QVERIFY(device.send(q0qq));
    QTRY_COMPARE(log.received, q0qq);

    session.close();
    QCOMPARE(session.state(), PortSession::State::Closed);
    QCOMPARE(device.openCount(), 0);
    QCOMPARE(log.events, QStringList({"Open", "reported", "Closed"}));
}

void PortSessionTest::failedOpenIsTold()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PortSession session;
    SessionLog log(session);

    QVERIFY(!session.open(dir.filePath(QStringLiteral("no-such-port"))));

    QCOMPARE(session.state(), PortSession::State::Closed);
    QCOMPARE(log.events, QStringList{QStringLiteral("failed: No such file or directory")});
    QCOMPARE(log.failures.constFirst().kind, OpenFailure::Kind::NoSuchDevice);
    QCOMPARE(log.failures.constFirst().foundPorts, machinePorts());
    session.close();
    QCOMPARE(log.events.size(), 1);
}

void PortSessionTest::unfitNameIsRefused_data()
{
    QTest::addColumn<QString>("suffix"); // to the device's path; empty: the name below
    QTest::addColumn<QString>("name"); // in a directory of the test's own
    QTest::addColumn<OpenFailure::Kind>("kind");

    // The library would end the name at the NUL and open the device itself, taking its lock.
    QTest::newRow("NUL after the device's name")
            << QStringLiteral("%1junk").arg(QChar(0)) << QString() << OpenFailure::Kind::ControlCharacter;
    QTest::newRow("line feed after it") << QStringLiteral("\n") << QString() << OpenFailure::Kind::ControlCharacter;
    QTest::newRow("escape inside the directory")
            << QString() << QStringLiteral("a\x1b[2Jb") << OpenFailure::Kind::ControlCharacter;
    // The library failed to lock these and blamed another program.
    QTest::newRow("a component of 300 characters")
            << QString() << QString(300, QLatin1Char('x')) << OpenFailure::Kind::NameTooLong;
    QString deep;
    while (deep.size() < 6000)
        deep += QString(99, QLatin1Char('d')) + QLatin1Char('/');
    QTest::newRow("a path of 6000 characters")
            << QString() << deep + QStringLiteral("tnc") << OpenFailure::Kind::NameTooLong;
}

// Nothing is opened and nothing is locked; the ports the machine has are named.
void PortSessionTest::unfitNameIsRefused()
{
    QFETCH(QString, suffix);
    QFETCH(QString, name);
    QFETCH(OpenFailure::Kind, kind);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString portName = name.isEmpty() ? device.devicePath() + suffix : dir.filePath(name);
    PortSession session;
    SessionLog log(session);

    QVERIFY(!session.open(portName));

    QCOMPARE(session.state(), PortSession::State::Closed);
    QCOMPARE(session.portName(), portName);
    QCOMPARE(log.events, QStringList{QStringLiteral("failed: ")});
    QCOMPARE(log.failures.constFirst().kind, kind);
    QCOMPARE(log.failures.constFirst().foundPorts, machinePorts());
    QCOMPARE(device.openCount(), 0);
    const QString lock = OpenFailure::lockFilePath(device.devicePath());
    QVERIFY2(!QFile::exists(lock), qPrintable(lock));
    // Nothing left behind keeps the device itself from opening.
    QVERIFY(session.open(device.devicePath()));
}

// The frames go out whole and in order once the device reads, and only then is the port closed.
void PortSessionTest::closeWaitsForADeviceThatReadsLate()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    PortSession session;
    SessionLog log(session);
    session.setBaudRate(19200);
    QVERIFY(session.open(device.devicePath()));
    queueFrames(session, QueuedFrames);

    session.close();
    QCOMPARE(session.state(), PortSession::State::Closing);
    QTest::qWait(500);
    QCOMPARE(session.state(), PortSession::State::Closing);
    // The device starts to read only now, however long the wait above took.
    std::atomic_bool deviceReads{false};
    std::future<QByteArray> received = device.receiveLater(1500, QueuedFrames * FrameSize, 60000, &deviceReads);
    QTRY_COMPARE_WITH_TIMEOUT(session.state(), PortSession::State::Closed, 60000);
    QVERIFY(deviceReads);

    QCOMPARE(device.openCount(), 0);
    const QByteArray bytes = received.get();
    QCOMPARE(bytes.size(), QueuedFrames * FrameSize);
    QVERIFY(bytes == q0qq.repeated(QueuedFrames));
    QCOMPARE(log.events, QStringList({"Open", "Closing", "Closed"}));
}

void PortSessionTest::vanishedDevice_data()
{
    QTest::addColumn<int>("queuedFrames");
    QTest::addColumn<int>("heldBytes");
    QTest::addColumn<bool>("closing");
    QTest::addColumn<QByteArray>("sentBack");
    QTest::addColumn<bool>("settled"); // whether its report came before the device went
    QTest::addColumn<int>("notSent");
    // How long the event loop is held up as the device goes: the drain's thread then finds the
    // device gone before the device watch is heard.
    QTest::addColumn<int>("busyMs");
    // Each run a race between the device watch and the drain's own look at the device.
    QTest::addColumn<int>("runs");

    QTest::newRow("while open") << 0 << 0 << false << QByteArray() << false << 0 << 0 << 1;
    QTest::newRow("while open, a frame reported") << 0 << 0 << false << q0qq << true << 0 << 0 << 1;
    QTest::newRow("while open, a frame settling") << 0 << 0 << false << q0qq << false << 0 << 0 << 1;
    QTest::newRow("while open, fifteen bytes settling") << 0 << 0 << false << q0qq.left(15) << false << 0 << 0 << 1;
    QTest::newRow("while open, frames queued, a frame settling")
            << QueuedFrames << 0 << false << q0qq << false << SomeFrames << 0 << 1;
    QTest::newRow("while closing") << QueuedFrames << 0 << true << QByteArray() << false << SomeFrames << 0 << 1;
    QTest::newRow("while closing, a frame reported")
            << QueuedFrames << 0 << true << q0qq << true << SomeFrames << 0 << 1;
    QTest::newRow("while closing, a frame settling")
            << QueuedFrames << 0 << true << q0qq << false << SomeFrames << 0 << 1;
    for (const int busyMs : {0, 50}) {
        QTest::addRow("while closing, the driver holding the frames, event loop held up %d ms", busyMs)
                << 10 << int(10 * FrameSize) << true << QByteArray() << false << 10 << busyMs << 10;
    }
}

// Told once, after the report of the burst that came before, with the frames that never went out,
// and the port is closed at once.
void PortSessionTest::vanishedDevice()
{
    QFETCH(int, queuedFrames);
    QFETCH(int, heldBytes);
    QFETCH(bool, closing);
    QFETCH(QByteArray, sentBack);
    QFETCH(bool, settled);
    QFETCH(int, notSent);
    QFETCH(int, busyMs);
    QFETCH(int, runs);

    for (int run = 0; run < runs; ++run) {
        auto device = std::make_unique<PseudoTerminal>();
        QVERIFY(device->isValid());
        DeviceFaults::set(device->devicePath(), {heldBytes});
        PortSession session;
        SessionLog log(session);
        if (!settled)
            session.receiver().setSettleTime(EndlessSettle);
        QVERIFY(session.open(device->devicePath()));
        queueFrames(session, queuedFrames);
        if (closing) {
            session.close();
            QCOMPARE(session.state(), PortSession::State::Closing);
        }
        QStringList expected = {QStringLiteral("Open")};
        if (closing)
            expected.append(QStringLiteral("Closing"));
        const bool reported = sentBack.size() >= ReceiveBuffer::ReportThreshold;
        if (!sentBack.isEmpty()) {
            QVERIFY(device->send(sentBack));
            // A pseudo-terminal drops what its slave has not read when the master closes.
            QTRY_VERIFY(session.receiver().isSettling());
            if (settled)
                QTRY_COMPARE(log.received, sentBack);
        }
        if (reported)
            expected.append(QStringLiteral("reported"));
        expected += QStringList({"broke", "Closed"});
        // The drain is well into its wait for the driver: its thread has asked what the driver
        // holds, and begun to ask again after taking the answer.
        if (heldBytes > 0)
            QTRY_VERIFY(DeviceFaults::queueQueriesFromOtherThreads() >= 2);

        device->closeMaster();
        QThread::msleep(busyMs);

        QTRY_COMPARE(session.state(), PortSession::State::Closed);
        QCOMPARE(device->openCount(), 0);
        QCOMPARE(log.received, reported ? sentBack : QByteArray());
        QCOMPARE(log.causes, QList<PortSession::BreakCause>{PortSession::BreakCause::DeviceGone});
        if (notSent == SomeFrames)
            QVERIFY2(log.notSent > 0 && log.notSent <= queuedFrames, qPrintable(QString::number(log.notSent)));
        else
            QCOMPARE(log.notSent, notSent);
        QTest::qWait(runs > 1 ? 100 : 500);
        QCOMPARE(log.events, expected);
    }
}

void PortSessionTest::failedQueueQueryIsABrokenDevice_data()
{
    QTest::addColumn<bool>("failsAtTheClose");

    QTest::newRow("asked at the close") << true;
    QTest::newRow("asked while the close waits for the driver") << false;
}

// A device that can no longer say what its driver holds has broken, though it never hung up: its
// frames are not taken as sent.
void PortSessionTest::failedQueueQueryIsABrokenDevice()
{
    QFETCH(bool, failsAtTheClose);

    constexpr int Frames = 10;
    PseudoTerminal device;
    QVERIFY(device.isValid());
    PortSession session;
    SessionLog log(session);
    QVERIFY(session.open(device.devicePath()));
    queueFrames(session, Frames);
    QCOMPARE(device.receive(Frames * FrameSize), q0qq.repeated(Frames));
    DeviceFaults::Faults faults;
    faults.heldBytes = Frames * FrameSize;
    faults.queueQueryFails = failsAtTheClose;
    DeviceFaults::set(device.devicePath(), faults);

    session.close();
    if (!failsAtTheClose) {
        // The drain's thread has asked what the driver holds, and begun to ask again after
        // taking the answer.
        QTRY_VERIFY(DeviceFaults::queueQueriesFromOtherThreads() >= 2);
        QCOMPARE(session.state(), PortSession::State::Closing);
        faults.queueQueryFails = true;
        DeviceFaults::set(device.devicePath(), faults);
    }

    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    QCOMPARE(log.causes, QList<PortSession::BreakCause>{PortSession::BreakCause::DeviceGone});
    QCOMPARE(log.notSent, failsAtTheClose ? 0 : Frames);
    QCOMPARE(device.openCount(), 0);
    QStringList expected = {QStringLiteral("Open")};
    if (!failsAtTheClose)
        expected.append(QStringLiteral("Closing"));
    expected += QStringList({"broke", "Closed"});
    QCOMPARE(log.events, expected);
}

void PortSessionTest::slowTransmitterHoldsNothingUp_data()
{
    QTest::addColumn<bool>("destroyedWhileClosing");

    QTest::newRow("closed by the event loop") << false;
    QTest::newRow("destroyed while closing") << true;
}

// A transmitter that never finishes sending its last bytes: the port is closed by the close's
// time limit while the event loop keeps turning, nothing waits for the transmitter, and the device
// is let go once the transmitter is done.
void PortSessionTest::slowTransmitterHoldsNothingUp()
{
    QFETCH(bool, destroyedWhileClosing);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    DeviceFaults::set(device.devicePath(), DeviceFaults::Faults::stuckTransmitter());
    auto session = std::make_unique<PortSession>();
    SessionLog log(*session);
    QVERIFY(session->open(device.devicePath()));
    queueFrames(*session, 1);

    // How long the event loop kept a 10 ms timer waiting at most.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGapMs = qMax(longestGapMs, sinceTick.restart()); });
    sinceTick.start();
    ticker.start();

    session->close();
    QCOMPARE(session->state(), PortSession::State::Closing);
    QTRY_VERIFY(DeviceFaults::isTransmitterBusy());
    if (!destroyedWhileClosing) {
        QTRY_COMPARE_WITH_TIMEOUT(session->state(), PortSession::State::Closed, 10000);
        QCOMPARE(log.events, QStringList({"Open", "Closing", "Closed"}));
        QCOMPARE(log.notSent, 0);
        // What the close leaves behind goes after it.
        QTest::qWait(200);
    }
    session.reset();
    QTest::qWait(100);

    QVERIFY2(longestGapMs < 1000, qPrintable(QStringLiteral("the event loop was held up for %1 ms").arg(longestGapMs)));
    QVERIFY(DeviceFaults::isTransmitterBusy());
    QCOMPARE(device.openCount(), 1);
    DeviceFaults::clear();
    QTRY_COMPARE(device.openCount(), 0);
}

// A device that takes nothing for a while fills the driver's buffer; that is no broken device.
void PortSessionTest::fullOutputBufferKeepsThePortOpen()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    PortSession session;
    SessionLog log(session);
    QVERIFY(session.open(device.devicePath()));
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
    QCOMPARE(log.events, QStringList({"Open", "reported"}));
}

void PortSessionTest::rateChangeWhileClosingWaitsForTheClose()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    PortSession session;
    session.setBaudRate(1200);
    QVERIFY(session.open(device.devicePath()));
    queueFrames(session, QueuedFrames);
    session.close();

    session.setBaudRate(19200);
    QCOMPARE(lineSpeed(device), speed_t(B1200));

    const QByteArray bytes = device.receive(QueuedFrames * FrameSize, 30000);
    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    QVERIFY(bytes == q0qq.repeated(QueuedFrames));

    // The next open takes it; a rate chosen while open reaches the line at once.
    QVERIFY(session.open(device.devicePath()));
    QCOMPARE(lineSpeed(device), speed_t(B19200));
    session.setBaudRate(4800);
    QCOMPARE(lineSpeed(device), speed_t(B4800));
}

void PortSessionTest::closingOrClosedPortTakesNoFrame()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    PortSession session;
    session.writeFrame(q0qq);
    QVERIFY(session.open(device.devicePath()));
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
    session.setBaudRate(115200);
    QVERIFY(session.open(device.devicePath()));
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

// Whatever waits is not reported once the port has closed.
void PortSessionTest::closingWhileSettlingReportsNothing()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    PortSession session;
    SessionLog log(session);
    QVERIFY(session.open(device.devicePath()));
    QVERIFY(device.send(q0qq));
    QTRY_VERIFY(session.receiver().isSettling());

    session.close();
    QCOMPARE(session.state(), PortSession::State::Closed);
    QVERIFY(!session.receiver().isSettling());
    QTest::qWait(500);

    QCOMPARE(log.events, QStringList({"Open", "Closed"}));
}

// Nor after it has opened again, joined to what comes then.
void PortSessionTest::closingDropsWhatWaits()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    PortSession session;
    SessionLog log(session);
    QVERIFY(session.open(device.devicePath()));
    QVERIFY(device.send(q0qq.left(15)));
    QTRY_VERIFY(session.receiver().isSettling());
    QTRY_VERIFY(!session.receiver().isSettling());
    session.close();
    QVERIFY(session.open(device.devicePath()));

    QVERIFY(device.send(q0qq.mid(15, 1)));
    QTRY_VERIFY(session.receiver().isSettling());
    QTRY_VERIFY(!session.receiver().isSettling());
    QCOMPARE(log.events, QStringList({"Open", "Closed", "Open"}));
}

QTEST_GUILESS_MAIN(PortSessionTest)
#include "tst_portsession.moc"
