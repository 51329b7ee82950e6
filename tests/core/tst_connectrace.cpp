// SPDX-License-Identifier: GPL-3.0-or-later

#include "connectrace.h"

#include "tncserver.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

#if defined(Q_OS_WIN)
#include <winsock2.h>
#endif

// The race of connects to a name's addresses, against servers of the test's own on loopback: a
// silent address before a live one does not hold the connect up, the first to connect wins, and
// only when every address has failed is the race lost.
class ConnectRaceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void liveAddressWins_data();
    void liveAddressWins();
    void lostOnceEveryAddressFailed();
    void silentAddressesKeepItWaiting();
};

namespace {

// What stands at one address of the list.
enum class Peer { Silent, SilentIpv6, Refusing, Live };

// The servers of one row, each at its own port: the race takes socket addresses, not names.
class Peers
{
public:
    explicit Peers(const QList<Peer> &peers)
    {
        for (const Peer peer : peers) {
            QString address = QStringLiteral("127.0.0.1");
            quint16 port = 0;
            switch (peer) {
            case Peer::Silent:
            case Peer::SilentIpv6:
                if (peer == Peer::SilentIpv6)
                    address = QStringLiteral("::1");
                m_silent.push_back(std::make_unique<SilentServer>(address));
                m_valid = m_valid && m_silent.back()->isValid();
                port = m_silent.back()->port();
                break;
            case Peer::Refusing:
                m_refusing.push_back(std::make_unique<RefusingPort>());
                m_valid = m_valid && m_refusing.back()->isValid();
                port = m_refusing.back()->port();
                break;
            case Peer::Live:
                m_live = std::make_unique<TncServer>();
                m_valid = m_valid && m_live->isListening();
                port = m_live->port();
                break;
            }
            QString failure;
            const QByteArrayList found = SystemSocket::lookUp(address, port, &failure);
            m_valid = m_valid && !found.isEmpty();
            m_addresses.append(found.value(0));
        }
    }

    // Whether each server could be made: only Linux makes silent ones, and ::1 needs IPv6.
    bool isValid() const { return m_valid; }
    QByteArrayList addresses() const { return m_addresses; }
    TncServer *live() const { return m_live.get(); }

private:
    std::vector<std::unique_ptr<SilentServer>> m_silent;
    std::vector<std::unique_ptr<RefusingPort>> m_refusing;
    std::unique_ptr<TncServer> m_live;
    QByteArrayList m_addresses;
    bool m_valid = true;
};

// Returns the system's own words for a refused connect: Winsock's message on Windows, whose C
// library has none for its ECONNREFUSED.
QString refusedText()
{
#if defined(Q_OS_WIN)
    return qt_error_string(WSAECONNREFUSED);
#else
    return QString::fromLocal8Bit(std::strerror(ECONNREFUSED));
#endif
}

} // namespace

Q_DECLARE_METATYPE(QList<Peer>)

void ConnectRaceTest::initTestCase()
{
    qRegisterMetaType<SystemSocket::Handle>("SystemSocket::Handle");
    qRegisterMetaType<SystemSocket::Failure>();
}

void ConnectRaceTest::liveAddressWins_data()
{
    QTest::addColumn<QList<Peer>>("peers");

    // As localhost is with ::1 first and a TNC program listening on 127.0.0.1 alone.
    QTest::newRow("silent IPv6, then live") << QList<Peer>{Peer::SilentIpv6, Peer::Live};
    QTest::newRow("the third of three live") << QList<Peer>{Peer::SilentIpv6, Peer::Silent, Peer::Live};
    QTest::newRow("refused, then live") << QList<Peer>{Peer::Refusing, Peer::Live};
    QTest::newRow("live, then silent") << QList<Peer>{Peer::Live, Peer::Silent};
}

// The live server takes the connection long before the link's bound, whatever waits before it,
// and the socket won is connected to it.
void ConnectRaceTest::liveAddressWins()
{
    QFETCH(QList<Peer>, peers);
    const Peers servers(peers);
    if (!servers.isValid())
        QSKIP("This machine makes no silent server here (Linux, with IPv6 on loopback, does)");
    ConnectRace race;
    QSignalSpy won(&race, &ConnectRace::won);
    QSignalSpy lost(&race, &ConnectRace::lost);

    QElapsedTimer clock;
    clock.start();
    race.start(servers.addresses());
    QVERIFY(servers.live()->waitForClient(10000));
    QTRY_COMPARE(won.size(), 1);
    const qint64 wonAfterMs = clock.elapsed();
    // Well within the link's 5 s; a silent address alone would use them all up.
    QVERIFY2(wonAfterMs < 4000, qPrintable(QString::number(wonAfterMs)));
    QCOMPARE(lost.size(), 0);

    const auto socket = won.constFirst().constFirst().value<SystemSocket::Handle>();
    SystemSocket::Failure failure;
    QVERIFY(SystemSocket::isConnected(socket, &failure));
    QCOMPARE(SystemSocket::send(socket, "x", 1, &failure), qint64(1));
    QCOMPARE(servers.live()->receive(1), QByteArray("x"));
    SystemSocket::close(socket);
    // Nothing more comes of the attempts that lost.
    QTest::qWait(ConnectRace::StaggerMs * 2);
    QCOMPARE(won.size(), 1);
    QCOMPARE(lost.size(), 0);
}

// Refused everywhere: lost at once, with the last address's error.
void ConnectRaceTest::lostOnceEveryAddressFailed()
{
    const Peers servers({Peer::Refusing, Peer::Refusing});
    QVERIFY(servers.isValid());
    ConnectRace race;
    QSignalSpy won(&race, &ConnectRace::won);
    QSignalSpy lost(&race, &ConnectRace::lost);
    race.start(servers.addresses());
    QTRY_COMPARE(lost.size(), 1);
    const auto failure = lost.constFirst().constFirst().value<SystemSocket::Failure>();
    QCOMPARE(failure.kind, SystemSocket::ErrorKind::Refused);
    // The system's own words, made where the connect failed.
    QCOMPARE(failure.text, refusedText());
    QCOMPARE(won.size(), 0);
}

// Addresses that never answer keep the race waiting: its bound is whoever started it, and
// abandoning it tells nothing more.
void ConnectRaceTest::silentAddressesKeepItWaiting()
{
    const Peers servers({Peer::Silent, Peer::Silent});
    if (!servers.isValid())
        QSKIP("Only Linux drops a request to connect when the server's queue is full");
    ConnectRace race;
    QSignalSpy won(&race, &ConnectRace::won);
    QSignalSpy lost(&race, &ConnectRace::lost);
    race.start(servers.addresses());
    QTest::qWait(ConnectRace::StaggerMs * 4);
    QCOMPARE(won.size() + lost.size(), 0);
    race.abandon();
    QTest::qWait(ConnectRace::StaggerMs);
    QCOMPARE(won.size() + lost.size(), 0);
}

QTEST_GUILESS_MAIN(ConnectRaceTest)
#include "tst_connectrace.moc"
