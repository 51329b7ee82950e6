// SPDX-License-Identifier: GPL-3.0-or-later

#include "thismachine.h"

#include <QTest>

// Checks ThisMachine::reaches against a table of raw addresses in network byte order, 4 bytes for
// IPv4 and 16 for IPv6. Qt Test runs reaches once per row of reaches_data, which passes the host,
// the interface list and the expected answer through named columns. Rows without interfaces test
// the address alone; the others test matching against the list. Nothing here asks the system for
// its real interfaces.
Q_DECLARE_METATYPE(QList<QByteArray>)

// Which host addresses are this machine's, by their bytes alone, whatever name they came by.
class ThisMachineTest : public QObject
{
    Q_OBJECT

private slots:
    void reaches_data();
    void reaches();
};

namespace {

QByteArray v4(int a, int b, int c, int d)
{
    const char bytes[] = {char(a), char(b), char(c), char(d)};
    return QByteArray(bytes, 4);
}

// An IPv4 address in IPv6's form, ::ffff:a.b.c.d.
QByteArray mapped(const QByteArray &address)
{
    return QByteArray(10, '\0') + QByteArray(2, '\xff') + address;
}

QByteArray v6(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

void ThisMachineTest::reaches_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QList<QByteArray>>("interfaces");
    QTest::addColumn<bool>("reaches");

    const QList<QByteArray> none;
    const QByteArray lan = v4(192, 168, 1, 20);
    const QByteArray lan6 = v6("20010db8000000000000000000000020");
    // The LAN address is listed only in its 4-byte form, so its mapped row needs the embedded IPv4
    // address compared.
    const QList<QByteArray> own = {v4(127, 0, 0, 1), lan, lan6};

    QTest::newRow("127.0.0.1") << v4(127, 0, 0, 1) << none << true;
    // Debian's hosts file gives the machine's own name 127.0.1.1: all of 127/8 is loopback.
    QTest::newRow("127.0.1.1") << v4(127, 0, 1, 1) << none << true;
    QTest::newRow("127.255.255.254") << v4(127, 255, 255, 254) << none << true;
    QTest::newRow("0.0.0.0") << v4(0, 0, 0, 0) << none << true;
    QTest::newRow("::1") << v6("00000000000000000000000000000001") << none << true;
    QTest::newRow("::") << QByteArray(16, '\0') << none << true;
    QTest::newRow("::ffff:127.0.0.1") << mapped(v4(127, 0, 0, 1)) << none << true;
    QTest::newRow("::ffff:0.0.0.0") << mapped(v4(0, 0, 0, 0)) << none << true;
    QTest::newRow("an interface's address") << lan << own << true;
    QTest::newRow("an interface's, in IPv6's form") << mapped(lan) << own << true;
    QTest::newRow("an interface's IPv6 address") << lan6 << own << true;

    QTest::newRow("another machine") << v4(192, 168, 1, 21) << own << false;
    QTest::newRow("an interface's address, interfaces untold") << lan << none << false;
    // This and the next row lie just outside 127/8, one on each side.
    QTest::newRow("128.0.0.1") << v4(128, 0, 0, 1) << none << false;
    QTest::newRow("126.255.255.255") << v4(126, 255, 255, 255) << none << false;
    QTest::newRow("::2") << v6("00000000000000000000000000000002") << none << false;
    // 127.0.0.1's bytes at the end of an IPv6 address of another kind are no loopback.
    QTest::newRow("::127.0.0.1, not mapped") << QByteArray(12, '\0') + v4(127, 0, 0, 1) << none << false;
    // One bit away from the mapped prefix ffff.
    QTest::newRow("::fffe:127.0.0.1") << QByteArray(10, '\0') + v6("fffe") + v4(127, 0, 0, 1) << none << false;
    QTest::newRow("another machine's IPv6") << v6("20010db8000000000000000000000021") << own << false;
    QTest::newRow("empty") << QByteArray() << own << false;
    // The list holds the same five bytes, so an equal entry alone must not count as a match.
    QTest::newRow("neither 4 nor 16 bytes") << QByteArray(5, '\0') << QList<QByteArray>{QByteArray(5, '\0')} << false;
}

void ThisMachineTest::reaches()
{
    QFETCH(QByteArray, host);
    QFETCH(QList<QByteArray>, interfaces);
    QFETCH(bool, reaches);

    QCOMPARE(ThisMachine::reaches(host, interfaces), reaches);
}

QTEST_GUILESS_MAIN(ThisMachineTest)
#include "tst_thismachine.moc"
