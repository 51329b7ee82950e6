// SPDX-License-Identifier: GPL-3.0-or-later

#include "pseudoterminal.h"
#include "testerwindow.h"

#include "framebytes.h"
#include <QRegularExpression>

#include <QTest>

// What reaches the TNC, byte for byte, when "Transmit KISS Frame" is pressed.
class TransmitTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with frameOnTheWire by the _data suffix and runs that test once for
    // each row added here.
    void frameOnTheWire_data();
    void frameOnTheWire();
    void typedCallsignIsUpperCased();
    void closedPortSendsNothing();
};

void TransmitTest::frameOnTheWire_data()
{
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("shown"); // what the field shows, and so what goes out
    QTest::addColumn<int>("presses");
    // Each expected frame is built from the hex of the callsign field as it stands on the wire:
    // six characters, each shifted left one bit, so Q (0x51) is a2 and a padding space (0x20) is
    // 40.
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("short, padded") << QStringLiteral("Q0QQ") << QStringLiteral("Q0QQ") << 1
                                   << kissFrameFrom("a260a2a24040");
    QTest::newRow("empty, six spaces") << QString() << QString() << 1 << kissFrameFrom("404040404040");
    QTest::newRow("longer than six") << QStringLiteral("N7EN12XY") << QStringLiteral("N7EN12XY") << 1
                                     << kissFrameFrom("9c6e8a9c6264");
    QTest::newRow("lower case, upper-cased")
            << QStringLiteral("w2tst") << QStringLiteral("W2TST") << 1 << kissFrameFrom("ae64a8a6a840");
    // É is 0xC9 in Latin-1; shifted left it is 0x192, and only 92 fits the byte.
    QTest::newRow("top bit lost") << QStringLiteral("\u00c9") << QStringLiteral("\u00c9") << 1
                                  << kissFrameFrom("924040404040");
    // The omega has no Latin-1 code and goes out as 00, yet still takes one of the six places; the
    // digit 0 after it follows as 60.
    QTest::newRow("outside Latin-1") << QStringLiteral("\u03a90") << QStringLiteral("\u03a90") << 1
                                     << kissFrameFrom("006040404040");
    // A back-quote is 0x60, which shifts to C0, the FEND that ends a KISS frame. It must go out as
    // the pair db dc, so this field takes seven bytes on the wire.
    QTest::newRow("back-quote transposed")
            << QStringLiteral("`0QQ") << QStringLiteral("`0QQ") << 1 << kissFrameFrom("dbdc60a2a24040");
    // Lower-case E0 would have been a FEND; upper-cased, it is C0 and loses its top bit.
    QTest::newRow("E0 upper-cased") << QStringLiteral("Q\u00e0") << QStringLiteral("Q\u00c0") << 1
                                    << kissFrameFrom("a28040404040");
    QTest::newRow("two presses") << QStringLiteral("Q0QQ") << QStringLiteral("Q0QQ") << 2
                                 << kissFrameFrom("a260a2a24040") + kissFrameFrom("a260a2a24040");
}

void TransmitTest::frameOnTheWire()
{
    QFETCH(QString, callsign);
    QFETCH(QString, shown);
    QFETCH(int, presses);
    QFETCH(QByteArray, expected);

    // Declared before the window so that it is destroyed after it: the device outlasts the port
    // opened on it.
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.open(device.devicePath());
    QVERIFY(window.isShownOpen());

    for (int i = 0; i < presses; ++i)
        window.transmit(callsign);

    // Takes just as many bytes as expected; the wait after it then catches anything sent beyond
    // them, such as a repeated frame.
    QCOMPARE(device.receive(expected.size()).toHex(' '), expected.toHex(' '));
    QCOMPARE(device.receiveFor(300), QByteArray());
    QCOMPARE(window.callsign->text(), shown);
}

// Each key's letter is upper-cased as it goes in, wherever the cursor is, and the cursor stays
// after it.
void TransmitTest::typedCallsignIsUpperCased()
{
    TesterWindow window;
    window.callsign->clear();
    window.callsign->setFocus();
    QTest::keyClicks(window.callsign, QStringLiteral("w2tst"));
    QCOMPARE(window.callsign->text(), QStringLiteral("W2TST"));
    // Between the 2 and the T, so that an upper-casing which threw the cursor to the end would
    // show: the x must land at index 2 and leave the cursor at 3.
    window.callsign->setCursorPosition(2);
    QTest::keyClicks(window.callsign, QStringLiteral("x"));
    QCOMPARE(window.callsign->text(), QStringLiteral("W2XTST"));
    QCOMPARE(window.callsign->cursorPosition(), 3);
    // "ß" becomes "SS": the cursor stays after both.
    QTest::keyClicks(window.callsign, QStringLiteral("\u00df"));
    QCOMPARE(window.callsign->text(), QStringLiteral("W2XSSTST"));
    QCOMPARE(window.callsign->cursorPosition(), 5);
}

void TransmitTest::closedPortSendsNothing()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    // Only names the device; the port stays closed until the button is clicked below.
    window.portBox->setEditText(device.devicePath());

    window.transmit(QStringLiteral("Q0QQ"));

    QVERIFY(window.isShownClosed());
    QVERIFY(window.warnings().isEmpty());
    QVERIFY(window.receivedLines().isEmpty());
    // Nothing was kept back for later either.
    QTest::mouseClick(window.openButton, Qt::LeftButton);
    // Without an open port the silence checked next would prove nothing.
    QVERIFY(window.isShownOpen());
    QCOMPARE(device.receiveFor(500), QByteArray());
}

QTEST_MAIN(TransmitTest)
#include "tst_transmit.moc"
