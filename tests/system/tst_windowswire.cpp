// SPDX-License-Identifier: GPL-3.0-or-later

#include "framebytes.h"
#include "testerwindow.h"

#include <QSerialPort>
#include <QTest>

namespace {

// What the window warns of, for a failure's message.
QString warningsOf(const TesterWindow &window)
{
    QStringList texts;
    for (const QMessageBox *warning : window.warnings())
        texts.append(warning->text() + QLatin1Char(' ') + warning->informativeText());
    return texts.join(QLatin1Char('\n'));
}

} // namespace

// The window and the wire under Wine, through COM ports that .ci/test-windows has linked:
// COM5 to a pseudo-terminal whose other end is COM7, which the test holds as the device, and
// COM6 to the loopback TNC, which sends every frame back to its sender; and through the loopback
// TNC's KISS TCP port, which the script names in PELKOR_LOOPBACK_NETWORK.
class WindowsWireTest : public QObject
{
    Q_OBJECT

private slots:
    void window();
    void roundTrip_data();
    void roundTrip();
};

void WindowsWireTest::window()
{
    TesterWindow window;
    QCOMPARE(window.dialog.windowTitle(), QStringLiteral("Pelkor Tester"));
    QStringList firstNames;
    for (int row = 0; row < qMin(window.portBox->count(), 8); ++row)
        firstNames.append(window.portBox->itemText(row));
    QCOMPARE(firstNames,
             (QStringList{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                          QStringLiteral("COM4"), QStringLiteral("COM5"), QStringLiteral("COM6"),
                          QStringLiteral("COM7"), QStringLiteral("COM8")}));
}

void WindowsWireTest::roundTrip_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("devicePort");
    QTest::addColumn<QString>("sender");

    QTest::newRow("pseudo-terminal") << QStringLiteral("COM5") << QStringLiteral("COM7") << QStringLiteral("N7EN12");
    QTest::newRow("loopback TNC") << QStringLiteral("COM6") << QString() << QStringLiteral("Q0QQ  ");
    QTest::newRow("loopback TNC over TCP")
            << qEnvironmentVariable("PELKOR_LOOPBACK_NETWORK") << QString() << QStringLiteral("Q0QQ  ");
}

void WindowsWireTest::roundTrip()
{
    QFETCH(QString, port);
    QFETCH(QString, devicePort);
    QFETCH(QString, sender);
    // Dire Wolf takes seconds to send and decode a frame at 1200 baud.
    constexpr int RoundTripMs = 30000;
    const QByteArray sent = kissFrameFrom("a260a2a24040");

    // Where the test is the device, it checks the frame byte for byte and answers from N7EN12.
    QSerialPort device(devicePort);
    if (!devicePort.isEmpty())
        QVERIFY2(device.open(QIODevice::ReadWrite), qPrintable(device.errorString()));

    if (port.isEmpty())
        QSKIP(".ci/test-windows names the loopback TNC's TCP port");
    TesterWindow window;
    window.open(port);
    QVERIFY2(window.warnings().isEmpty(), qPrintable(warningsOf(window)));
    QVERIFY(window.isShownOpen());

    window.transmit(QStringLiteral("Q0QQ"));
    if (device.isOpen()) {
        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT((received += device.readAll()).size() >= sent.size(), RoundTripMs);
        QCOMPARE(received.toHex(' '), sent.toHex(' '));
        QVERIFY(device.write(kissFrameFrom("9c6e8a9c6264")) > 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window.receivedLines().isEmpty() || !window.warnings().isEmpty(), RoundTripMs);
    QVERIFY2(window.warnings().isEmpty(), qPrintable(warningsOf(window)));
    QCOMPARE(window.receivedLines(), QStringList{QStringLiteral("Packet Received From: ") + sender});
    // The window answers while the port is open.
    QVERIFY(window.isShownOpen());

    QTest::mouseClick(window.closeButton, Qt::LeftButton);
    QTRY_VERIFY(window.isShownClosed());
    // The one frame, and nothing more.
    if (device.isOpen()) {
        QTest::qWait(500);
        QCOMPARE(device.readAll().toHex(' '), QByteArray());
    }
}

QTEST_MAIN(WindowsWireTest)

#include "tst_windowswire.moc"
