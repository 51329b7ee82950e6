// SPDX-License-Identifier: GPL-3.0-or-later

#include "receiver.h"

#include "burst.h"
#include "framebytes.h"

#include <QSignalSpy>
#include <QTest>

// Which bursts from the TNC are due for a report, when, and which sender their line names, without
// a window and with a settle time shorter than the user's.
class ReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void burst_data();
    void burst();
    void fifteenBytesWaitForMore();
    void burstArrivesWithItsFirstBytes();
    void reportConsumesEverything_data();
    void reportConsumesEverything();
    void streamIsReportedAfterItEnds_data();
    void streamIsReportedAfterItEnds();
    void reportNowDoesNotWait_data();
    void reportNowDoesNotWait();
    void clearDropsWhatWaits();
    void burstNotTakenIsDropped();
};

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds Settle = 100ms;
// Between the pieces of a stream; ten times as long settles them, so that a loaded machine cannot
// split one.
constexpr int GapMs = 30;
constexpr std::chrono::milliseconds StreamSettle = 10 * std::chrono::milliseconds(GapMs);
constexpr int ReportTimeoutMs = 5000;

const QByteArray q0qq = kissFrameFrom("a260a2a24040");
// The destination, then a sender field whose FEND comes transposed, as a TNC passes it on.
const QByteArray backQuote0qq = kissFrameFrom("dbdc60a2a24040");

// The sender the window's report line names, or nothing where the burst holds no data frame.
QString shownSender(const QByteArray &burst)
{
    const Burst::Reading reading = Burst::read(burst);
    return reading.kind == Burst::Kind::DataFrame ? reading.sender : QString();
}

struct SettlingReceiver
{
    SettlingReceiver() { receiver.setSettleTime(Settle); }

    // As the session hands them over and the window starts the settle time again.
    void arrive(const QByteArray &bytes)
    {
        receiver.receive(bytes);
        receiver.restartSettle();
    }

    // Until the line has been quiet for the settle time.
    bool settle()
    {
        return QTest::qWaitFor([this] { return !receiver.isSettling(); }, ReportTimeoutMs);
    }

    Receiver receiver;
    QSignalSpy due{&receiver, &Receiver::reportDue};
};

} // namespace

void ReceiverTest::burst_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("due");
    QTest::addColumn<QString>("sender"); // empty: the burst names none

    QTest::newRow("test frame") << q0qq << true << QStringLiteral("Q0QQ  ");
    QTest::newRow("sixteen bytes") << q0qq.left(16) << true << QString();
    QTest::newRow("fifteen bytes") << q0qq.left(15) << false << QString();
    QTest::newRow("two frames: one report, first sender")
            << q0qq + kissFrameFrom("9c6e8a9c6264") << true << QStringLiteral("Q0QQ  ");
    QTest::newRow("low bit set inside the sender") << kissFrameFrom("a261a2a34041") << true << QString();
    QTest::newRow("FEND at offset 9") << kissFrameFrom("c060a2a24040") << true << QString();
    QTest::newRow("double FEND") << QByteArray(1, '\xc0') + kissFrameFrom("9c6e8a9c6264") << true
                                 << QStringLiteral("N7EN12");
    QTest::newRow("FENDs leaving too few") << QByteArray(4, '\xc0') + q0qq.left(13) << true << QString();
    QTest::newRow("control characters shown as dots")
            << kissFrameFrom("82148400fe40") << true << QStringLiteral("A.B.. ");
    QTest::newRow("transposed FEND in the sender") << backQuote0qq << true << QStringLiteral("`0QQ  ");
    QTest::newRow("sixteen bytes ending in a lone FESC")
            << q0qq.left(9) + QByteArray::fromHex("dbdca2a2a240db") << true << QString();
    QTest::newRow("not a frame") << QByteArray("012345678\x82\x84\x86\x88\x8a\x8c!!!!") << true << QString();
}

void ReceiverTest::burst()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, due);
    QFETCH(QString, sender);

    SettlingReceiver line;
    line.arrive(data);
    QVERIFY(line.receiver.isSettling());
    QVERIFY(line.due.isEmpty());
    QVERIFY(line.settle());

    QCOMPARE(line.due.size(), int(due));
    const QByteArray burst = line.receiver.takeBurst();
    QCOMPARE(burst, due ? data : QByteArray());
    QCOMPARE(shownSender(burst), sender);
}

void ReceiverTest::fifteenBytesWaitForMore()
{
    SettlingReceiver line;
    line.arrive(q0qq.left(15));
    QVERIFY(line.settle());
    QVERIFY(line.due.isEmpty());

    // The fifteen stayed: the next arrival completes them.
    line.arrive(q0qq.mid(15, 1));
    QVERIFY(line.settle());
    QCOMPARE(line.due.size(), 1);
    QCOMPARE(line.receiver.takeBurst(), q0qq.left(16));
}

void ReceiverTest::burstArrivesWithItsFirstBytes()
{
    SettlingReceiver line;
    const QDateTime before = QDateTime::currentDateTime();
    line.arrive(q0qq.left(15));
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(line.settle());
    // Later than the settle time, and not the burst's beginning.
    line.arrive(q0qq.mid(15));
    QVERIFY(line.settle());

    QCOMPARE(line.due.size(), 1);
    QVERIFY(before <= line.receiver.dueArrival() && line.receiver.dueArrival() <= after);
    QCOMPARE(line.receiver.takeBurst(), q0qq);
}

void ReceiverTest::reportConsumesEverything_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("sender");

    QTest::newRow("test frame") << q0qq << QStringLiteral("Q0QQ  ");
    QTest::newRow("exactly sixteen bytes") << q0qq.left(16) << QString();
    // Nineteen bytes wait, but only fourteen are left once the transpositions are undone.
    QTest::newRow("transpositions leaving too few")
            << q0qq.left(9) + QByteArray::fromHex("dbdcdbdcdbdcdbdcdbdc") << QString();
    QTest::newRow("longer than the receiver keeps") << q0qq + QByteArray(100 * 1024, 'x') << QStringLiteral("Q0QQ  ");
}

void ReceiverTest::reportConsumesEverything()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, sender);

    SettlingReceiver line;
    for (qsizetype offset = 0; offset < data.size(); offset += 1024)
        line.arrive(data.mid(offset, 1024));
    QVERIFY(line.settle());
    QCOMPARE(line.due.size(), 1);
    QCOMPARE(shownSender(line.receiver.takeBurst()), sender);

    // Had anything of the first burst stayed behind, these would push it over the threshold.
    line.arrive(q0qq.left(15));
    QVERIFY(line.settle());
    QCOMPARE(line.due.size(), 1);
    QCOMPARE(line.receiver.takeBurst(), QByteArray());
}

void ReceiverTest::streamIsReportedAfterItEnds_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<QString>("sender");

    QTest::newRow("three bytes at a time") << q0qq << 3 << QStringLiteral("Q0QQ  ");
    QTest::newRow("two frames in separate arrivals: the first is named")
            << q0qq + kissFrameFrom("9c6e8a9c6264") << int(q0qq.size()) << QStringLiteral("Q0QQ  ");
    // The first piece ends with the FESC, the second begins with its TFEND.
    QTest::newRow("transposition split between arrivals") << backQuote0qq << 10 << QStringLiteral("`0QQ  ");
}

void ReceiverTest::streamIsReportedAfterItEnds()
{
    QFETCH(QByteArray, data);
    QFETCH(int, pieceSize);
    QFETCH(QString, sender);

    SettlingReceiver line;
    line.receiver.setSettleTime(StreamSettle);
    for (qsizetype offset = 0; offset < data.size(); offset += pieceSize) {
        if (offset > 0)
            QTest::qWait(GapMs);
        line.arrive(data.mid(offset, pieceSize));
    }
    QVERIFY2(line.due.isEmpty(), "reported before the stream ended");
    QVERIFY(line.settle());
    QCOMPARE(line.due.size(), 1);
    QCOMPARE(shownSender(line.receiver.takeBurst()), sender);
}

void ReceiverTest::reportNowDoesNotWait_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("due");

    QTest::newRow("a frame") << q0qq << true;
    QTest::newRow("fifteen bytes") << q0qq.left(15) << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

// As when the device breaks: what waits is due at once, and the settle time reports nothing more.
void ReceiverTest::reportNowDoesNotWait()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, due);

    SettlingReceiver line;
    line.receiver.setSettleTime(60s);
    if (!data.isEmpty())
        line.arrive(data);
    line.receiver.reportNow();

    QVERIFY(!line.receiver.isSettling());
    QCOMPARE(line.due.size(), int(due));
    QCOMPARE(line.receiver.takeBurst(), due ? data : QByteArray());
}

// As when the port has closed: neither the burst that settles nor one not yet taken is reported.
void ReceiverTest::clearDropsWhatWaits()
{
    SettlingReceiver line;
    line.arrive(q0qq);
    QVERIFY(line.settle());
    line.arrive(q0qq.left(15));
    line.receiver.clear();

    QVERIFY(!line.receiver.isSettling());
    QCOMPARE(line.receiver.takeBurst(), QByteArray());
    line.arrive(q0qq.mid(15, 1));
    QVERIFY(line.settle());
    QCOMPARE(line.due.size(), 1);
    QCOMPARE(line.receiver.takeBurst(), QByteArray());
}

// Nothing that no one takes can pile up.
void ReceiverTest::burstNotTakenIsDropped()
{
    const QByteArray second = kissFrameFrom("9c6e8a9c6264");
    SettlingReceiver line;
    line.arrive(q0qq);
    QVERIFY(line.settle());
    line.arrive(second);
    QVERIFY(line.settle());

    QCOMPARE(line.due.size(), 2);
    QCOMPARE(line.receiver.takeBurst(), second);
    QCOMPARE(line.receiver.takeBurst(), QByteArray());
}

QTEST_GUILESS_MAIN(ReceiverTest)
#include "tst_receiver.moc"
