// SPDX-License-Identifier: GPL-3.0-or-later

#include "burst.h"

#include "ax25bytes.h"
#include "framebytes.h"
#include "kissframe.h"
#include "receivebuffer.h"
#include "uartsampling.h"

#include <QTest>

// What a burst from the TNC is taken for: a received frame, the TNC's command mode, a line rate
// that does not match, a KISS command, or a frame that is not AX.25.
class BurstTest : public QObject
{
    Q_OBJECT

private slots:
    // The test framework runs these private slots in order and pairs them by name: read_data()
    // fills a table, then read() runs once for each row. Renaming one half of a pair cuts the test
    // off from its rows.
    void read_data();
    void read();
    void frameEnd_data();
    void frameEnd();
    void wrongRateIsNeverAFrame_data();
    void wrongRateIsNeverAFrame();
    void commandName_data();
    void commandName();
    void hexDump_data();
    void hexDump();
};

// Lets QTest::addColumn and QFETCH carry the enum as a column of frameEnd_data(). The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Burst::FrameEnd)

namespace {

using namespace Ax25Bytes;

// The hex is the sender's callsign as AX.25 sends it, each character shifted left by one bit: a2
// >> 1 is 51, "Q", and 60 >> 1 is 30, "0". The two 40s are the spaces that pad the call to six, so
// the rows expect two trailing spaces after Q0QQ.
const QByteArray q0qq = kissFrameFrom("a260a2a24040");
const QByteArray toTest = address("TEST");
const QByteArray fromQ0qq = address("Q0QQ");

// The facts a line is worded from, one kind of burst each.
QString summary(const Burst::Reading &reading)
{
    // There is no default branch, so a compiler can warn when a new kind is not worded here.
    switch (reading.kind) {
    case Burst::Kind::DataFrame:
        return QStringLiteral("data from \"%1\" on port %2").arg(reading.sender).arg(reading.tncPort);
    case Burst::Kind::Text:
        return QStringLiteral("text \"%1\"").arg(reading.quote);
    case Burst::Kind::Unframed:
        return QStringLiteral("unframed");
    case Burst::Kind::Command:
        // The command is padded to two hex digits, 1 giving "01", while the port stays decimal.
        return QStringLiteral("command %1 on port %2")
                .arg(reading.command, 2, 16, QLatin1Char('0'))
                .arg(reading.tncPort);
    case Burst::Kind::NotAx25:
        return QStringLiteral("not AX.25, %1 bytes").arg(reading.frameLength);
    }
    // A kind outside the switch gives an empty string, which equals no row's expected reading, so
    // the row fails.
    return QString();
}

// The expected side of a row, in the same words as summary(): a change to one wording has to be
// made in the other. The sender is passed with its padding spaces.
QString data(const char *sender, int port = 0)
{
    return QStringLiteral("data from \"%1\" on port %2").arg(QLatin1String(sender)).arg(port);
}

QString text(const QString &quote)
{
    return QStringLiteral("text \"%1\"").arg(quote);
}

// The tester's own frame, repeated, as a TNC would pass several on.
QByteArray testFrames(int count)
{
    // The copies stand back to back, so the closing FEND of one is followed directly by the
    // opening FEND of the next.
    return q0qq.repeated(count);
}

const QByteArray viaTwo = kissFrameViaTwo();

QByteArray withDigipeaters(int count)
{
    // Destination and source come before the digipeaters, so a count of 8 makes ten addresses and
    // a count of 9 makes eleven.
    QByteArrayList addresses{toTest, fromQ0qq};
    for (int i = 0; i < count; ++i)
        addresses.append(address("WIDE1", 1));
    return kissFrame(uiFrame(addressField(addresses), "Hello"));
}

} // namespace

void BurstTest::read_data()
{
    QTest::addColumn<QByteArray>("burst");
    QTest::addColumn<QString>("reading");

    QTest::newRow("the tester's frame") << q0qq << data("Q0QQ  ");
    // The sender's first byte is c0, which KISS has to send as db dc. Undone and shifted right it
    // is 60, the backquote expected here.
    QTest::newRow("transposed FEND in the sender") << kissFrameFrom("dbdc60a2a24040") << data("`0QQ  ");
    // The four bytes replace the FEND, the command byte and the first destination byte, so the
    // destination now begins with an escaped c0 and the sender stays as it was.
    QTest::newRow("transposed FEND in the destination")
            << QByteArray::fromHex("c000dbdc") + q0qq.mid(3) << data("Q0QQ  ");
    // Shifted right, 14, 00 and fe become 0a, 00 and 7f. None of them prints, so each is shown as
    // a dot.
    QTest::newRow("control characters in the sender") << kissFrameFrom("82148400fe40") << data("A.B.. ");
    // The port is the high four bits of the command byte and the command the low four: 10 is data
    // on port 1, f0 data on port 15.
    QTest::newRow("TNC port 1") << kissFrameOnPort(0x10) << data("Q0QQ  ", 1);
    QTest::newRow("TNC port 15") << kissFrameOnPort(0xf0) << data("Q0QQ  ", 15);
    QTest::newRow("two digipeaters, one repeated") << viaTwo << data("W1ABC ");
    QTest::newRow("eight digipeaters") << withDigipeaters(8) << data("Q0QQ  ");
    QTest::newRow("no text, no PID") << kissFrame(addressField({toTest, fromQ0qq}) + QByteArray(1, 0x03))
                                     << data("Q0QQ  ");
    QTest::newRow("no closing FEND") << q0qq.chopped(1) << data("Q0QQ  ");
    QTest::newRow("run of FENDs first") << QByteArray(4, Kiss::Fend) + q0qq << data("Q0QQ  ");
    QTest::newRow("two frames: the first") << q0qq + kissFrameFrom("9c6e8a9c6264") << data("Q0QQ  ");
    // A data frame is preferred to whatever stands before it, be it a short frame, a command, an
    // echo or the tail of a frame. Only between two data frames does the first one win.
    QTest::newRow("a short frame, then a data frame")
            << q0qq.left(16) + kissFrameFrom("9c6e8a9c6264") << data("N7EN12");
    QTest::newRow("a command, then a data frame")
            << QByteArray::fromHex("c00132c0") + kissFrameFrom("9c6e8a9c6264") << data("N7EN12");
    QTest::newRow("the TNC's echo, then a data frame") << QByteArray("KISS ON\r\n") + q0qq << data("Q0QQ  ");
    QTest::newRow("half a frame, then a data frame") << q0qq.mid(20) + q0qq << data("Q0QQ  ");

    QTest::newRow("prompt") << QByteArray("cmd:") << text("cmd:");
    QTest::newRow("prompt on a new line") << QByteArray("\r\ncmd:") << text("..cmd:");
    QTest::newRow("KISS ON echoed, then the prompt") << QByteArray("cmd:KISS ON\r\ncmd:") << text("cmd:KISS ON..cmd:");
    QTest::newRow("KISS ON echoed") << QByteArray("KISS ON\r\n") << text("KISS ON..");
    QTest::newRow("unknown command answered")
            << QByteArray("cmd:KISS ON\r\n?EH\r\ncmd:") << text("cmd:KISS ON..?EH..cmd:");
    // The burst has 46 characters, so the first six, "cmd:IN", are dropped and the quote begins
    // inside INTFACE. CR and LF become one dot each and count towards the forty.
    QTest::newRow("the last forty characters quoted")
            << QByteArray("cmd:INTFACE KISS\r\ncmd:RESET\r\ncmd:KISS ON\r\ncmd:")
            << text("TFACE KISS..cmd:RESET..cmd:KISS ON..cmd:");
    QTest::newRow("a long echo ends with the prompt") << QByteArray("This is a test. ").repeated(5) + "\r\ncmd:"
                                                      << text(". This is a test. This is a test. ..cmd:");
    QTest::newRow("C1 controls") << QByteArray("cmd:OK\x8a\x9b\r\ncmd:") << text("cmd:OK....cmd:");
    QTest::newRow("DEL") << QByteArray("cmd:\x7fKISS ON\r\ncmd:") << text("cmd:.KISS ON..cmd:");
    // The stray FEND must not turn the TNC's answer into a KISS command. In the quote c0 shows as
    // its Latin-1 letter, while 01 and 02 become dots.
    QTest::newRow("the tester's frame echoed with a stray FEND")
            << QByteArray("cmd:\x01\x02 This is a test.\xc0\r\n?EH\r\ncmd:")
            << text(QStringLiteral("cmd:.. This is a test.\u00c0..?EH..cmd:"));

    QTest::newRow("NUL bytes") << QByteArray(40, '\0') << QStringLiteral("unframed");
    QTest::newRow("nothing but FENDs") << QByteArray(40, Kiss::Fend) << QStringLiteral("unframed");
    QTest::newRow("bytes above 7F") << QByteArray::fromHex("8899aabbccddeeff8899aabbccddeeff")
                                    << QStringLiteral("unframed");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("unframed");

    QTest::newRow("TXDELAY") << QByteArray::fromHex("c00132c0") << QStringLiteral("command 01 on port 0");
    QTest::newRow("P") << QByteArray::fromHex("c0023fc0") << QStringLiteral("command 02 on port 0");
    QTest::newRow("SlotTime") << QByteArray::fromHex("c0030ac0") << QStringLiteral("command 03 on port 0");
    QTest::newRow("TXtail") << QByteArray::fromHex("c00401c0") << QStringLiteral("command 04 on port 0");
    QTest::newRow("FullDuplex") << QByteArray::fromHex("c00500c0") << QStringLiteral("command 05 on port 0");
    QTest::newRow("SetHardware") << QByteArray::fromHex("c006") + QByteArray("firmware 1.0") + QByteArray(1, Kiss::Fend)
                                 << QStringLiteral("command 06 on port 0");
    // Return is the whole byte ff, so it is not split into command 0f on port 15.
    QTest::newRow("Return") << QByteArray::fromHex("c0ffc0") << QStringLiteral("command ff on port 0");
    QTest::newRow("undefined command") << QByteArray::fromHex("c00a00c0") << QStringLiteral("command 0a on port 0");
    QTest::newRow("TXDELAY for TNC port 1")
            << QByteArray::fromHex("c01132c0") << QStringLiteral("command 01 on port 1");
    // The counterpart of Return: the low four bits are 0f, but the byte is 1f, so it splits into
    // port and command as usual.
    QTest::newRow("0F for TNC port 1 is no Return")
            << QByteArray::fromHex("c01f00c0") << QStringLiteral("command 0f on port 1");
    QTest::newRow("a command, then a short frame")
            << QByteArray::fromHex("c00132c0") + q0qq.left(16) << QStringLiteral("command 01 on port 0");
    QTest::newRow("a command, then text") << QByteArray::fromHex("c00132c0") + QByteArray("cmd:KISS ON\r\ncmd:")
                                          << QStringLiteral("command 01 on port 0");

    // Sixteen bytes less the FEND and the command byte leave 14, two addresses of seven with no
    // control byte after them. The lengths in these rows count neither FENDs nor the command byte.
    QTest::newRow("sixteen bytes: no control") << q0qq.left(16) << QStringLiteral("not AX.25, 14 bytes");
    QTest::newRow("one address") << kissFrame(address("TEST", 0, false, true) + QByteArray::fromHex("03f0") + "Hello")
                                 << QStringLiteral("not AX.25, 14 bytes");
    // The letter x is 78, whose lowest bit is clear, so no byte marks the last address.
    QTest::newRow("address field never ends")
            << kissFrame(QByteArray(40, 'x')) << QStringLiteral("not AX.25, 40 bytes");
    // The odd bytes 61, a3 and 41 set the extension bit where a callsign character should have it
    // clear. The length is still that of the whole frame: 14 of addresses, 2 of control and PID,
    // 15 of text.
    QTest::newRow("extension bit inside a callsign")
            << kissFrameFrom("a261a2a34041") << QStringLiteral("not AX.25, 31 bytes");
    // Unescaped, the c0 closes the frame right after the seven destination bytes.
    QTest::newRow("raw FEND in the sender ends the frame")
            << kissFrameFrom("c060a2a24040") << QStringLiteral("not AX.25, 7 bytes");
    // One digipeater more than the eight accepted above: 11 addresses of 7 bytes, control, PID and
    // the five of "Hello" make 84.
    QTest::newRow("nine digipeaters") << withDigipeaters(9) << QStringLiteral("not AX.25, 84 bytes");
    QTest::newRow("empty data frame") << QByteArray::fromHex("c000c0") << QStringLiteral("not AX.25, 0 bytes");
    QTest::newRow("a short frame, then a command")
            << q0qq.left(16) + QByteArray::fromHex("c00132c0") << QStringLiteral("not AX.25, 14 bytes");
}

void BurstTest::read()
{
    QFETCH(QByteArray, burst);
    QFETCH(QString, reading);

    const Burst::Reading read = Burst::read(burst);
    // Comparing one string checks the kind and its facts together, and a failing row prints both
    // readings in words.
    QCOMPARE(summary(read), reading);
    // The count covers the whole burst, including text or frames that the reading passed over.
    QCOMPARE(read.byteCount, burst.size());
}

void BurstTest::frameEnd_data()
{
    using Burst::FrameEnd;
    QTest::addColumn<QByteArray>("burst");
    QTest::addColumn<FrameEnd>("end");

    // FEND, command byte, two addresses of seven, control and PID make 18 bytes: the shortest
    // start to which any text can be added and still be read as a data frame.
    const QByteArray header = q0qq.left(18);
    QTest::newRow("the tester's frame") << q0qq << FrameEnd::Closed;
    QTest::newRow("the TNC resets after 20 bytes") << q0qq.left(20) << FrameEnd::Missing;
    QTest::newRow("only the closing FEND missing") << q0qq.chopped(1) << FrameEnd::Missing;
    // The opening FEND of the second frame also ends the first, which at 20 bytes is already a
    // data frame and is the one read.
    QTest::newRow("a frame cut short, then a whole one") << q0qq.left(20) + q0qq << FrameEnd::Closed;
    QTest::newRow("a whole frame, then one cut short") << q0qq + q0qq.left(20) << FrameEnd::Closed;
    // The next three rows sit on the boundary. A burst of exactly Capacity bytes without a closing
    // FEND was cut by the buffer, one byte less means the FEND never came, and a FEND as the last
    // byte at Capacity still closes the frame.
    QTest::newRow("as much as the buffer keeps")
            << header + QByteArray(ReceiveBuffer::Capacity - header.size(), 'x') << FrameEnd::CutAtCap;
    QTest::newRow("one byte less") << header + QByteArray(ReceiveBuffer::Capacity - header.size() - 1, 'x')
                                   << FrameEnd::Missing;
    QTest::newRow("a frame that ends at the cap")
            << header + QByteArray(ReceiveBuffer::Capacity - header.size() - 1, 'x') + QByteArray(1, Kiss::Fend)
            << FrameEnd::Closed;
    QTest::newRow("a command with no end") << QByteArray::fromHex("c00132") << FrameEnd::Missing;
    QTest::newRow("not AX.25, no end") << q0qq.left(16) << FrameEnd::Missing;
    // Text has no frame that could lack its end, so it counts as closed.
    QTest::newRow("text") << QByteArray("cmd:KISS ON\r\ncmd:") << FrameEnd::Closed;
}

// Whether the frame that was read ended, or the burst ended first.
void BurstTest::frameEnd()
{
    QFETCH(QByteArray, burst);
    QFETCH(Burst::FrameEnd, end);

    QCOMPARE(Burst::read(burst).frameEnd, end);
}

void BurstTest::wrongRateIsNeverAFrame_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("sentBaud");
    QTest::addColumn<int>("readBaud");

    const QByteArray prompt("cmd:KISS ON\r\ncmd:");
    for (const int sentBaud : {1200, 4800, 9600, 19200}) {
        for (const int readBaud : {1200, 4800, 9600, 19200}) {
            // Equal rates are no mismatch; that leaves twelve pairs of rates with three rows each.
            if (sentBaud == readBaud)
                continue;
            const QByteArray rates = QByteArray::number(sentBaud) + " read at " + QByteArray::number(readBaud);
            QTest::newRow("frames, " + rates) << testFrames(16) << sentBaud << readBaud;
            QTest::newRow("a path, " + rates) << viaTwo.repeated(16) << sentBaud << readBaud;
            // Sixteen copies keep the slowest reading long enough: 272 bytes sent at 19200 last
            // only about 17 byte times at 1200, just above the 16 bytes the test asks for.
            QTest::newRow("text, " + rates) << prompt.repeated(16) << sentBaud << readBaud;
        }
    }
}

// Whatever a mismatched line rate makes of frames or text, it is never taken for either.
void BurstTest::wrongRateIsNeverAFrame()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, sentBaud);
    QFETCH(int, readBaud);

    const QByteArray read = readAtRate(sent, sentBaud, readBaud);
    // An empty burst is read as unframed too, so without this minimum the next check could pass on
    // nothing.
    QVERIFY2(read.size() >= 16, read.toHex(' ').constData());
    QVERIFY2(Burst::read(read).kind == Burst::Kind::Unframed, read.toHex(' ').constData());
    // The sampling itself: at the right rate, the bytes come through as sent.
    QCOMPARE(readAtRate(sent, sentBaud, sentBaud), sent);
}

void BurstTest::commandName_data()
{
    QTest::addColumn<QByteArray>("burst");
    QTest::addColumn<QString>("name");

    QTest::newRow("01") << QByteArray::fromHex("c00132c0") << QStringLiteral("TXDELAY");
    QTest::newRow("02") << QByteArray::fromHex("c0023fc0") << QStringLiteral("P");
    QTest::newRow("03") << QByteArray::fromHex("c0030ac0") << QStringLiteral("SlotTime");
    QTest::newRow("04") << QByteArray::fromHex("c00401c0") << QStringLiteral("TXtail");
    QTest::newRow("05") << QByteArray::fromHex("c00500c0") << QStringLiteral("FullDuplex");
    QTest::newRow("06") << QByteArray::fromHex("c00600c0") << QStringLiteral("SetHardware");
    QTest::newRow("FF") << QByteArray::fromHex("c0ffc0") << QStringLiteral("Return");
    // 07 and 0F are no commands with a KISS name, so the name stays empty although the burst is
    // still read as a command.
    QTest::newRow("07") << QByteArray::fromHex("c00700c0") << QString();
    QTest::newRow("0F") << QByteArray::fromHex("c00f00c0") << QString();
    // The name follows the low four bits alone: 31 is command 1 on port 3.
    QTest::newRow("01 on TNC port 3") << QByteArray::fromHex("c03132c0") << QStringLiteral("TXDELAY");
    QTest::newRow("a data frame has none") << q0qq << QString();
}

// The KISS name of the command a burst held, for its report line.
void BurstTest::commandName()
{
    QFETCH(QByteArray, burst);
    QFETCH(QString, name);

    QCOMPARE(Burst::read(burst).commandName, name);
}

void BurstTest::hexDump_data()
{
    QTest::addColumn<QByteArray>("burst");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<qsizetype>("leftOut");

    // The dump keeps the bytes as they came, with the FENDs and with db dc not turned back into
    // c0.
    QTest::newRow("transpositions as received")
            << QByteArray::fromHex("c000dbdc41c0") << QStringList{QStringLiteral("c0 00 db dc 41 c0")} << qsizetype(0);
    // The count is written as qsizetype(0) because a value must have exactly its column's type; a
    // plain 0 would be an int and stop the test.
    QTest::newRow("empty") << QByteArray() << QStringList() << qsizetype(0);
    QTest::newRow("a row and a byte") << QByteArray(17, 'x')
                                      << QStringList{QStringLiteral("78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78"),
                                                     QStringLiteral("78")}
                                      << qsizetype(0);
    QStringList fullRows;
    // Counts whole rows only, so the two rows below rely on HexShownLength being a multiple of
    // HexRowLength.
    while (fullRows.size() < Burst::HexShownLength / Burst::HexRowLength)
        fullRows.append(QString::fromLatin1(QByteArray(Burst::HexRowLength, 'x').toHex(' ')));
    const QByteArray many(Burst::HexShownLength + 10, 'x');
    QTest::newRow("past the cap: counted") << many << fullRows << qsizetype(10);
    QTest::newRow("at the cap: all shown") << many.left(Burst::HexShownLength) << fullRows << qsizetype(0);
}

// The bytes a burst's details show, whatever the burst was read as.
void BurstTest::hexDump()
{
    QFETCH(QByteArray, burst);
    QFETCH(QStringList, rows);
    QFETCH(qsizetype, leftOut);

    // The dump is checked through read(), so it has to be filled for each kind these rows produce,
    // the empty burst included.
    const Burst::HexDump dump = Burst::read(burst).hexDump;
    QCOMPARE(dump.rows, rows);
    QCOMPARE(dump.leftOut, leftOut);
}

// Runs the tests with a QCoreApplication and no GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(BurstTest)
#include "tst_burst.moc"
