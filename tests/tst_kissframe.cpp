/*
 * Feeds byte strings to Kiss::sender and compares the callsign it returns, or its absence, with
 * the expected one. The rows cover the shifted characters, the length limit and the handling of
 * leading FENDs. A second test passes frames built by Kiss::testFrame back through sender, so that
 * both sides of the format must agree.
 */
#include "kissframe.h"

#include "framebytes.h"

#include <QTest>

// The received side of the wire format: which six characters are taken as the sender.
class KissFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void sender_data();
    void sender();
    void senderOfTestFrame_data();
    void senderOfTestFrame();
};

void KissFrameTest::sender_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("callsign");

    // Each character is sent shifted left by one bit: a2 >> 1 is 51, a Q, 60 >> 1 is 30, a zero,
    // and 40 >> 1 is 20, a space.
    const char *const q0qq = "a260a2a24040";
    QTest::newRow("trailing spaces kept") << kissFrameFrom(q0qq) << true << QStringLiteral("Q0QQ  ");
    QTest::newRow("low bit ignored") << kissFrameFrom("a261a2a34041") << true << QStringLiteral("Q0QQ  ");
    QTest::newRow("FEND at offset 9 is a back-quote")
            << kissFrameFrom("c060a2a24040") << true << QStringLiteral("`0QQ  ");
    QTest::newRow("bytes above 7F are unsigned")
            << kissFrameFrom("d2fe80a24040") << true << (QStringLiteral("i") + QChar(0x7F) + QStringLiteral("@Q  "));
    // The sender takes up offsets 9 to 14, so its last character is the fifteenth byte.
    QTest::newRow("fifteen bytes are enough") << kissFrameFrom(q0qq).left(15) << true << QStringLiteral("Q0QQ  ");
    QTest::newRow("fourteen bytes are not") << kissFrameFrom(q0qq).left(14) << false << QString();
    QTest::newRow("empty") << QByteArray() << false << QString();
    QTest::newRow("two frames name the first")
            << kissFrameFrom(q0qq) + kissFrameFrom("9c6e8a9c4040") << true << QStringLiteral("Q0QQ  ");
    QTest::newRow("double FEND") << QByteArray(1, Kiss::Fend) + kissFrameFrom(q0qq) << true << QStringLiteral("Q0QQ  ");
    QTest::newRow("run of FENDs") << QByteArray(4, Kiss::Fend) + kissFrameFrom(q0qq) << true
                                  << QStringLiteral("Q0QQ  ");
    // The run counts as a single FEND: 17 bytes come in, but only 14 are left to look at, one too
    // few.
    QTest::newRow("run of FENDs leaving too few")
            << QByteArray(3, Kiss::Fend) + kissFrameFrom(q0qq).left(14) << false << QString();
    QTest::newRow("nothing but FENDs") << QByteArray(40, Kiss::Fend) << false << QString();
    // The FEND in second place does not start the frame; offsets still count from the first byte.
    QTest::newRow("no leading FEND: fixed offsets")
            << QByteArray::fromHex("00c0") + kissFrameFrom(q0qq).mid(2) << true << QStringLiteral("Q0QQ  ");
    // Without a check of the content, offsets 9 to 14 hold '9' and 'A' to 'E', and each is shifted
    // like a callsign character.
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
    QCOMPARE(sender.has_value(), found);
    // The comparison above has already ended the test if the sender is missing, so the dereference
    // is sound.
    if (found)
        QCOMPARE(*sender, callsign);
}

void KissFrameTest::senderOfTestFrame_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("callsign");

    QTest::newRow("short") << QStringLiteral("Q0QQ") << QStringLiteral("Q0QQ  ");
    QTest::newRow("six") << QStringLiteral("N7EN12") << QStringLiteral("N7EN12");
    QTest::newRow("long") << QStringLiteral("N7EN12XYZ") << QStringLiteral("N7EN12");
    QTest::newRow("empty") << QString() << QStringLiteral("      ");
}

// Short names come back padded with spaces to six characters and long ones cut to six.
void KissFrameTest::senderOfTestFrame()
{
    QFETCH(QString, typed);
    QFETCH(QString, callsign);

    QCOMPARE(Kiss::sender(Kiss::testFrame(typed)), std::optional<QString>(callsign));
}

QTEST_APPLESS_MAIN(KissFrameTest)
#include "tst_kissframe.moc"
