// SPDX-License-Identifier: GPL-3.0-or-later

#include "burst.h"
#include "reportwords.h"

#include <QTest>

// The report's words where they depend on a count, which English says in one form for one and
// another for every other number, and on the kind of port: a serial TNC's bytes with no frame
// blame the line rate, a TNC program on the network (rate 0) has none.
class ReportWordsTest : public QObject
{
    Q_OBJECT

private slots:
    void line_data();
    void line();
    void detailsCount_data();
    void detailsCount();
};

namespace {

// Shared by the two rows with unframed bytes; the row with text words the same suspicion
// differently and spells it out.
const QString networkCause
        = QStringLiteral("this may be no KISS port, but an AGW port, a web server or another program");

} // namespace

void ReportWordsTest::line_data()
{
    QTest::addColumn<QByteArray>("burst");
    QTest::addColumn<int>("baudRate");
    QTest::addColumn<QString>("line");

    // Twenty-one bytes, none of them a FEND (c0), so no frame can begin. They are control codes,
    // which keeps them from being taken for text.
    const QByteArray noFrame = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f101112131415");
    QTest::newRow("one byte with no frame") << QByteArray::fromHex("01") << 1200
                                            << "1 byte with no KISS frame in it: the TNC's line rate may not be 1200 "
                                               "baud";
    QTest::newRow("bytes with no frame") << noFrame << 9600
                                         << "21 bytes with no KISS frame in them: the TNC's line rate may not be "
                                            "9600 baud";
    // The same byte as in the first row: rate 0 alone changes the cause that is named.
    QTest::newRow("one byte with no frame, on the network")
            << QByteArray::fromHex("01") << 0 << "1 byte with no KISS frame in it: " + networkCause;
    QTest::newRow("bytes with no frame, on the network")
            << noFrame << 0 << "21 bytes with no KISS frame in them: " + networkCause;
    const QByteArray prompt("cmd:KISS ON\r\ncmd:");
    QTest::newRow("text") << prompt << 1200
                          << "Text from the TNC, which may not be in KISS mode: \"cmd:KISS ON..cmd:\"";
    QTest::newRow("text, on the network")
            << QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n") << 0
            << "Text from a port that may be no KISS port, but an AGW port, a web server or another program: "
               "\"HTTP/1.1 400 Bad Request....\"";
    // Neither the FENDs nor the command byte 00 count, so c0 00 41 c0 is a frame of one byte. The
    // next row has rate 0 and the same wording, since a frame did arrive and no cause has to be
    // named.
    QTest::newRow("a frame of one byte, not AX.25")
            << QByteArray::fromHex("c00041c0") << 1200 << "A frame of 1 byte arrived that is not AX.25";
    QTest::newRow("a frame of bytes, not AX.25")
            << QByteArray::fromHex("c0004142c0") << 0 << "A frame of 2 bytes arrived that is not AX.25";
}

void ReportWordsTest::line()
{
    QFETCH(QByteArray, burst);
    QFETCH(int, baudRate);
    QFETCH(QString, line);

    // Burst::read() finds out what the bytes are, and the rate then chooses the words. No window
    // is involved, so even a single byte gets its line here, though a short burst may get none in
    // the window.
    QCOMPARE(ReportWords::line(Burst::read(burst), baudRate), line);
}

void ReportWordsTest::detailsCount_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("leftOut"); // the details' last line; empty: every byte is shown

    QTest::newRow("one byte") << 1 << "1 byte as received:" << QString();
    QTest::newRow("two bytes") << 2 << "2 bytes as received:" << QString();
    // The dump stops after 256 bytes: 257 leave 1 over, in the singular, and 258 leave 2.
    QTest::newRow("one byte more than is shown") << 257 << "257 bytes as received:"
                                                 << "and 1 more byte";
    QTest::newRow("bytes more than are shown") << 258 << "258 bytes as received:"
                                               << "and 2 more bytes";
}

void ReportWordsTest::detailsCount()
{
    QFETCH(int, size);
    QFETCH(QString, received);
    QFETCH(QString, leftOut);

    // The byte 01 is neither text nor a FEND, so every size gives the same kind of burst and just
    // the counts differ.
    const QStringList details
            = ReportWords::details(Burst::read(QByteArray(size, '\x01')), QDateTime::currentDateTime())
                      .split(QLatin1Char('\n'));
    QVERIFY(details.contains(received));
    // A last line that is part of the dump begins with "01", so the words "and " can't be met
    // there by chance.
    QCOMPARE(details.last().startsWith(QLatin1String("and ")), !leftOut.isEmpty());
    if (!leftOut.isEmpty())
        QCOMPARE(details.last(), leftOut);
}

// No application object is created: the functions tested here work on values alone. A test that
// needs widgets or an event loop would need another macro.
QTEST_APPLESS_MAIN(ReportWordsTest)
#include "tst_reportwords.moc"
