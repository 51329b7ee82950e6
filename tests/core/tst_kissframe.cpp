// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissframe.h"

#include "framebytes.h"

#include <QTest>

// The received side of the wire format: which six characters are taken as the sender.
class KissFrameTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: a slot ending in _data fills the table, and the slot without
    // that ending then runs once for each row.
    void unescaped_data();
    void unescaped();
    void sender_data();
    void sender();
    void senderOfTestFrame_data();
    void senderOfTestFrame();
};

void KissFrameTest::unescaped_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("plain");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    // FENDs that are not transposed pass through, so a whole frame can be given with its
    // delimiters.
    QTest::newRow("nothing transposed") << QByteArray::fromHex("c000a260c0") << QByteArray::fromHex("c000a260c0");
    QTest::newRow("FESC TFEND is FEND") << QByteArray::fromHex("a2dbdc60") << QByteArray::fromHex("a2c060");
    QTest::newRow("FESC TFESC is FESC") << QByteArray::fromHex("a2dbdd60") << QByteArray::fromHex("a2db60");
    // Neither 41 nor C0 completes a transposition, so both FESCs and the bytes after them are
    // kept.
    QTest::newRow("FESC before another byte stays")
            << QByteArray::fromHex("db41dbc0") << QByteArray::fromHex("db41dbc0");
    // The first FESC is followed by another FESC and stays; the second pairs with DC and gives C0.
    QTest::newRow("FESC before a transposition") << QByteArray::fromHex("dbdbdc") << QByteArray::fromHex("dbc0");
    // DB DD gives DB, and the DC after it stays as it is. A second pass over the result would
    // wrongly make it C0.
    QTest::newRow("transposed FESC is not read again") << QByteArray::fromHex("dbdddc") << QByteArray::fromHex("dbdc");
    QTest::newRow("trailing lone FESC stays") << QByteArray::fromHex("a260db") << QByteArray::fromHex("a260db");
    QTest::newRow("TFEND and TFESC alone stay") << QByteArray::fromHex("dcdd") << QByteArray::fromHex("dcdd");
}

void KissFrameTest::unescaped()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, plain);

    QCOMPARE(Kiss::unescaped(data), plain);
}

// The sender is the six bytes at offsets 9 to 14, after FEND, the command byte and seven
// destination bytes. Offsets count from the last FEND of a leading run, with transpositions
// undone.
void KissFrameTest::sender_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("callsign");

    // Each character is sent shifted left by one bit: A2 >> 1 is 51, Q, and 40 >> 1 is 20, a
    // space.
    const char *const q0qq = "a260a2a24040";
    QTest::newRow("trailing spaces kept") << kissFrameFrom(q0qq) << true << QStringLiteral("Q0QQ  ");
    QTest::newRow("low bit ignored") << kissFrameFrom("a261a2a34041") << true << QStringLiteral("Q0QQ  ");
    // C0 >> 1 is 60, so a bare FEND inside the sender is read as a character and does not end the
    // frame.
    QTest::newRow("FEND at offset 9 is a back-quote")
            << kissFrameFrom("c060a2a24040") << true << QStringLiteral("`0QQ  ");
    // Shifted as a signed char, 80 would stay negative instead of giving 40, the @.
    QTest::newRow("bytes above 7F are unsigned")
            << kissFrameFrom("d2fe80a24040") << true << (QStringLiteral("i") + QChar(0x7F) + QStringLiteral("@Q  "));
    QTest::newRow("fifteen bytes are enough") << kissFrameFrom(q0qq).left(15) << true << QStringLiteral("Q0QQ  ");
    QTest::newRow("fourteen bytes are not") << kissFrameFrom(q0qq).left(14) << false << QString();
    QTest::newRow("empty") << QByteArray() << false << QString();
    QTest::newRow("two frames name the first")
            << kissFrameFrom(q0qq) + kissFrameFrom("9c6e8a9c4040") << true << QStringLiteral("Q0QQ  ");
    QTest::newRow("double FEND") << QByteArray(1, Kiss::Fend) + kissFrameFrom(q0qq) << true << QStringLiteral("Q0QQ  ");
    QTest::newRow("run of FENDs") << QByteArray(4, Kiss::Fend) + kissFrameFrom(q0qq) << true
                                  << QStringLiteral("Q0QQ  ");
    // The 17 bytes would be enough by count, but the run shrinks to one FEND and leaves 14.
    QTest::newRow("run of FENDs leaving too few")
            << QByteArray(3, Kiss::Fend) + kissFrameFrom(q0qq).left(14) << false << QString();
    QTest::newRow("nothing but FENDs") << QByteArray(40, Kiss::Fend) << false << QString();
    QTest::newRow("no leading FEND: fixed offsets")
            << QByteArray::fromHex("00c0") + kissFrameFrom(q0qq).mid(2) << true << QStringLiteral("Q0QQ  ");
    QTest::newRow("transposed FEND in the sender")
            << kissFrameFrom("dbdc60a2a24040") << true << QStringLiteral("`0QQ  ");
    QTest::newRow("transposed FESC in the sender")
            << kissFrameFrom("dbdd60a2a24040") << true << QStringLiteral("m0QQ  ");
    // The transposed pair moves the raw sender to offset 10; it is back at 9 once the pair is one
    // byte.
    QTest::newRow("transposed FEND in the destination")
            << QByteArray::fromHex("c000dbdc") + kissFrameFrom(q0qq).mid(3) << true << QStringLiteral("Q0QQ  ");
    QTest::newRow("transposed after a run of FENDs")
            << QByteArray(3, Kiss::Fend) + kissFrameFrom("dbdc60a2a24040") << true << QStringLiteral("`0QQ  ");
    // DB >> 1 is 6D, m, and 41 >> 1 is 20, a space.
    QTest::newRow("FESC before another byte stays")
            << kissFrameFrom("db41a2a24040") << true << QStringLiteral("m QQ  ");
    QTest::newRow("trailing lone FESC stays")
            << kissFrameFrom(q0qq).left(14) + QByteArray(1, Kiss::Fesc) << true << QStringLiteral("Q0QQ m");
    // The 19 raw bytes become 9 + 5 = 14, one too few.
    QTest::newRow("transpositions leaving too few")
            << kissFrameFrom(q0qq).left(9) + QByteArray::fromHex("dbdcdbdcdbdcdbdcdbdc") << false << QString();
    // Content is not checked: offsets 9 to 14 hold 9ABCDE, and each is shifted like any sender.
    QTest::newRow("not KISS at all") << QByteArray("0123456789ABCDEFGHIJ") << true
                                     << (QString(QChar('9' >> 1)) + QChar('A' >> 1) + QChar('B' >> 1) + QChar('C' >> 1)
                                         + QChar('D' >> 1) + QChar('E' >> 1));
}

void KissFrameTest::sender()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, found);
    QFETCH(QString, callsign);

    const std::optional<QString> sender = Kiss::sender(data);
    // QCOMPARE returns on a mismatch, so the optional is dereferenced below only when it holds a
    // value.
    QCOMPARE(sender.has_value(), found);
    if (found)
        QCOMPARE(*sender, callsign);
}

// What is typed is padded with spaces or cut to six characters, so even an empty entry yields a
// sender.
void KissFrameTest::senderOfTestFrame_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("callsign");

    QTest::newRow("short") << QStringLiteral("Q0QQ") << QStringLiteral("Q0QQ  ");
    QTest::newRow("six") << QStringLiteral("N7EN12") << QStringLiteral("N7EN12");
    QTest::newRow("long") << QStringLiteral("N7EN12XYZ") << QStringLiteral("N7EN12");
    QTest::newRow("empty") << QString() << QStringLiteral("      ");
    QTest::newRow("back-quote, sent transposed") << QStringLiteral("`0QQ") << QStringLiteral("`0QQ  ");
    // E0 << 1 is 1C0, of which a byte keeps C0; that is sent as DB DC and read back as 60, the
    // back-quote.
    QTest::newRow("E0, sent transposed, loses its top bit") << QStringLiteral("Q\u00e0") << QStringLiteral("Q`    ");
}

void KissFrameTest::senderOfTestFrame()
{
    QFETCH(QString, typed);
    QFETCH(QString, callsign);

    // Comparing with a filled optional makes a frame without a sender fail too.
    QCOMPARE(Kiss::sender(Kiss::testFrame(typed)), std::optional<QString>(callsign));
    // What the tester takes as its own source when a copy comes back.
    QCOMPARE(Kiss::sentSource(typed), callsign);
}

QTEST_APPLESS_MAIN(KissFrameTest)
#include "tst_kissframe.moc"
