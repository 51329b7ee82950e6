// SPDX-License-Identifier: GPL-3.0-or-later

#include "receivebuffer.h"

#include <QTest>

// How much of a burst the window keeps, and when it is enough for a report.
class ReceiveBufferTest : public QObject
{
    Q_OBJECT

private slots:
    void reportDue_data();
    void reportDue();
    void takeLeavesNothing();
    void arrivalIsThatOfTheFirstBytes();
    void longStreamStaysWithinCapacity_data();
    void longStreamStaysWithinCapacity();
};

void ReceiveBufferTest::reportDue_data()
{
    QTest::addColumn<QByteArrayList>("arrivals");
    QTest::addColumn<bool>("due");

    QTest::newRow("nothing") << QByteArrayList() << false;
    QTest::newRow("fifteen bytes") << QByteArrayList{QByteArray(15, 'x')} << false;
    QTest::newRow("sixteen bytes") << QByteArrayList{QByteArray(16, 'x')} << true;
    QTest::newRow("fifteen joined by one") << QByteArrayList{QByteArray(15, 'x'), QByteArray(1, 'x')} << true;
    QTest::newRow("empty arrivals add nothing")
            << QByteArrayList{QByteArray(15, 'x'), QByteArray(), QByteArray()} << false;
}

void ReceiveBufferTest::reportDue()
{
    QFETCH(QByteArrayList, arrivals);
    QFETCH(bool, due);

    ReceiveBuffer buffer;
    for (const QByteArray &bytes : arrivals)
        buffer.append(bytes);
    QCOMPARE(buffer.isReportDue(), due);
    QCOMPARE(buffer.take(), arrivals.join());
}

void ReceiveBufferTest::takeLeavesNothing()
{
    ReceiveBuffer buffer;
    buffer.append(QByteArray(16, 'a'));
    QCOMPARE(buffer.take(), QByteArray(16, 'a'));
    QCOMPARE(buffer.size(), 0);

    // Had anything stayed behind, these would make a report due.
    buffer.append(QByteArray(15, 'b'));
    QVERIFY(!buffer.isReportDue());
    QCOMPARE(buffer.take(), QByteArray(15, 'b'));
}

void ReceiveBufferTest::arrivalIsThatOfTheFirstBytes()
{
    ReceiveBuffer buffer;
    const QDateTime before = QDateTime::currentDateTime();
    buffer.append(QByteArray(15, 'a'));
    const QDateTime after = QDateTime::currentDateTime();
    QTest::qSleep(20);
    // Neither what joins the bytes nor an empty arrival moves it.
    buffer.append(QByteArray(1, 'b'));
    buffer.append(QByteArray());
    QVERIFY(before <= buffer.firstArrival() && buffer.firstArrival() <= after);

    buffer.take();
    // The next burst has its own.
    QTest::qSleep(20);
    const QDateTime next = QDateTime::currentDateTime();
    buffer.append(QByteArray(1, 'c'));
    QVERIFY(buffer.firstArrival() >= next);
}

void ReceiveBufferTest::longStreamStaysWithinCapacity_data()
{
    QTest::addColumn<int>("pieceSize");

    QTest::newRow("single bytes") << 1;
    QTest::newRow("one kilobyte") << 1024;
    QTest::newRow("pieces that straddle the cap") << 10000;
    QTest::newRow("one piece past the cap") << 3 * int(ReceiveBuffer::Capacity);
}

void ReceiveBufferTest::longStreamStaysWithinCapacity()
{
    QFETCH(int, pieceSize);

    // Sixteen times the cap without a pause, in a pattern that shows which part was kept.
    constexpr qsizetype StreamSize = 16 * ReceiveBuffer::Capacity;
    QByteArray stream(StreamSize, Qt::Uninitialized);
    char *const bytes = stream.data();
    for (qsizetype i = 0; i < StreamSize; ++i)
        bytes[i] = char(i % 251);

    ReceiveBuffer buffer;
    for (qsizetype offset = 0; offset < stream.size(); offset += pieceSize) {
        buffer.append(stream.mid(offset, pieceSize));
        QVERIFY2(buffer.size() <= ReceiveBuffer::Capacity, qPrintable(QString::number(buffer.size())));
    }
    QVERIFY(buffer.isReportDue());
    // The burst's beginning holds the frame that is reported.
    QCOMPARE(buffer.take(), stream.left(ReceiveBuffer::Capacity));
}

QTEST_APPLESS_MAIN(ReceiveBufferTest)
#include "tst_receivebuffer.moc"
