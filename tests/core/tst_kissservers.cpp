// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissservers.h"

#include "loopbacksocket.h"
#include "networkofitsown.h"
#include "portsession.h"
#include "sessionlog.h"
#include "thismachine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#if defined(Q_OS_LINUX)
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

using KissServers::Holder;
using KissServers::Listener;
using KissServers::Server;

Q_DECLARE_METATYPE(QList<quint16>)
Q_DECLARE_METATYPE(QList<Listener>)
Q_DECLARE_METATYPE(QList<Server>)

namespace QTest {

template<>
char *toString(const Server &server)
{
    return qstrdup(qPrintable(QStringLiteral("%1 %2 (%3) %4")
                                      .arg(server.port)
                                      .arg(server.program, server.executable)
                                      .arg(int(server.holder))));
}

} // namespace QTest

// The TNC programs of this machine that listen for KISS over TCP, as the system's table of
// sockets shows them and names their holders, with listeners of the test's own at ports the
// system picks: in this process, and in child processes started under a TNC program's name.
class KissServersTest : public QObject
{
    Q_OBJECT

private slots:
    void listenersIn_data();
    void listenersIn();
    void servers_data();
    void servers();
    void agwPortIn_data();
    void agwPortIn();
    void guessedAgwPortIsNoRefusal();
    void withoutKiss_data();
    void withoutKiss();
    void findsAListenerWithoutConnecting_data();
    void findsAListenerWithoutConnecting();
    void leavesOutWhatLocalhostDoesNotReach();
    void namesTheProgramThatListens_data();
    void namesTheProgramThatListens();
#if defined(Q_OS_LINUX)
    void readsDirewolfsAgwPortFromItsConfiguration_data();
    void readsDirewolfsAgwPortFromItsConfiguration();
    void refusesTheAgwPortByAnyNameOfThisMachine_data();
    void refusesTheAgwPortByAnyNameOfThisMachine();
    void readsOnlyTheStartOfARegularConfiguration_data();
    void readsOnlyTheStartOfARegularConfiguration();
    void tellsAnotherUsersDirewolfByItsSocketsOwner();
#endif
#if defined(Q_OS_WIN)
    void findsAListenerOfALinuxProgramUnderWine();
#endif
};

namespace {

// Set for a child process that is to listen and wait.
const char ChildVariable[] = "PELKOR_KISSSERVERS_LISTENER";
#if defined(Q_OS_LINUX)
// Set for a child that is first to mount, where only it sees it, a file system that never answers.
const char FuseVariable[] = "PELKOR_KISSSERVERS_FUSE";
// The directory of its working directory where the child mounts it, and its code where it cannot.
const char FuseDirectory[] = "fuse";
constexpr int NoFuse = 3;
#endif

const QByteArray tcpHeader = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
                             "timeout inode\n";
const QByteArray tcp6Header = "  sl  local_address                         remote_address                        st "
                              "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// A line of the table as a little-endian machine prints it, with uid 1000 and inode 4242.
QByteArray tcpLine(const char *local, const char *remote, const char *state)
{
    return QByteArray("   0: ") + local + ' ' + remote + ' ' + state
            + " 00000000:00000000 00:00000000 00000000  1000        0 4242 1 0000000000000000 100 0 0 10 0\n";
}

// The system's own port for a listener; none where it cannot listen at the address.
quint16 listen(LoopbackSocket &server, const QString &address)
{
    server.take(LoopbackSocket::bound(16, address));
    return server.port();
}

// 127.0.0.1, as a host's bytes.
const QByteArray loopback("\x7f\x00\x00\x01", 4);

Listener listener(quint16 port, const QString &executable, qint64 pid = 0)
{
    Listener found;
    found.port = port;
    found.pid = pid;
    found.executable = executable;
    return found;
}

// Returns a relay of the loopback TNC, in a process of its own, with the AGW port its configuration
// names.
Listener relay(quint16 port, qint64 pid, quint16 agwPort)
{
    Listener found = listener(port, QStringLiteral("loopback-relay"), pid);
    found.configuredAgwPort = agwPort;
    return found;
}

Server server(quint16 port, const QString &program, const QString &executable, Holder holder)
{
    return {port, program, executable, holder};
}

QList<quint16> portsOf(const QList<Listener> &listeners)
{
    QList<quint16> ports;
    for (const Listener &found : listeners)
        ports.append(found.port);
    return ports;
}

// A copy of this test program under another name, listening at two ports of its own until the
// test ends it; under Linux a link, whose name the system gives the process as well.
class ChildListener
{
public:
    // The variables given are added to the child's environment; a user given (Linux: needs the
    // administrator and setpriv) is whom the child runs as.
    ChildListener(const QString &name, const QStringList &arguments = {},
                  const QProcessEnvironment &variables = QProcessEnvironment(), const QString &user = QString())
    {
        if (!m_dir.isValid())
            return;
        const QString self = QCoreApplication::applicationFilePath();
#if defined(Q_OS_WIN)
        m_path = m_dir.filePath(name + QStringLiteral(".exe"));
        if (!QFile::copy(self, m_path))
            return;
#else
        m_path = m_dir.filePath(name);
        if (!QFile::link(self, m_path))
            return;
#endif
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
        environment.insert(variables);
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(m_dir.path());
#if defined(Q_OS_LINUX)
        if (!user.isEmpty()) {
            ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
            m_process.start(QStringLiteral("setpriv"),
                            QStringList{QStringLiteral("--reuid=") + user, QStringLiteral("--regid=") + user,
                                        QStringLiteral("--clear-groups"), m_path}
                                    + arguments);
        }
#else
        Q_UNUSED(user)
#endif
        if (user.isEmpty())
            m_process.start(m_path, arguments);
        if (!m_process.waitForReadyRead(30000))
            return;
        const QList<QByteArray> words = m_process.readLine().simplified().split(' ');
        if (words.size() == 2) {
            m_ports = {quint16(words.at(0).toUInt()), quint16(words.at(1).toUInt())};
        }
    }
    ~ChildListener()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    ChildListener(const ChildListener &) = delete;
    ChildListener &operator=(const ChildListener &) = delete;

    bool isListening() const
    {
        return m_ports.size() == 2;
    }
    quint16 first() const
    {
        return m_ports.value(0);
    }
    quint16 second() const
    {
        return m_ports.value(1);
    }
    qint64 pid() const
    {
        return m_process.processId();
    }
    QString directory() const
    {
        return m_dir.path();
    }
    // The child's ports that the port list offers, in the child's order.
    // Whether the child ended before it listened, with the code.
    bool endedWith(int code) const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitCode() == code;
    }
    QList<quint16> offered() const
    {
        QList<quint16> ports;
        for (const Server &found : KissServers::listening()) {
            if (found.port == first() || found.port == second())
                ports.append(found.port);
        }
        std::sort(ports.begin(), ports.end(), [this](quint16 a, quint16 b) { return (a == first()) > (b == first()); });
        return ports;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QProcess m_process;
    QList<quint16> m_ports;
};

// The child's part: listens at two ports on 127.0.0.1, says which, and waits until its standard
// input closes.
#if defined(Q_OS_LINUX)
// Returns whether the child mounted a FUSE file system at the directory, in a mount namespace of
// its own, whose requests it never reads: whatever looks into it waits until the child ends.
bool mountUnansweredFuse(const char *directory)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mkdir(directory, 0755) != 0)
        return false;
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    const QByteArray options = "fd=" + QByteArray::number(fuse) + ",rootmode=40000,user_id=0,group_id=0";
    return fuse >= 0 && ::mount("pelkor", directory, "fuse", MS_NOSUID | MS_NODEV, options.constData()) == 0;
}
#endif

int listenAsChild(int argc, char **argv)
{
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsSet(FuseVariable) && !mountUnansweredFuse(FuseDirectory))
        return NoFuse;
#endif
    QCoreApplication app(argc, argv);
    LoopbackSocket first;
    LoopbackSocket second;
    if (listen(first, QStringLiteral("127.0.0.1")) == 0 || listen(second, QStringLiteral("127.0.0.1")) == 0)
        return 1;
    std::printf("%u %u\n", unsigned(first.port()), unsigned(second.port()));
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) { }
    return 0;
}

#if defined(Q_OS_LINUX)
// The administrator seen as another user while it lives, who may see no other process's file
// descriptors: the effective uid changed drops the administrator's capabilities with it.
class AnotherUser
{
public:
    explicit AnotherUser(uid_t uid)
        : m_set(::seteuid(uid) == 0)
    {
    }
    ~AnotherUser()
    {
        if (m_set && ::seteuid(0) != 0)
            std::abort();
    }
    AnotherUser(const AnotherUser &) = delete;
    AnotherUser &operator=(const AnotherUser &) = delete;

    bool isSet() const { return m_set; }

private:
    bool m_set;
};
#endif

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
    QTest::newRow("listening on ::1") << tcp6Header + tcpLine("00000000000000000000000001000000:1CAE", anyRemote6, "0A")
                                      << QList<quint16>{7342};
    QTest::newRow("listening on every IPv6 address")
            << tcp6Header + tcpLine("00000000000000000000000000000000:1F41", anyRemote6, "0A") << QList<quint16>{8001};
    QTest::newRow("listening on another address of the machine")
            << tcpHeader + tcpLine("0101A8C0:1F41", anyRemote, "0A") << QList<quint16>();
    QTest::newRow("listening on another loopback address")
            << tcpHeader + tcpLine("0200007F:1F41", anyRemote, "0A") << QList<quint16>();
    QTest::newRow("a connection, not a listener")
            << tcpHeader + tcpLine("0100007F:1F41", "0100007F:D431", "01") << QList<quint16>();
    QTest::newRow("a connection that is closing")
            << tcpHeader + tcpLine("0100007F:1F41", "0100007F:D431", "06") << QList<quint16>();
    QTest::newRow("several, one a listener") << tcpHeader + tcpLine("0100007F:D431", "0100007F:1F41", "01")
                    + tcpLine("0100007F:1F41", anyRemote, "0A") + tcpLine("00000000:0016", anyRemote, "0A")
                                             << QList<quint16>{8001, 22};
    QTest::newRow("garbled lines") << tcpHeader
                    + "   0: 0100007F 00000000:0000 0A\n   1: XYZ:1F41 00000000:0000 0A\n   2: 0100007F:XYZ\n"
                    + "   3: 0100007F:1F41 00000000:0000 0A 00000000:00000000 00:00000000 00000000 x 0 y 1\n"
                                   << QList<quint16>();
}

void KissServersTest::listenersIn()
{
    QFETCH(QByteArray, table);
    QFETCH(QList<quint16>, ports);

    QList<quint16> read;
    for (const KissServers::TableListener &socket : KissServers::listenersIn(table)) {
        read.append(socket.port);
        // The socket's owner and inode, by which its holder is found.
        QCOMPARE(socket.uid, 1000u);
        QCOMPARE(socket.inode, quint64(4242));
    }
    QCOMPARE(read, ports);
}

void KissServersTest::servers_data()
{
    QTest::addColumn<QList<Listener>>("listeners");
    QTest::addColumn<QList<Server>>("servers");

    const QString direwolf = QStringLiteral("direwolf");
    const QString wolf = QStringLiteral("Dire Wolf");
    const QString modem = QStringLiteral("QtSoundModem or the UZ7HO sound modem");
    QTest::newRow("none") << QList<Listener>() << QList<Server>();
    QTest::newRow("Dire Wolf at a port of its own") << QList<Listener>{listener(8123, direwolf)}
                                                    << QList<Server>{server(8123, wolf, direwolf, Holder::Program)};
    QTest::newRow("Dire Wolf's AGW port left out")
            << QList<Listener>{listener(8000, direwolf, 7), listener(8001, direwolf, 7)}
            << QList<Server>{server(8001, wolf, direwolf, Holder::Program)};
    Listener moved = listener(9000, direwolf, 7);
    moved.configuredAgwPort = 9000;
    Listener closed = listener(8000, direwolf, 7);
    closed.configuredAgwPort = 0;
    QTest::newRow("Dire Wolf's AGW port moved by its configuration")
            << QList<Listener>{moved, closed} << QList<Server>{server(8000, wolf, direwolf, Holder::Program)};
    QTest::newRow("by the Windows names, in any case")
            << QList<Listener>{listener(8100, QStringLiteral("QtSoundModem.exe")),
                               listener(8000, QStringLiteral("soundmodem.exe")),
                               listener(8101, QStringLiteral("SoundModem.exe")),
                               listener(7342, QStringLiteral("fldigi.exe"))}
            << QList<Server>{server(7342, QStringLiteral("Fldigi"), QStringLiteral("fldigi.exe"), Holder::Program),
                             server(8100, QStringLiteral("QtSoundModem"), QStringLiteral("QtSoundModem.exe"),
                                    Holder::Program),
                             server(8101, QStringLiteral("the UZ7HO sound modem"), QStringLiteral("SoundModem.exe"),
                                    Holder::Program)};
    QTest::newRow("another program at a usual port, named")
            << QList<Listener>{listener(8001, QStringLiteral("python3"))}
            << QList<Server>{server(8001, wolf, QStringLiteral("python3"), Holder::OtherProgram)};
    QTest::newRow("another program at another port, left out")
            << QList<Listener>{listener(8123, QStringLiteral("python3")), listener(22, QString())} << QList<Server>();
    QTest::newRow("a holder the system does not tell, at a usual port")
            << QList<Listener>{listener(8100, QString())}
            << QList<Server>{server(8100, modem, QString(), Holder::Unknown)};
    QTest::newRow("Linux's soundmodem is no sound modem of these")
            << QList<Listener>{listener(8200, QStringLiteral("soundmodem"))} << QList<Server>();
    const QString loopbackTnc = QStringLiteral("Pelkor Tester's loopback TNC");
    const QString relayName = QStringLiteral("loopback-relay");
    QTest::newRow("the loopback TNC's relays, its AGW relay left out")
            << QList<Listener>{relay(24001, 11, 24002), relay(24002, 12, 24002), relay(25001, 13, 0)}
            << QList<Server>{server(24001, loopbackTnc, relayName, Holder::Program),
                             server(25001, loopbackTnc, relayName, Holder::Program)};
    Listener unseenAgw = listener(8000, direwolf, 7);
    unseenAgw.byOwner = true;
    unseenAgw.agwPortGuessed = true;
    Listener unseenKiss = listener(8001, direwolf, 7);
    unseenKiss.byOwner = true;
    Server guessing = server(8001, wolf, direwolf, Holder::Program);
    guessing.guessedAgwPort = 8000;
    QTest::newRow("another user's Dire Wolf, its AGW port guessed")
            << QList<Listener>{unseenAgw, unseenKiss} << QList<Server>{guessing};
    QTest::newRow("once for IPv4 and IPv6, by what tells the most")
            << QList<Listener>{listener(8001, QString()), listener(8001, direwolf), listener(8001, QString())}
            << QList<Server>{server(8001, wolf, direwolf, Holder::Program)};
}

void KissServersTest::servers()
{
    QFETCH(QList<Listener>, listeners);
    QFETCH(QList<Server>, servers);

    QCOMPARE(KissServers::servers(listeners), servers);
}

void KissServersTest::agwPortIn_data()
{
    QTest::addColumn<QList<Listener>>("listeners");
    QTest::addColumn<quint16>("port");
    QTest::addColumn<QString>("program"); // empty: no AGW port
    QTest::addColumn<QList<quint16>>("kissPorts");
    QTest::addColumn<bool>("guessed");

    const QString direwolf = QStringLiteral("direwolf");
    Listener moved = listener(9000, direwolf, 7);
    moved.configuredAgwPort = 9000;
    QTest::newRow("Dire Wolf's, with its KISS ports")
            << QList<Listener>{listener(8123, direwolf, 7), listener(8000, direwolf, 7), listener(8001, direwolf, 7),
                               listener(8002, direwolf, 8), listener(8000, direwolf, 7)}
            << quint16(8000) << QStringLiteral("Dire Wolf") << QList<quint16>{8001, 8123} << false;
    QTest::newRow("moved by the configuration") << QList<Listener>{moved, listener(8001, direwolf, 7)} << quint16(9000)
                                                << QStringLiteral("Dire Wolf") << QList<quint16>{8001} << false;
    QTest::newRow("the sound modem's, with no KISS port")
            << QList<Listener>{listener(8000, QStringLiteral("QtSoundModem"), 9)} << quint16(8000)
            << QStringLiteral("QtSoundModem") << QList<quint16>() << false;
    // Each port in a relay of its own: the other relays that name the same AGW port are its KISS ports.
    QTest::newRow("the loopback TNC's, with its KISS port")
            << QList<Listener>{relay(24002, 12, 24002), relay(24001, 11, 24002), relay(25001, 13, 25002),
                               relay(25002, 14, 25002), relay(26001, 15, 0),     listener(8001, direwolf, 16)}
            << quint16(24002) << QStringLiteral("Pelkor Tester's loopback TNC") << QList<quint16>{24001} << false;
    QTest::newRow("a KISS port") << QList<Listener>{listener(8000, direwolf, 7), listener(8001, direwolf, 7)}
                                 << quint16(8001) << QString() << QList<quint16>() << false;
    QTest::newRow("8000 held by another program") << QList<Listener>{listener(8000, QStringLiteral("python3"), 7)}
                                                  << quint16(8000) << QString() << QList<quint16>() << false;
    QTest::newRow("8000 held by a holder the system does not tell")
            << QList<Listener>{listener(8000, QString())} << quint16(8000) << QString() << QList<quint16>() << false;
    Listener unseenAgw = listener(8000, direwolf, 7);
    unseenAgw.byOwner = true;
    unseenAgw.agwPortGuessed = true;
    Listener unseenKiss = listener(8001, direwolf, 7);
    unseenKiss.byOwner = true;
    QTest::newRow("another user's Dire Wolf, guessed") << QList<Listener>{unseenAgw, unseenKiss} << quint16(8000)
                                                       << QStringLiteral("Dire Wolf") << QList<quint16>{8001} << true;
}

void KissServersTest::agwPortIn()
{
    QFETCH(QList<Listener>, listeners);
    QFETCH(quint16, port);
    QFETCH(QString, program);
    QFETCH(QList<quint16>, kissPorts);
    QFETCH(bool, guessed);

    const std::optional<KissServers::AgwPort> agw = KissServers::agwPortIn(listeners, port);
    QCOMPARE(agw.has_value(), !program.isEmpty());
    if (agw) {
        QCOMPARE(agw->program, program);
        QCOMPARE(agw->kissPorts, kissPorts);
        QCOMPARE(agw->guessed, guessed);
    }
}

// Another user's Dire Wolf at its usual AGW port, its configuration unread, as the last reading
// found it: the open is not refused by it, and the guess is told for this machine alone, with
// nothing read again.
void KissServersTest::guessedAgwPortIsNoRefusal()
{
    Listener agw = listener(8000, QStringLiteral("direwolf"));
    agw.byOwner = true;
    agw.agwPortGuessed = true;
    KissServers::keptAsLast({agw});
    const int readings = KissServers::readings();

    QVERIFY(!KissServers::agwPortAt({loopback}, 8000));
    const std::optional<KissServers::AgwPort> guessed = KissServers::guessedAgwPortAt({loopback}, 8000);
    QVERIFY(guessed);
    QCOMPARE(guessed->program, QStringLiteral("Dire Wolf"));
    QVERIFY(guessed->guessed);
    // 192.0.2.1, an address for documentation that no machine has, and another port.
    QVERIFY(!KissServers::guessedAgwPortAt({QByteArray("\xc0\x00\x02\x01", 4)}, 8000));
    QVERIFY(!KissServers::guessedAgwPortAt({loopback}, 8001));
    QCOMPARE(KissServers::readings(), readings);
}

void KissServersTest::withoutKiss_data()
{
    QTest::addColumn<QList<Listener>>("listeners");
    QTest::addColumn<QStringList>("programs");

    const QString direwolf = QStringLiteral("direwolf");
    const QStringList wolf{QStringLiteral("Dire Wolf")};
    Listener movedAgw = listener(8010, direwolf, 7);
    movedAgw.configuredAgwPort = 8010;
    Listener unseenAgw = listener(8000, direwolf, 7);
    unseenAgw.byOwner = true;
    QTest::newRow("Dire Wolf at its AGW port alone") << QList<Listener>{listener(8000, direwolf, 7)} << wolf;
    QTest::newRow("at its AGW port as configured, twice for IPv4 and IPv6")
            << QList<Listener>{movedAgw, movedAgw} << wolf;
    QTest::newRow("with a KISS port") << QList<Listener>{listener(8000, direwolf, 7), listener(8001, direwolf, 7)}
                                      << QStringList();
    QTest::newRow("another Dire Wolf's KISS port is not its own")
            << QList<Listener>{listener(8000, direwolf, 7), listener(8001, direwolf, 8)} << wolf;
    QTest::newRow("another user's, its other sockets unseen") << QList<Listener>{unseenAgw} << QStringList();
    // Each port in a relay of its own: a relay that names the same AGW port is the same TNC's.
    QTest::newRow("the loopback TNC's AGW relay, with its KISS relay")
            << QList<Listener>{relay(24002, 12, 24002), relay(24001, 11, 24002)} << QStringList();
    QTest::newRow("the loopback TNC's AGW relay, another one's KISS relay")
            << QList<Listener>{relay(24002, 12, 24002), relay(25001, 13, 25002)}
            << QStringList{QStringLiteral("Pelkor Tester's loopback TNC")};
    QTest::newRow("a holder the system does not tell") << QList<Listener>{listener(8000, QString())} << QStringList();
}

void KissServersTest::withoutKiss()
{
    QFETCH(QList<Listener>, listeners);
    QFETCH(QStringList, programs);

    QCOMPARE(KissServers::withoutKiss(listeners), programs);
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
    if (firstPort == 0 || secondPort == 0)
        QSKIP("This machine cannot listen at the address");

    QList<quint16> ports = portsOf(KissServers::localListeners());
    QVERIFY(ports.contains(firstPort));
    QVERIFY(ports.contains(secondPort));
    // This test is no TNC program, and its ports are no usual ones.
    for (const Server &offered : KissServers::listening()) {
        QVERIFY(offered.port != firstPort);
        QVERIFY(offered.port != secondPort);
    }
    QCOMPARE(KissServers::portName(firstPort), QStringLiteral("localhost:%1").arg(firstPort));
    // Had the look connected, the servers would each have a connection to take once the loop turns.
    QTest::qWait(100);
    QVERIFY(!first.hasPending());
    QVERIFY(!second.hasPending());

    first.close();
    ports = portsOf(KissServers::localListeners());
    QVERIFY(!ports.contains(firstPort));
    QVERIFY(ports.contains(secondPort));
}

void KissServersTest::leavesOutWhatLocalhostDoesNotReach()
{
    LoopbackSocket listener;
    const quint16 listening = listen(listener, QStringLiteral("127.0.0.2"));
    if (listening == 0)
        QSKIP("This machine cannot listen at 127.0.0.2");
    LoopbackSocket server;
    QVERIFY(listen(server, QStringLiteral("127.0.0.1")) != 0);
    // A connection's own end is a socket at a port of its own, which does not listen.
    LoopbackSocket client;
    QVERIFY(client.connectTo(server.port(), 5000));

    const QList<quint16> listeners = portsOf(KissServers::localListeners());
    QVERIFY(listeners.contains(server.port()));
    QVERIFY(!listeners.contains(listening));
    QVERIFY(!listeners.contains(client.port()));
}

void KissServersTest::namesTheProgramThatListens_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("program"); // empty: none offered

    QTest::newRow("Dire Wolf") << QStringLiteral("direwolf") << QStringLiteral("Dire Wolf");
    QTest::newRow("QtSoundModem") << QStringLiteral("QtSoundModem") << QStringLiteral("QtSoundModem");
    QTest::newRow("Fldigi") << QStringLiteral("fldigi") << QStringLiteral("Fldigi");
#if defined(Q_OS_WIN)
    QTest::newRow("the UZ7HO sound modem") << QStringLiteral("soundmodem") << QStringLiteral("the UZ7HO sound modem");
#endif
    QTest::newRow("no TNC program") << QStringLiteral("pelkor-listener") << QString();
}

void KissServersTest::namesTheProgramThatListens()
{
    QFETCH(QString, name);
    QFETCH(QString, program);

    ChildListener child(name);
    QVERIFY(child.isListening());
#if defined(Q_OS_LINUX)
    // An emulator that runs the program under its own name, as qemu-user may, hides the link's.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(child.pid()));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() != name.left(15).toUtf8())
        QSKIP("The system names the child by another name than it was started by");
    const QString executable = name;
#else
    const QString executable = name + QStringLiteral(".exe");
#endif

    const QList<Server> offered = KissServers::listening();
    // By port, as the list has them.
    const quint16 lower = qMin(child.first(), child.second());
    const quint16 higher = qMax(child.first(), child.second());
    const QList<Server> expected = program.isEmpty()
            ? QList<Server>()
            : QList<Server>{server(lower, program, executable, Holder::Program),
                            server(higher, program, executable, Holder::Program)};
    QList<Server> childs;
    for (const Server &found : offered) {
        if (found.port == child.first() || found.port == child.second())
            childs.append(found);
    }
    QCOMPARE(childs, expected);
    const std::optional<KissServers::AgwPort> agw = KissServers::agwPortAt({loopback}, child.first());
    QVERIFY(!agw);
}

#if defined(Q_OS_LINUX)
void KissServersTest::readsDirewolfsAgwPortFromItsConfiguration_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("program");

    // Named relative to the directory Dire Wolf was started in, as a user gives it.
    QTest::newRow("Dire Wolf") << QStringLiteral("direwolf")
                               << QStringList{QStringLiteral("-c"), QStringLiteral("direwolf.conf")}
                               << QStringLiteral("Dire Wolf");
    // Started in its Dire Wolf's directory, where it names no configuration.
    QTest::newRow("the loopback TNC's relay")
            << QStringLiteral("loopback-relay") << QStringList() << QStringLiteral("Pelkor Tester's loopback TNC");
}

void KissServersTest::readsDirewolfsAgwPortFromItsConfiguration()
{
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(QString, program);

    ChildListener child(name, arguments);
    QVERIFY(child.isListening());
    QFile comm(QStringLiteral("/proc/%1/comm").arg(child.pid()));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() != name.toUtf8())
        QSKIP("The system names the child by another name than it was started by");
    QFile config(QDir(child.directory()).filePath(QStringLiteral("direwolf.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    QTextStream(&config) << "# written by the test\nMYCALL N0CALL\nagwport " << child.second() << "\nKISSPORT "
                         << child.first() << '\n';
    config.close();

    QCOMPARE(child.offered(), QList<quint16>{child.first()});
    const std::optional<KissServers::AgwPort> agw = KissServers::agwPortAt({loopback}, child.second());
    QVERIFY(agw);
    QCOMPARE(agw->program, program);
    QCOMPARE(agw->kissPorts, QList<quint16>{child.first()});
    // Another machine's port is never this machine's program's: 192.0.2.1, an address for
    // documentation that no machine has.
    QVERIFY(!KissServers::agwPortAt({QByteArray("\xc0\x00\x02\x01", 4)}, child.second()));
}

// An open of Dire Wolf's AGW port is refused by the addresses the name has, however it is
// written: each of these reaches this machine. The port list's last reading found the AGW port, as
// the list does at start and at each opening.
void KissServersTest::refusesTheAgwPortByAnyNameOfThisMachine_data()
{
    QTest::addColumn<QString>("name"); // %1 stands for the AGW port

    QTest::newRow("localhost") << QStringLiteral("localhost:%1");
    QTest::newRow("127.0.0.1") << QStringLiteral("127.0.0.1:%1");
    QTest::newRow("127.0.1.1, as Debian maps the host name") << QStringLiteral("127.0.1.1:%1");
    QTest::newRow("::1") << QStringLiteral("[::1]:%1");
    QTest::newRow("IPv4 in IPv6's form") << QStringLiteral("[::ffff:127.0.0.1]:%1");
    QTest::newRow("the any-address") << QStringLiteral("0.0.0.0:%1");
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0')
        QTest::newRow("the host name") << QString::fromLocal8Bit(host) + QStringLiteral(":%1");
    // Nothing is sent to it: the open is refused before any connect.
    for (const QByteArray &own : ThisMachine::interfaceAddresses()) {
        if (own.size() == 4 && own.at(0) != '\x7f') {
            QStringList bytes;
            for (const char byte : own)
                bytes.append(QString::number(uchar(byte)));
            QTest::newRow("an interface's address") << bytes.join(QLatin1Char('.')) + QStringLiteral(":%1");
            break;
        }
    }
}

void KissServersTest::refusesTheAgwPortByAnyNameOfThisMachine()
{
    QFETCH(QString, name);

    ChildListener child(QStringLiteral("direwolf"), {QStringLiteral("-c"), QStringLiteral("direwolf.conf")});
    QVERIFY(child.isListening());
    QFile comm(QStringLiteral("/proc/%1/comm").arg(child.pid()));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() != "direwolf")
        QSKIP("The system names the child by another name than it was started by");
    QFile config(QDir(child.directory()).filePath(QStringLiteral("direwolf.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    QTextStream(&config) << "AGWPORT " << child.second() << "\nKISSPORT " << child.first() << '\n';
    config.close();
    name = name.arg(child.second());
    QString failure;
    if (SystemSocket::lookUp(PortAddress::parse(name).host, child.second(), &failure).isEmpty())
        QSKIP(qPrintable(QStringLiteral("The name does not resolve here: ") + failure));
    QCOMPARE(child.offered(), QList<quint16>{child.first()});

    PortSession session;
    SessionLog log(session);
    session.open(name);
    // Given while the name is looked up, and never sent.
    session.writeFrame(QByteArray("\xc0\x00\xc0", 3));

    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    QCOMPARE(log.failures.size(), 1);
    const OpenFailure::Cause &cause = log.failures.constFirst();
    QCOMPARE(cause.kind, OpenFailure::Kind::AgwPort);
    QCOMPARE(cause.typedName, name);
    QCOMPARE(cause.tcpPort, child.second());
    QCOMPARE(cause.tncProgram, QStringLiteral("Dire Wolf"));
    QCOMPARE(cause.kissPorts, QList<quint16>{child.first()});
    QCOMPARE(cause.framesNotSent, 1);
}

// What another process names as its configuration may be a FIFO, which would block an open, a huge
// file, which would take long to read, or what cannot be read: the list is made at once all the
// same, and the AGW port read from the start of a regular file alone.
void KissServersTest::readsOnlyTheStartOfARegularConfiguration_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readsAgwPort");

    QTest::newRow("a FIFO") << QStringLiteral("fifo") << false;
    QTest::newRow("a large sparse file, its start") << QStringLiteral("sparse") << true;
    QTest::newRow("a directory") << QStringLiteral("directory") << false;
    // The administrator reads what the file's mode keeps others from.
    QTest::newRow("an unreadable file") << QStringLiteral("unreadable") << (::geteuid() == 0);
    QTest::newRow("in the home, where none is in its directory") << QStringLiteral("home") << true;
    // Any user may mount one where fusermount is installed.
    QTest::newRow("in a file system that never answers") << QStringLiteral("fuse") << false;
}

void KissServersTest::readsOnlyTheStartOfARegularConfiguration()
{
    QFETCH(QString, kind);
    QFETCH(bool, readsAgwPort);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const bool fuse = kind == QLatin1String("fuse");
    const QString name = fuse ? QLatin1String(FuseDirectory) + QStringLiteral("/config") : QStringLiteral("config");
    const QStringList arguments
            = kind == QLatin1String("home") ? QStringList() : QStringList{QStringLiteral("-c"), name};
    QProcessEnvironment variables;
    variables.insert(QStringLiteral("HOME"), home.path());
    if (fuse)
        variables.insert(QLatin1String(FuseVariable), QStringLiteral("1"));
    ChildListener child(QStringLiteral("direwolf"), arguments, variables);
    if (fuse && child.endedWith(NoFuse))
        QSKIP("This machine lets no test mount a FUSE file system");
    QVERIFY(child.isListening());
    QFile comm(QStringLiteral("/proc/%1/comm").arg(child.pid()));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() != "direwolf")
        QSKIP("The system names the child by another name than it was started by");
    const QString path = kind == QLatin1String("home") ? QDir(home.path()).filePath(QStringLiteral("direwolf.conf"))
                                                       : QDir(child.directory()).filePath(QStringLiteral("config"));
    const QByteArray agwLine = "AGWPORT " + QByteArray::number(child.second()) + '\n';
    if (fuse) {
        // Mounted already.
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(path));
    } else {
        QFile config(path);
        QVERIFY(config.open(QIODevice::WriteOnly));
        QVERIFY(config.write(agwLine) == agwLine.size());
        if (kind == QLatin1String("sparse")) {
            // 2 GB of nothing, and then a line that a whole reading would take last.
            QVERIFY(config.seek(qint64(2) << 30));
            QVERIFY(config.write("AGWPORT " + QByteArray::number(child.first()) + '\n') > 0);
        }
        config.close();
        if (kind == QLatin1String("unreadable"))
            QVERIFY(config.setPermissions(QFileDevice::Permissions()));
    }

    QElapsedTimer timer;
    timer.start();
    const QList<quint16> offered = child.offered();
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    const QList<quint16> expected
            = readsAgwPort ? QList<quint16>{child.first()} : QList<quint16>{child.first(), child.second()};
    QCOMPARE(offered, expected);
}

// Debian runs Dire Wolf as a user of its own, whose file descriptors no other user may see: the
// socket's owner tells it at the AGW port that its configuration names.
void KissServersTest::tellsAnotherUsersDirewolfByItsSocketsOwner()
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("Only the administrator, with setpriv, runs a process as another user");
    QTemporaryDir etc;
    QVERIFY(etc.isValid());
    QVERIFY(::chmod(QFile::encodeName(etc.path()).constData(), 0755) == 0);
    const QString path = QDir(etc.path()).filePath(QStringLiteral("direwolf.conf"));
    ChildListener child(QStringLiteral("direwolf"), {QStringLiteral("-c"), path}, QProcessEnvironment(),
                        QStringLiteral("65534"));
    QVERIFY(child.isListening());
    QFile comm(QStringLiteral("/proc/%1/comm").arg(child.pid()));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() != "direwolf")
        QSKIP("The system names the child by another name than it was started by");
    QFile config(path);
    QVERIFY(config.open(QIODevice::WriteOnly));
    QTextStream(&config) << "AGWPORT " << child.second() << '\n';
    config.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);

    QList<Listener> listeners;
    std::optional<KissServers::AgwPort> agw;
    {
        AnotherUser other(1);
        QVERIFY(other.isSet());
        listeners = KissServers::localListeners();
        agw = KissServers::agwPortAt({loopback}, child.second());
    }
    QStringList holders;
    for (const Listener &found : listeners) {
        if (found.port == child.first() || found.port == child.second())
            holders.append(QStringLiteral("%1 %2 %3")
                                   .arg(found.port == child.first() ? 1 : 2)
                                   .arg(found.executable)
                                   .arg(found.byOwner));
    }
    // Its other port is neither its AGW port nor Dire Wolf's usual one: nothing tells whose it is.
    holders.sort();
    QCOMPARE(holders, (QStringList{QStringLiteral("1  0"), QStringLiteral("2 direwolf 1")}));
    QVERIFY(agw);
    QCOMPARE(agw->program, QStringLiteral("Dire Wolf"));
    QVERIFY(!agw->guessed);
}
#endif

#if defined(Q_OS_WIN)
// Wine lists the sockets of its own programs alone; a TNC program beside it is a Linux program.
void KissServersTest::findsAListenerOfALinuxProgramUnderWine()
{
    const QString timeout = QStringLiteral("Z:/usr/bin/timeout");
    if (!QFile::exists(QStringLiteral("Z:/proc/net/tcp")) || !QFile::exists(QStringLiteral("Z:/usr/bin/socat")))
        QSKIP("Not under Wine, or no socat to listen beside it");
    quint16 port = 0;
    {
        LoopbackSocket probe;
        port = listen(probe, QStringLiteral("127.0.0.1"));
    }
    QVERIFY(port != 0);
    // Wine starts a Linux program as Linux starts it; it ends by itself should the test fail.
    QProcess linuxListener;
    linuxListener.start(timeout,
                        {QStringLiteral("30"), QStringLiteral("socat"),
                         QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
                         QStringLiteral("SYSTEM:true")});
    QTRY_VERIFY_WITH_TIMEOUT(portsOf(KissServers::localListeners()).contains(port), 20000);
    // socat takes one connection and then ends, and with it the program that would end it later:
    // Wine gives no handle to a Linux program it starts, to wait for or end it by.
    LoopbackSocket client;
    QVERIFY(client.connectTo(port, 5000));
}
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        return listenAsChild(argc, argv);
#if defined(Q_OS_LINUX)
    // The administrator's test and its children listen in a network of their own, where no other
    // test's list finds a TNC program of theirs come and go; elsewhere they listen beside the rest.
    if (::geteuid() == 0)
        enterNetworkOfItsOwn();
#endif
    QCoreApplication app(argc, argv);
    KissServersTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kissservers.moc"
