// SPDX-License-Identifier: GPL-3.0-or-later

#include "networkwords.h"
#include "testerwindow.h"

#include <QTest>

// The window with a TNC on the network: what the baud box shows while a network name is in the
// port box.
class NetworkTncTest : public QObject
{
    Q_OBJECT

private slots:
    void baudBoxFollowsTheName_data();
    void baudBoxFollowsTheName();
};

void NetworkTncTest::baudBoxFollowsTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("serial");

    QTest::newRow("device path") << QStringLiteral("/dev/ttyUSB0") << true;
    QTest::newRow("by-path name, colons in it")
            << QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0") << true;
    QTest::newRow("Windows name") << QStringLiteral("COM3") << true;
    QTest::newRow("host and port") << QStringLiteral("localhost:8001") << false;
    QTest::newRow("IPv6 address and port") << QStringLiteral("[::1]:8001") << false;
    // Not one that can be connected to, but no serial port either: the open will say why.
    QTest::newRow("faulty network name") << QStringLiteral("radio pi:8001") << false;
}

void NetworkTncTest::baudBoxFollowsTheName()
{
    QFETCH(QString, name);
    QFETCH(bool, serial);

    TesterWindow window;
    window.baudRateBox->setCurrentIndex(2);
    window.portBox->setFocus();
    QTest::keyClick(window.portBox->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(window.portBox->lineEdit(), name);

    QCOMPARE(window.baudRateBox->isEnabled(), serial);
    QCOMPARE(window.baudRateBox->toolTip(), serial ? QString() : NetworkWords::baudRateNote());
    // A picked serial port takes the box back, at the rate chosen before.
    window.portBox->setCurrentIndex(0);
    QVERIFY(window.baudRateBox->isEnabled());
    QVERIFY(window.baudRateBox->toolTip().isEmpty());
    QCOMPARE(window.baudRateBox->currentText(), QStringLiteral("9600"));
}

QTEST_MAIN(NetworkTncTest)
#include "tst_networktnc.moc"
