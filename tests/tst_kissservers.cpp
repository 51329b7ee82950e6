// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissservers.h"

#include "loopbacksocket.h"

#include <QTest>

// The ports column of the table test is stored and fetched through this meta type.
Q_DECLARE_METATYPE(QList<quint16>)

// The TNC programs of this machine that listen for KISS over TCP, as the system's table of
// sockets shows them, with listeners of the test's own at ports the system picks.
class KissServersTest : public QObject
{
    Q_OBJECT

private slots:
    void listenersIn_data();
    void listenersIn();
    void findsAListenerWithoutConnecting_data();
    void findsAListenerWithoutConnecting();
    void leavesOutWhatLocalhostDoesNotReach();
};

namespace {

const QByteArray tcpHeader = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
                             "timeout inode\n";
const QByteArray tcp6Header = "  sl  local_address                         remote_address                        st "
                              "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// A line of the table as a little-endian machine prints it.
QByteArray tcpLine(const char *local, const char *remote, const char *state)
{
    // Only the two addresses and the state vary between rows; the other fields are fixed filler in
    // the table's layout.
    return QByteArray("   0: ") + local + ' ' + remote + ' ' + state
            + " 00000000:00000000 00:00000000 00000000  1000        0 4242 1 0000000000000000 100 0 0 10 0\n";
}

// The system's own port for a listener; none where it cannot listen at the address.
quint16 listen(LoopbackSocket &server, const QString &address)
{
    server.take(LoopbackSocket::bound(16, address));
    return server.port();
}

} // namespace

void KissServersTest::listenersIn_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QList<quint16>>("ports");

    const char *anyRemote = "00000000:0000";
    const char *anyRemote6 = "00000000000000000000000000000000:0000";
    QTest::newRow("header alone") << tcpHeader << QList<quint16>();
    QTest::newRow("empty") << QByteArray() << QList<quint16>();
    QTest::newRow("listening on 127.0.0.1")
            << tcpHeader + tcpLine("0100007F:1F41", anyRemote, "0A") << QList<quint16>{8001};
    QTest::newRow("listening on every IPv4 address")
            << tcpHeader + tcpLine("00000000:1FA4", anyRemote, "0A") << QList<quint16>{8100};
    // An IPv6 address is printed as four 32-bit words, each with its bytes reversed, so the 1 of
    // ::1 shows up as 01000000 in the last word.
    QTest::newRow("listening on ::1") << tcp6Header + tcpLine("00000000000000000000000001000000:1CAE", anyRemote6, "0A")
                                      << QList<quint16>{7342};
    QTest::newRow("listening on every IPv6 address")
            << tcp6Header + tcpLine("00000000000000000000000000000000:1F41", anyRemote6, "0A") << QList<quint16>{8001};
    QTest::newRow("listening on another address of the machine")
            << tcpHeader + tcpLine("0101A8C0:1F41", anyRemote, "0A") << QList<quint16>();
    QTest::newRow("listening on another loopback address")
            << tcpHeader + tcpLine("0200007F:1F41", anyRemote, "0A") << QList<quint16>();
    // The local address and port match the first listening row; only state 01, an established
    // connection, keeps 8001 out.
    QTest::newRow("a connection, not a listener")
            << tcpHeader + tcpLine("0100007F:1F41", "0100007F:D431", "01") << QList<quint16>();
    QTest::newRow("a connection that is closing")
            << tcpHeader + tcpLine("0100007F:1F41", "0100007F:D431", "06") << QList<quint16>();
    // The first line is a client's end at port 54321 (D431) and drops out. 0016 is port 22,
    // listening on every address.
    QTest::newRow("several, one a listener") << tcpHeader + tcpLine("0100007F:D431", "0100007F:1F41", "01")
                    + tcpLine("0100007F:1F41", anyRemote, "0A") + tcpLine("00000000:0016", anyRemote, "0A")
                                             << QList<quint16>{8001, 22};
    // In turn: a local address without a port, an address that is not hex, and a port that is not
    // hex on a line that ends early. Each is skipped without a port being reported.
    QTest::newRow("garbled lines") << tcpHeader
                    + "   0: 0100007F 00000000:0000 0A\n   1: XYZ:1F41 00000000:0000 0A\n   2: 0100007F:XYZ\n"
                                   << QList<quint16>();
}

void KissServersTest::listenersIn()
{
    QFETCH(QByteArray, table);
    QFETCH(QList<quint16>, ports);

    // Compared as sets, so the order of lines in the table does not matter.
    const QSet<quint16> expected(ports.cbegin(), ports.cend());
    QCOMPARE(KissServers::listenersIn(table), expected);
}

void KissServersTest::findsAListenerWithoutConnecting_data()
{
    QTest::addColumn<QString>("address");

    QTest::newRow("127.0.0.1") << QStringLiteral("127.0.0.1");
    QTest::newRow("::1") << QStringLiteral("::1");
}

void KissServersTest::findsAListenerWithoutConnecting()
{
    QFETCH(QString, address);

    LoopbackSocket first;
    LoopbackSocket second;
    const quint16 firstPort = listen(first, address);
    const quint16 secondPort = listen(second, address);
    // Port 0 means that listening failed, for example at ::1 on a machine without IPv6.
    if (firstPort == 0 || secondPort == 0)
        QSKIP("This machine cannot listen at the address");
    const KissServers::UsualPort firstServer{firstPort, QStringLiteral("the first")};
    const KissServers::UsualPort secondServer{secondPort, QStringLiteral("the second")};

    // In the order asked for, whatever the table's.
    const QList<KissServers::UsualPort> both{secondServer, firstServer};
    QCOMPARE(KissServers::listening(both), both);
    QCOMPARE(KissServers::portName(firstPort), QStringLiteral("localhost:%1").arg(firstPort));
    // Had the look connected, the servers would each have a connection to take once the loop turns.
    QTest::qWait(100);
    QVERIFY(!first.hasPending());
    QVERIFY(!second.hasPending());

    // The same question asked again must drop the closed server, so the answer has to come from a
    // new look at the sockets.
    first.close();
    QCOMPARE(KissServers::listening(both), QList<KissServers::UsualPort>{secondServer});
}

void KissServersTest::leavesOutWhatLocalhostDoesNotReach()
{
    // Stays open until the end of the test, so that its port is missing from the result because of
    // its address and not because it is gone.
    LoopbackSocket listener;
    const quint16 listening = listen(listener, QStringLiteral("127.0.0.2"));
    if (listening == 0)
        QSKIP("This machine cannot listen at 127.0.0.2");
    LoopbackSocket server;
    QVERIFY(listen(server, QStringLiteral("127.0.0.1")) != 0);
    // A connection's own end is a socket at a port of its own, which does not listen.
    LoopbackSocket client;
    // The client's end has a local port on loopback as well, so only its state tells it from a
    // listener.
    QVERIFY(client.connectTo(server.port(), 5000));

    const QSet<quint16> listeners = KissServers::localListeners();
    // Finding the real server shows that the sockets were read; without this, an empty result
    // would satisfy the two checks below.
    QVERIFY(listeners.contains(server.port()));
    QVERIFY(!listeners.contains(listening));
    QVERIFY(!listeners.contains(client.port()));
}

QTEST_GUILESS_MAIN(KissServersTest)
#include "tst_kissservers.moc"
