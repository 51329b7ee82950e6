// SPDX-License-Identifier: GPL-3.0-or-later

#include "ax25frame.h"

#include "ax25bytes.h"

#include <QTest>

// Which bytes are an AX.25 frame, and the line a monitor shows for one.
class Ax25FrameTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each slot with the slot of the same name plus "_data" and runs it once per
    // row, so the names must stay in step.
    void monitorForm_data();
    void monitorForm();
    void notAFrame_data();
    void notAFrame();
};

namespace {

using namespace Ax25Bytes;

const QByteArray toTest = address("TEST");
const QByteArray fromQ0qq = address("Q0QQ");
// Built from the two constants above, which must stay defined first: within one source file,
// globals are initialised in order of definition. Destination comes before source, as on the air;
// the monitor line turns them round.
const QByteArray plainPair = addressField({toTest, fromQ0qq});
// AX.25 2.0 tells commands from responses by the destination's and the source's top bits.
const QByteArray commandPair = addressField({address("TEST", 0, true), fromQ0qq});
// The top bit on the source alone marks a response, so a set poll/final bit reads as F here and as
// P with commandPair.
const QByteArray responsePair = addressField({toTest, address("Q0QQ", 0, true)});

} // namespace

void Ax25FrameTest::monitorForm_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");

    QTest::newRow("the tester's frame") << uiFrame(plainPair, "This is a test.")
                                        << QStringLiteral("Q0QQ>TEST:This is a test.");
    // SSID 0 is left out of the line, any other follows a hyphen, and the star marks a digipeater
    // that has passed the frame on.
    QTest::newRow("SSIDs and a repeated digipeater")
            << uiFrame(addressField({toTest, address("W1ABC", 7), address("WIDE1", 1, true)}), "Hello")
            << QStringLiteral("W1ABC-7>TEST,WIDE1-1*:Hello");
    QTest::newRow("two digipeaters, the first repeated") << uiFrame(
            addressField({address("APRS"), address("W1ABC", 7), address("RELAY", 0, true), address("WIDE2", 2)}),
            "Hello") << QStringLiteral("W1ABC-7>APRS,RELAY*,WIDE2-2:Hello");
    // One star stands for the whole path up to it, so RELAY carries none although its own bit is
    // set.
    QTest::newRow("two digipeaters, both repeated: the star on the last")
            << uiFrame(addressField({toTest, fromQ0qq, address("RELAY", 0, true), address("WIDE2", 1, true)}), "x")
            << QStringLiteral("Q0QQ>TEST,RELAY,WIDE2-1*:x");
    QTest::newRow("not yet repeated") << uiFrame(addressField({toTest, fromQ0qq, address("WIDE2", 2)}), "x")
                                      << QStringLiteral("Q0QQ>TEST,WIDE2-2:x");
    // Eight is the most a frame may carry; notAFrame_data() has the row with nine. Only D7 has its
    // repeated bit set, so the star lands there and not on the last entry.
    QTest::newRow("eight digipeaters") << uiFrame(
            addressField({toTest, fromQ0qq, address("D1"), address("D2"), address("D3"), address("D4"), address("D5"),
                          address("D6"), address("D7", 0, true), address("D8")}),
            "x") << QStringLiteral("Q0QQ>TEST,D1,D2,D3,D4,D5,D6,D7*,D8:x");
    QTest::newRow("SSID 15, six characters") << uiFrame(addressField({address("TEST", 15), address("N7EN12", 15)}), "")
                                             << QStringLiteral("N7EN12-15>TEST-15:");
    QTest::newRow("command bits do not show on UI") << uiFrame(commandPair, "x") << QStringLiteral("Q0QQ>TEST:x");

    // Bit 0x10 of the control byte is poll/final: 3f is SABM's 2f with it set, and the command
    // pair makes it P.
    QTest::newRow("SABM, poll") << commandPair + QByteArray::fromHex("3f") << QStringLiteral("Q0QQ>TEST <SABM P>:");
    QTest::newRow("UA, final") << responsePair + QByteArray::fromHex("73") << QStringLiteral("Q0QQ>TEST <UA F>:");
    // With neither top bit set the frame is neither command nor response, so 53 (DISC's 43 plus
    // 0x10) can only be shown as P/F.
    QTest::newRow("DISC, version 1") << plainPair + QByteArray::fromHex("53")
                                     << QStringLiteral("Q0QQ>TEST <DISC P/F>:");
    QTest::newRow("DM") << responsePair + QByteArray::fromHex("0f") << QStringLiteral("Q0QQ>TEST <DM>:");
    QTest::newRow("SABME") << commandPair + QByteArray::fromHex("6f") << QStringLiteral("Q0QQ>TEST <SABME>:");
    QTest::newRow("FRMR with its bytes") << responsePair + QByteArray::fromHex("87") + "abc"
                                         << QStringLiteral("Q0QQ>TEST <FRMR>:abc");
    QTest::newRow("XID") << commandPair + QByteArray::fromHex("af") << QStringLiteral("Q0QQ>TEST <XID>:");
    QTest::newRow("TEST with text") << commandPair + QByteArray::fromHex("e3") + "ping"
                                    << QStringLiteral("Q0QQ>TEST <TEST>:ping");
    // The low two bits of 8b are 11, which makes it a U frame; as its type is not a known one, the
    // line gives the control byte in hex.
    QTest::newRow("undefined U frame") << commandPair + QByteArray::fromHex("8b")
                                       << QStringLiteral("Q0QQ>TEST <U 8B>:");
    QTest::newRow("I, no layer 3") << commandPair + QByteArray::fromHex("6af0") + "data"
                                   << QStringLiteral("Q0QQ>TEST <I R3 S5>:data");
    QTest::newRow("I, poll, NET/ROM") << commandPair + QByteArray::fromHex("10cf") + "n"
                                      << QStringLiteral("Q0QQ>TEST <I R0 S0 P, PID CF NET/ROM>:n");
    // In supervisory frames the top three bits are the receive number and the low four the type:
    // 41 gives R2 and RR, f5 in the next row R7, the final bit and RNR.
    QTest::newRow("RR") << responsePair + QByteArray::fromHex("41") << QStringLiteral("Q0QQ>TEST <RR R2>:");
    QTest::newRow("RNR, final") << responsePair + QByteArray::fromHex("f5") << QStringLiteral("Q0QQ>TEST <RNR R7 F>:");
    QTest::newRow("REJ") << responsePair + QByteArray::fromHex("29") << QStringLiteral("Q0QQ>TEST <REJ R1>:");
    QTest::newRow("SREJ") << responsePair + QByteArray::fromHex("0d") << QStringLiteral("Q0QQ>TEST <SREJ R0>:");
    QTest::newRow("UI, IP") << plainPair + QByteArray::fromHex("03cc") + "ip"
                            << QStringLiteral("Q0QQ>TEST <UI, PID CC IP>:ip");
    QTest::newRow("UI, ARP") << plainPair + QByteArray::fromHex("03cd")
                             << QStringLiteral("Q0QQ>TEST <UI, PID CD ARP>:");
    QTest::newRow("UI, undefined PID") << plainPair + QByteArray::fromHex("0342") + "x"
                                       << QStringLiteral("Q0QQ>TEST <UI, PID 42>:x");
    // A missing PID byte still makes a valid frame, but the tag appears, to set it apart from
    // plain UI text with PID f0.
    QTest::newRow("UI, no PID byte") << plainPair + QByteArray::fromHex("03") << QStringLiteral("Q0QQ>TEST <UI>:");
    QTest::newRow("UI, poll") << commandPair + QByteArray::fromHex("13f0") + "x"
                              << QStringLiteral("Q0QQ>TEST <UI P>:x");

    QTest::newRow("control characters as dots")
            << uiFrame(plainPair, "Hello\r\n\x7f") << QStringLiteral("Q0QQ>TEST:Hello...");
    // 8a and 9b fall in the C1 range 80 to 9f and become dots; a0, the no-break space, is the
    // first byte above it and is kept.
    QTest::newRow("C1 controls as dots, Latin-1 beside them stays")
            << uiFrame(plainPair, "OK\x8a\x9b\xa0\xe9") << QStringLiteral("Q0QQ>TEST:OK..\u00a0\u00e9");
    QTest::newRow("Latin-1 text") << uiFrame(plainPair, "caf\xe9") << QStringLiteral("Q0QQ>TEST:caf\u00e9");
    // 300 characters come out as the first 256 and an ellipsis; the next row holds the limit
    // itself, where no ellipsis may appear.
    QTest::newRow("a long text is cut") << uiFrame(plainPair, QByteArray(300, 'x'))
                                        << QStringLiteral("Q0QQ>TEST:") + QString(256, QLatin1Char('x'))
                    + QChar(0x2026);
    QTest::newRow("a text at the cap is whole") << uiFrame(plainPair, QByteArray(256, 'x'))
                                                << QStringLiteral("Q0QQ>TEST:") + QString(256, QLatin1Char('x'));
    QTest::newRow("control characters in a callsign")
            << uiFrame(addressField({toTest, address("A\x01")}), "") << QStringLiteral("A.>TEST:");
    // Callsigns are padded with spaces to six characters; only that padding is dropped, not a
    // space between letters.
    QTest::newRow("space inside a callsign stays")
            << uiFrame(addressField({toTest, address("A B")}), "") << QStringLiteral("A B>TEST:");
}

void Ax25FrameTest::monitorForm()
{
    // The names and types fetched must match the columns added in monitorForm_data().
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);

    const std::optional<Ax25::Frame> frame = Ax25::parsed(bytes);
    // QVERIFY leaves the function when it fails, so the empty optional is never dereferenced
    // below.
    QVERIFY(frame);
    QCOMPARE(Ax25::monitorForm(*frame), line);
}

void Ax25FrameTest::notAFrame_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray();
    // Fourteen bytes of complete addresses, yet no control byte after them.
    QTest::newRow("two addresses, no control") << plainPair;
    QTest::newRow("one address") << address("TEST", 0, false, true) + QByteArray::fromHex("03f0");
    // Ten bytes hold one seven-byte address and three bytes of the next.
    QTest::newRow("address field cut short") << plainPair.left(10);
    // The letter x is 78 in hex, whose low bit is clear, so no byte marks the end of the address
    // field.
    QTest::newRow("address field never ends") << QByteArray(40, 'x');
    // The low bit may be set only in the last byte of an address. Here 61, a3 and 41 within the
    // source callsign have it too, although the field ends properly with the final 61.
    QTest::newRow("extension bit inside a callsign")
            << QByteArray::fromHex("a88aa6a8404060a261a2a3404161") + QByteArray::fromHex("03f0");
    // Two addresses and nine digipeaters, one more than the longest path accepted in
    // monitorForm_data().
    QByteArrayList eleven{toTest, fromQ0qq};
    for (int i = 0; i < 9; ++i)
        eleven.append(address("WIDE1", 1));
    QTest::newRow("nine digipeaters") << uiFrame(addressField(eleven), "x");
}

void Ax25FrameTest::notAFrame()
{
    QFETCH(QByteArray, bytes);

    QVERIFY(!Ax25::parsed(bytes));
}

// Runs without an application object, as parsing and formatting need no event loop. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(Ax25FrameTest)
#include "tst_ax25frame.moc"
