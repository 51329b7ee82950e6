// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissframe.h"
#include "lineanswer.h"

#include <QTest>

// What the search for the line rate makes of a TNC's answers: text and prompts at the TNC's own
// rate, frames from a TNC in KISS mode, and the garbage of any other rate.
class LineAnswerTest : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void longTextIsQuotedByItsEnd();
};

// QTest stores each column by its meta-type, so the enum is declared as one here, at namespace
// scope, before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(LineAnswer::Kind)

void LineAnswerTest::classify_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LineAnswer::Kind>("kind");
    // QTest streams a plain literal as a QString, which is why the quotes below need no wrapping
    // to fit this column.
    QTest::addColumn<QString>("quote");

    using Kind = LineAnswer::Kind;
    QTest::newRow("TNC-2 prompt after its echo") << QByteArray("\x03\r\ncmd:") << Kind::Prompt << "cmd:";
    // Inside the quote, CR and LF become one dot each; the line end that closes the answer is
    // dropped.
    QTest::newRow("?EH") << QByteArray("KISS ON\r\n?EH\r\n") << Kind::Prompt << "KISS ON..?EH";
    // The quote is the last 40 characters, cut in mid-word: INC. brings its own dot, CR LF two
    // more.
    QTest::newRow("Kantronics sign-on") << QByteArray(
            "\r\nKANTRONICS KPC-3 PLUS VERSION 9.1\r\n(C) COPYRIGHT 1989-2006 BY KANTRONICS INC.\r\ncmd:")
                                        << Kind::Prompt << "RIGHT 1989-2006 BY KANTRONICS INC...cmd:";
    QTest::newRow("sign-on still coming") << QByteArray("\r\nMFJ-1278B MULTI-MODE DATA CONTROLLER\r\n") << Kind::Text
                                          << "MFJ-1278B MULTI-MODE DATA CONTROLLER";
    QTest::newRow("Dire Wolf's prompt") << QByteArray("\r\ncmd:") << Kind::Prompt << "cmd:";
    // Two frame delimiters with nothing between them are enough for Kiss; compare the frame cut
    // short below, whose single c0 is not.
    QTest::newRow("Dire Wolf restarting") << QByteArray::fromHex("c0c0") << Kind::Kiss << "";
    QTest::newRow("KISS frame") << Kiss::testFrame(QStringLiteral("Q0QQ")) << Kind::Kiss << "";
    // The two unreadable bytes stay in the quote as dots and do not make the answer garbage.
    QTest::newRow("autobaud request") << QByteArray("\x86\xf8PRESS (*) TO SET BAUD RATE\r\n") << Kind::AutobaudRequest
                                      << "..PRESS (*) TO SET BAUD RATE";
    QTest::newRow("silence") << QByteArray() << Kind::Silence << "";
    // A prompt sent at 57600 read at 9600, and at 1200.
    QTest::newRow("garbage") << QByteArray::fromHex("f880fe0086e078") << Kind::Garbage << "";
    QTest::newRow("garbage with a line end") << QByteArray::fromHex("0d8066e6fe0a") << Kind::Garbage << "";
    // A stray printable byte is no word.
    QTest::newRow("one letter and a line end") << QByteArray("\r\nx") << Kind::Garbage << "";
    QTest::newRow("frame cut short") << QByteArray::fromHex("c000a8") << Kind::Garbage << "";
}

void LineAnswerTest::classify()
{
    QFETCH(QByteArray, bytes);
    QFETCH(LineAnswer::Kind, kind);
    QFETCH(QString, quote);

    const LineAnswer::Answer answer = LineAnswer::classify(bytes);
    QCOMPARE(answer.kind, kind);
    QCOMPARE(answer.quote, quote);
}

// Of 108 bytes the leading CR LF goes, leaving 106; the last 40 are 34 letters, two dots and the
// prompt.
void LineAnswerTest::longTextIsQuotedByItsEnd()
{
    const QByteArray text = QByteArray("\r\n") + QByteArray(100, 'A') + "\r\ncmd:";
    const LineAnswer::Answer answer = LineAnswer::classify(text);
    QVERIFY(answer.quoteCut);
    QCOMPARE(answer.quote.size(), LineAnswer::QuotedLength);
    QVERIFY(answer.quote.endsWith(QStringLiteral("AA..cmd:")));
    // Dropping the leading line end does not count as a cut.
    QVERIFY(!LineAnswer::classify("\r\ncmd:").quoteCut);
}

QTEST_GUILESS_MAIN(LineAnswerTest)
#include "tst_lineanswer.moc"
