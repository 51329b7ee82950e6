// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTNAMEROWS_H
#define PORTNAMEROWS_H

#include <QString>
#include <QTest>

// The columns "name" and "kept", and the port names that a warning must keep on one line; each
// control row gives a name as it is, to show where it would break without the word joiners.
inline QString addPortNameRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("kept");

    const QString byId = QStringLiteral("/dev/serial/by-id/usb-Pelkor_TNC_0123-if00-port0");
    QTest::newRow("by-id path") << byId << true;
    QTest::newRow("control: by-id path as it is") << byId << false;
    QTest::newRow("short path") << QStringLiteral("/dev/ttyS0") << true;
    QTest::newRow("control: short path as it is") << QStringLiteral("/dev/ttyS0") << false;
    QTest::newRow("name with spaces") << QStringLiteral("my tnc port") << true;
    QTest::newRow("international host and port") << QString::fromUtf8("m\xc3\xbcnchen-funk.test:8001") << true;
    QTest::newRow("IPv6 address with a zone and port") << QStringLiteral("[fe80::1%eth0]:8001") << true;
    return byId;
}

#endif // PORTNAMEROWS_H
