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
    void frameOnTheWire_data();
    void frameOnTheWire();
    void closedPortSendsNothing();
};

void TransmitTest::frameOnTheWire_data()
{
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("short, padded") << QStringLiteral("Q0QQ") << 1 << kissFrameFrom("a260a2a24040");
    QTest::newRow("empty, six spaces") << QString() << 1 << kissFrameFrom("404040404040");
    QTest::newRow("longer than six") << QStringLiteral("N7EN12XY") << 1 << kissFrameFrom("9c6e8a9c6264");
    QTest::newRow("lower case as typed") << QStringLiteral("q0qq") << 1 << kissFrameFrom("e260e2e24040");
    QTest::newRow("top bit lost") << QStringLiteral("\u00e9") << 1 << kissFrameFrom("d24040404040");
    QTest::newRow("outside Latin-1") << QStringLiteral("\u03a90") << 1 << kissFrameFrom("006040404040");
    QTest::newRow("back-quote transposed") << QStringLiteral("`0QQ") << 1 << kissFrameFrom("dbdc60a2a24040");
    QTest::newRow("E0 transposed") << QStringLiteral("Q\u00e0") << 1 << kissFrameFrom("a2dbdc40404040");
    QTest::newRow("two presses") << QStringLiteral("Q0QQ") << 2
                                 << kissFrameFrom("a260a2a24040") + kissFrameFrom("a260a2a24040");
}

void TransmitTest::frameOnTheWire()
{
    QFETCH(QString, callsign);
    QFETCH(int, presses);
    QFETCH(QByteArray, expected);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.open(device.devicePath());
    QVERIFY(window.isShownOpen());

    for (int i = 0; i < presses; ++i)
        window.transmit(callsign);

    QCOMPARE(device.receive(expected.size()).toHex(' '), expected.toHex(' '));
    QCOMPARE(device.receiveFor(300), QByteArray());
    QCOMPARE(window.callsign->text(), callsign);
}

void TransmitTest::closedPortSendsNothing()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.portBox->setEditText(device.devicePath());

    window.transmit(QStringLiteral("Q0QQ"));

    QVERIFY(window.isShownClosed());
    QVERIFY(window.warnings().isEmpty());
    QVERIFY(window.receivedLines().isEmpty());
    // Nothing was kept back for later either.
    QTest::mouseClick(window.openButton, Qt::LeftButton);
    QVERIFY(window.isShownOpen());
    QCOMPARE(device.receiveFor(500), QByteArray());
}

QTEST_MAIN(TransmitTest)
#include "tst_transmit.moc"
