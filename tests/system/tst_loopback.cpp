// SPDX-License-Identifier: GPL-3.0-or-later

#include "ax25bytes.h"
#include "networkofitsown.h"
#include "portname.h"
#include "reportprobe.h"
#include "reportwords.h"
#include "testerwindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#if defined(Q_OS_LINUX)
#include <sched.h>
#endif

namespace {

// Decoding AFSK is quick, but a loaded machine may run the sanitizer builds side by side.
constexpr int RoundTripMs = 20000;
constexpr int StartMs = 20000;

// An address of this test's network that is not a loopback one, on an interface of its own;
// empty where the test could not make one.
QString outsideAddress;
// Set by main() before Qt starts any thread: why the test has no network of its own, if it has none.
QString namespaceFault;

// scripts/loopback-tnc, the TNC a user starts by hand, started for the test.
class LoopbackTnc
{
public:
    explicit LoopbackTnc(const QStringList &options = {},
                         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_output += QString::fromLocal8Bit(m_process.readAllStandardOutput()); });
        // Its stdin stays open: should this process die, the script sees it close and stops.
        m_process.start(QStringLiteral(PELKOR_LOOPBACK_TNC), QStringList{QStringLiteral("--machine")} + options);
    }
    ~LoopbackTnc() { stop(); }
    LoopbackTnc(const LoopbackTnc &) = delete;
    LoopbackTnc &operator=(const LoopbackTnc &) = delete;

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    bool isReady() const { return isReadyAsDevice() && !network().isEmpty(); }
    // Ready on its pseudo-terminal, the one way it offers where it cannot make a network of its own.
    bool isReadyAsDevice() const { return !device().isEmpty() && direwolfPid() > 0 && !directory().isEmpty(); }
    qint64 pid() const { return m_process.processId(); }
    int exitCode() const { return m_process.exitCode(); }
    QString device() const { return field(QStringLiteral("^device (/dev/\\S+)$")); }
    // Dire Wolf's KISS TCP port, as the port box takes it.
    QString network() const { return field(QStringLiteral("^network (localhost:\\d+)$")); }
    // Its AGW port, where it was given one.
    QString agw() const { return field(QStringLiteral("^agw (localhost:\\d+)$")); }
    qint64 direwolfPid() const { return field(QStringLiteral("^pid (\\d+)$")).toLongLong(); }
    // The call of the digipeater that shares the channel, and its Dire Wolf, where there is one.
    QString digipeater() const { return field(QStringLiteral("^digipeater (\\S+)$")); }
    qint64 digipeaterPid() const { return field(QStringLiteral("^digipeater-pid (\\d+)$")).toLongLong(); }
    // Dire Wolf names its configuration file, which lies in the script's temporary directory.
    QString directory() const
    {
        const QString config = field(QStringLiteral("^Reading config file (.+)$"));
        return config.isEmpty() ? QString() : QFileInfo(config).absolutePath();
    }
    QString output() const { return m_output; }
    qsizetype mark() const { return m_output.size(); }

    // Whether, since the mark, Dire Wolf has printed the frame as received over the air;
    // frames it transmits are printed with an L or H after the channel instead.
    bool hasDecoded(const QString &callsign, qsizetype mark) const
    {
        return hasDecodedFrame(callsign + QStringLiteral(">TEST:This is a test."), mark);
    }
    // The same for a frame in its monitor form.
    bool hasDecodedFrame(const QString &monitorForm, qsizetype mark) const
    {
        const QRegularExpression received(QStringLiteral("^\\[0(\\.\\d+)?\\] ")
                                                  + QRegularExpression::escape(monitorForm) + QLatin1Char('$'),
                                          QRegularExpression::MultilineOption);
        return received.match(m_output.mid(mark)).hasMatch();
    }

    // True when the script stopped on SIGTERM by itself.
    bool stop()
    {
        if (!isRunning())
            return true;
        m_process.terminate();
        if (m_process.waitForFinished(15000))
            return true;
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }

private:
    QString field(const QString &pattern) const
    {
        const QRegularExpression line(pattern, QRegularExpression::MultilineOption);
        return line.match(m_output).captured(1);
    }

    QProcess m_process;
    QString m_output;
};

// Returns the processes that the process started, and those they started, to the last, but those
// that have ended and wait to be reaped; none where /proc cannot be read.
QList<qint64> descendantsOf(qint64 ancestor)
{
    QHash<qint64, qint64> parents;
    QList<qint64> ended;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!isNumber || !stat.open(QIODevice::ReadOnly))
            continue;
        // The state and the parent follow the name in parentheses, which may hold anything.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        parents.insert(pid, fields.value(1).toLongLong());
        if (fields.value(0) == "Z")
            ended.append(pid);
    }
    QList<qint64> found;
    for (auto process = parents.cbegin(); process != parents.cend(); ++process) {
        if (ended.contains(process.key()))
            continue;
        for (qint64 parent = process.value(); parent > 1; parent = parents.value(parent)) {
            if (parent == ancestor) {
                found.append(process.key());
                break;
            }
        }
    }
    return found;
}

// Returns whether an address as /proc/net/tcp or tcp6 prints it, as 32-bit words in the machine's
// order, is a loopback one: 127.0.0.0/8, ::1, or 127.0.0.0/8 mapped into IPv6; false for text that
// is no address.
bool isLoopback(const QByteArray &hex)
{
    QByteArray bytes;
    for (qsizetype at = 0; at + 8 <= hex.size(); at += 8) {
        const quint32 word = hex.mid(at, 8).toUInt(nullptr, 16);
        bytes.append(reinterpret_cast<const char *>(&word), sizeof word);
    }
    if (bytes.size() == 4)
        return bytes.at(0) == 127;
    static const QByteArray mapped = QByteArray(10, '\0') + "\xff\xff";
    return bytes == QByteArray(15, '\0') + '\x01' || (bytes.startsWith(mapped) && bytes.at(12) == 127);
}

// Returns the sockets that listen, or for UDP wait for any sender, at an address other than
// loopback in the process's network, each as its table and ADDRESS:PORT in hexadecimal; none where
// that network has no interface but lo, which nothing outside it reaches, or where the process has
// ended. Where its network cannot be read, that is returned as the one entry.
QStringList listenersOutsideLoopback(qint64 pid)
{
    const QString net = QStringLiteral("/proc/%1/net/").arg(pid);
    QFile devices(net + QStringLiteral("dev"));
    if (!devices.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
            return {};
        return {QStringLiteral("(%1 unreadable)").arg(devices.fileName())};
    }
    QStringList interfaces;
    for (const QByteArray &line : devices.readAll().split('\n').mid(2)) {
        if (line.contains(':'))
            interfaces.append(QString::fromLatin1(line.left(line.indexOf(':')).trimmed()));
    }
    if (interfaces == QStringList{QStringLiteral("lo")})
        return {};
    QStringList found;
    // The state of a listening TCP socket, and that of an unconnected UDP one.
    const QList<QPair<QString, QByteArray>> tables{{QStringLiteral("tcp"), "0A"},
                                                   {QStringLiteral("tcp6"), "0A"},
                                                   {QStringLiteral("udp"), "07"},
                                                   {QStringLiteral("udp6"), "07"}};
    for (const auto &table : tables) {
        QFile file(net + table.first);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n').mid(1)) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields.at(3) == table.second && !isLoopback(fields.at(1).split(':').value(0)))
                found.append(table.first + QLatin1Char(' ') + QString::fromLatin1(fields.at(1)));
        }
    }
    return found;
}

// Returns the TCP sockets that the process holds and that listen, at any address, each as the line
// of /proc/net/tcp or tcp6 that shows it; none where the process has ended.
QStringList listenersHeldBy(qint64 pid)
{
    QSet<QByteArray> inodes;
    const QString fds = QStringLiteral("/proc/%1/fd/").arg(pid);
    // Read as the links are: Qt would take "socket:[INODE]" for a path relative to the directory.
    for (const QString &fd : QDir(fds).entryList(QDir::System)) {
        char target[64] = {};
        const ssize_t length = ::readlink(QFile::encodeName(fds + fd).constData(), target, sizeof target - 1);
        const QByteArray link(target, int(qMax<ssize_t>(length, 0)));
        if (link.startsWith("socket:[") && link.endsWith(']'))
            inodes.insert(link.mid(8, link.size() - 9));
    }
    QStringList found;
    for (const QString &table : {QStringLiteral("tcp"), QStringLiteral("tcp6")}) {
        QFile file(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 9 && fields.at(3) == "0A" && inodes.contains(fields.at(9)))
                found.append(QString::fromLatin1(line));
        }
    }
    return found;
}

// Returns whether a TCP connection to the IPv4 address and port is taken; false where none can be
// made.
bool connects(const QString &address, quint16 port)
{
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    const bool taken = client >= 0 && ::inet_pton(AF_INET, address.toLatin1().constData(), &to.sin_addr) == 1
            && ::connect(client, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0;
    if (client >= 0)
        ::close(client);
    return taken;
}

bool isDirewolf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "direwolf";
}

// Whether the link every Dire Wolf makes to its pseudo-terminal, in a place they all share, is
// still there from before the given time and leads to the device. A link made later, by another
// Dire Wolf that was given the same pseudo-terminal number, is not this test's.
bool isLinkLeftBehind(const QString &device, const timespec &stopped)
{
    struct stat link = {};
    if (::lstat("/tmp/kisstnc", &link) != 0 || !S_ISLNK(link.st_mode))
        return false;
    if (QFile::symLinkTarget(QStringLiteral("/tmp/kisstnc")) != device)
        return false;
    return link.st_mtim.tv_sec < stopped.tv_sec
            || (link.st_mtim.tv_sec == stopped.tv_sec && link.st_mtim.tv_nsec <= stopped.tv_nsec);
}

} // namespace

// Both directions against a real TNC, through its pseudo-terminal and through its KISS TCP port:
// Dire Wolf, its transmit audio looped into its receiver, modulates what the window transmits,
// decodes it and passes it back to the window.
class LoopbackTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listensAtItsOwnPortOnly();
    void opensNothingToTheNetwork_data();
    void opensNothingToTheNetwork();
    void offersTheDeviceAloneWithoutANetworkOfItsOwn_data();
    void offersTheDeviceAloneWithoutANetworkOfItsOwn();
    void saysWhatToInstallWithoutSocat();
    void offeredByNameInThePortList();
    void roundTrip_data();
    void roundTrip();
    void roundTripsInOneWindow();
    void frameWithAPath();
    void lineRateFoundAndFramesStillPass();
    void copyRepeatedByADigipeater();
    void cleanupTestCase();

private:
    std::unique_ptr<LoopbackTnc> m_tnc;
};

void LoopbackTest::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("direwolf")).isEmpty()) {
        const char reason[] = "Dire Wolf is not installed (sudo apt-get install direwolf)";
        // CI installs it, so there a missing one means a broken set-up, not an optional peer.
        if (qgetenv("CI") == "true")
            QFAIL(reason);
        QSKIP(reason);
    }
    // Both ends of a virtual cable in the test's network, one with an address: a host of a LAN
    // would reach the loopback TNC through that.
    const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"),
                                                      {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    const QList<QStringList> commands{
            {"link", "add", "pelkor0", "type", "veth", "peer", "name", "pelkor1"},
            {"address", "add", "10.78.0.1/24", "dev", "pelkor0"},
            {"link", "set", "pelkor0", "up"},
            {"link", "set", "pelkor1", "up"},
    };
    bool cabled = namespaceFault.isEmpty() && !ip.isEmpty();
    for (const QStringList &arguments : commands)
        cabled = cabled && QProcess::execute(ip, arguments) == 0;
    if (cabled)
        outsideAddress = QStringLiteral("10.78.0.1");
    else if (namespaceFault.isEmpty())
        namespaceFault = QStringLiteral("The test's network could not be given a second interface");

    m_tnc = std::make_unique<LoopbackTnc>();
    QTRY_VERIFY_WITH_TIMEOUT(m_tnc->isReady() || !m_tnc->isRunning(), StartMs);
    QVERIFY2(m_tnc->isReady(), qPrintable(QStringLiteral("The loopback TNC did not start:\n") + m_tnc->output()));
}

// Any number of loopback TNCs run side by side, and none takes the port of a TNC program the
// user runs: Dire Wolf tells each port it listens at before the script names its own.
void LoopbackTest::listensAtItsOwnPortOnly()
{
    const QRegularExpression listener(
            QStringLiteral("^Ready to accept KISS TCP client application \\d+ on port (\\d+)"),
            QRegularExpression::MultilineOption);
    QStringList ports;
    for (auto match = listener.globalMatch(m_tnc->output()); match.hasNext();)
        ports.append(QStringLiteral("localhost:") + match.next().captured(1));
    QCOMPARE(ports, QStringList{m_tnc->network()});
}

void LoopbackTest::opensNothingToTheNetwork_data()
{
    QTest::addColumn<QStringList>("options");

    QTest::newRow("KISS") << QStringList();
    QTest::newRow("KISS and AGW") << QStringList{QStringLiteral("--agw")};
    // The digipeater's Dire Wolf runs in this network, at no port.
    QTest::newRow("KISS, with a digipeater") << QStringList{QStringLiteral("--digipeater")};
    QTest::newRow("KISS and AGW, with a digipeater")
            << QStringList{QStringLiteral("--agw"), QStringLiteral("--digipeater")};
}

// A host of the LAN reaches none of its ports, and nothing it starts, the digipeater too, listens
// at another address than loopback in a network that has another interface.
void LoopbackTest::opensNothingToTheNetwork()
{
    QFETCH(QStringList, options);
    if (outsideAddress.isEmpty())
        QSKIP(qPrintable(namespaceFault));

    LoopbackTnc tnc(options);
    const bool agw = options.contains(QStringLiteral("--agw"));
    const bool digipeater = options.contains(QStringLiteral("--digipeater"));
    const auto ready = [&] {
        return tnc.isReady() && agw != tnc.agw().isEmpty() && digipeater == (tnc.digipeaterPid() > 0);
    };
    QTRY_VERIFY_WITH_TIMEOUT(ready() || !tnc.isRunning(), StartMs);
    QVERIFY2(ready(), qPrintable(tnc.output()));

    QStringList ports{tnc.network()};
    if (agw)
        ports.append(tnc.agw());
    for (const QString &name : ports) {
        const quint16 port = quint16(name.section(QLatin1Char(':'), -1).toUInt());
        QVERIFY2(connects(QStringLiteral("127.0.0.1"), port), qPrintable(name));
        QVERIFY2(!connects(outsideAddress, port),
                 qPrintable(outsideAddress + QLatin1Char(':') + QString::number(port)));
    }
    const QList<qint64> started = descendantsOf(tnc.pid());
    QVERIFY2(started.contains(tnc.direwolfPid()), qPrintable(tnc.output()));
    QVERIFY2(!digipeater || started.contains(tnc.digipeaterPid()), qPrintable(tnc.output()));
    for (const qint64 pid : started)
        QVERIFY2(listenersOutsideLoopback(pid).isEmpty(),
                 qPrintable(listenersOutsideLoopback(pid).join(QLatin1Char('\n'))));
}

void LoopbackTest::offersTheDeviceAloneWithoutANetworkOfItsOwn_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("without");

    QTest::newRow("KISS") << QStringList() << QStringLiteral("without KISS over TCP:");
    QTest::newRow("KISS and AGW") << QStringList{QStringLiteral("--agw")}
                                  << QStringLiteral("without KISS over TCP or AGW:");
}

// Where no network of its own can be made, it offers its pseudo-terminal alone, says why, and
// listens nowhere.
void LoopbackTest::offersTheDeviceAloneWithoutANetworkOfItsOwn()
{
    QFETCH(QStringList, options);
    QFETCH(QString, without);

    // An unshare that cannot make a namespace, as where the system allows none.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    QFile unshare(bin.filePath(QStringLiteral("unshare")));
    QVERIFY(unshare.open(QIODevice::WriteOnly));
    unshare.write("#!/bin/sh\necho 'unshare: unshare failed: Operation not permitted' >&2\nexit 1\n");
    unshare.close();
    QVERIFY(unshare.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       bin.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));

    LoopbackTnc tnc(options, environment);
    QTRY_VERIFY_WITH_TIMEOUT(tnc.isReadyAsDevice() || !tnc.isRunning(), StartMs);
    QVERIFY2(tnc.isReadyAsDevice(), qPrintable(tnc.output()));
    QVERIFY2(tnc.output().contains(QStringLiteral("so Dire Wolf is offered on its pseudo-terminal alone, ") + without),
             qPrintable(tnc.output()));
    QVERIFY(tnc.network().isEmpty());
    QVERIFY(tnc.agw().isEmpty());
    for (const qint64 pid : descendantsOf(tnc.pid()))
        QVERIFY2(listenersHeldBy(pid).isEmpty(), qPrintable(listenersHeldBy(pid).join(QLatin1Char('\n'))));

    TesterWindow window;
    window.open(tnc.device());
    QVERIFY2(window.isShownOpen(),
             window.warnings().isEmpty() ? "" : qPrintable(window.warnings().first()->informativeText()));
    window.transmit(QStringLiteral("Q0QQ"));
    QTRY_VERIFY2_WITH_TIMEOUT(!window.receivedLines().isEmpty(), qPrintable(tnc.output()), RoundTripMs);
    QCOMPARE(window.receivedLines(), QStringList{QStringLiteral("Packet Received From: Q0QQ  ")});
}

// Without its relay it starts nothing, and names the package to install.
void LoopbackTest::saysWhatToInstallWithoutSocat()
{
    // A PATH with the shell and Dire Wolf alone.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    for (const QString &program : {QStringLiteral("bash"), QStringLiteral("direwolf")})
        QVERIFY(QFile::link(QStandardPaths::findExecutable(program), bin.filePath(program)));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), bin.path());

    LoopbackTnc tnc({}, environment);
    QTRY_VERIFY_WITH_TIMEOUT(!tnc.isRunning(), StartMs);
    QCOMPARE(tnc.exitCode(), 69);
    QVERIFY2(tnc.output().contains(QStringLiteral("Install it with: sudo apt-get install socat")),
             qPrintable(tnc.output()));
}

// The port list names the loopback TNC at its KISS port, by the relay that listens there, and
// leaves out its AGW port, which is not opened either but named as such, with its KISS port.
void LoopbackTest::offeredByNameInThePortList()
{
    LoopbackTnc tnc({QStringLiteral("--agw")});
    QTRY_VERIFY_WITH_TIMEOUT((tnc.isReady() && !tnc.agw().isEmpty()) || !tnc.isRunning(), StartMs);
    QVERIFY2(tnc.isReady() && !tnc.agw().isEmpty(), qPrintable(tnc.output()));

    TesterWindow window;
    QComboBox *box = window.portBox;
    QTRY_VERIFY(box->findText(tnc.network()) >= 0);
    QCOMPARE(box->findText(tnc.agw()), -1);
    const QString tip = box->itemData(box->findText(tnc.network()), Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QStringLiteral("Pelkor Tester's loopback TNC (loopback-relay) listens at this port")),
             qPrintable(tip));

    window.open(tnc.agw());
    QTRY_COMPARE(window.warnings().size(), 1);
    const QMessageBox *warning = window.warnings().first();
    QCOMPARE(TesterWindow::textOf(warning), QStringLiteral("Could not open the port %1.").arg(tnc.agw()));
    QCOMPARE(warning->informativeText(),
             QStringLiteral("%1 is the AGW port of Pelkor Tester's loopback TNC, which takes no KISS.\n\n"
                            "Pelkor Tester's loopback TNC takes KISS at %2.")
                     .arg(shownPortName(tnc.agw()), tnc.network()));
    QVERIFY(window.isShownClosed());
}

void LoopbackTest::roundTrip_data()
{
    QTest::addColumn<bool>("overTcp");
    QTest::addColumn<QString>("callsign");
    // What the tester reports: the sender field, six characters.
    QTest::addColumn<QString>("sender");

    QTest::newRow("four characters") << false << QStringLiteral("Q0QQ") << QStringLiteral("Q0QQ  ");
    QTest::newRow("six characters") << false << QStringLiteral("N7EN12") << QStringLiteral("N7EN12");
    QTest::newRow("three characters") << false << QStringLiteral("K1A") << QStringLiteral("K1A   ");
    // Typed in lower case, it goes on the air as AX.25 wants it.
    QTest::newRow("lower case, upper-cased") << false << QStringLiteral("q0qq") << QStringLiteral("Q0QQ  ");
    // The same TNC through its KISS TCP port.
    QTest::newRow("over TCP") << true << QStringLiteral("Q0QQ") << QStringLiteral("Q0QQ  ");
    QTest::newRow("over TCP, six characters") << true << QStringLiteral("N7EN12") << QStringLiteral("N7EN12");
}

void LoopbackTest::roundTrip()
{
    QFETCH(bool, overTcp);
    QFETCH(QString, callsign);
    QFETCH(QString, sender);

    TesterWindow window;
    window.open(overTcp ? m_tnc->network() : m_tnc->device());
    QVERIFY(window.isShownOpen());
    QVERIFY(window.warnings().isEmpty());

    const qsizetype mark = m_tnc->mark();
    window.transmit(callsign);
    QTRY_VERIFY2_WITH_TIMEOUT(!window.receivedLines().isEmpty(), qPrintable(m_tnc->output().mid(mark)), RoundTripMs);
    QCOMPARE(window.receivedLines(), QStringList{QStringLiteral("Packet Received From: ") + sender});
    // The reply is the TNC's own decoding of the audio, not something passed straight through.
    QTRY_VERIFY2_WITH_TIMEOUT(m_tnc->hasDecoded(sender.trimmed(), mark), qPrintable(m_tnc->output().mid(mark)),
                              RoundTripMs);
    QVERIFY(window.warnings().isEmpty());
}

void LoopbackTest::roundTripsInOneWindow()
{
    TesterWindow window;
    window.open(m_tnc->device());
    QVERIFY(window.isShownOpen());

    QStringList expected;
    for (const QString &callsign : {QStringLiteral("Q0QQ"), QStringLiteral("N7EN12"), QStringLiteral("Q0QQ")}) {
        const qsizetype mark = m_tnc->mark();
        window.transmit(callsign);
        expected.append(QStringLiteral("Packet Received From: ") + callsign.leftJustified(6));
        QTRY_VERIFY2_WITH_TIMEOUT(window.receivedLines().size() >= expected.size(),
                                  qPrintable(m_tnc->output().mid(mark)), RoundTripMs);
        QCOMPARE(window.receivedLines(), expected);
        QTRY_VERIFY2_WITH_TIMEOUT(m_tnc->hasDecoded(callsign, mark), qPrintable(m_tnc->output().mid(mark)),
                                  RoundTripMs);
    }
    QVERIFY(window.warnings().isEmpty());
}

// Another KISS client keys a frame with SSIDs and a digipeater path through the same pseudo-
// terminal; the window reports it as it came back over the air.
void LoopbackTest::frameWithAPath()
{
    // Opened before the window opens the device, which then keeps any further opens out.
    const int keyer = ::open(QFile::encodeName(m_tnc->device()).constData(), O_WRONLY | O_NOCTTY);
    QVERIFY2(keyer >= 0, std::strerror(errno));
    const auto closeKeyer = qScopeGuard([keyer] { ::close(keyer); });
    TesterWindow window;
    window.open(m_tnc->device());
    QVERIFY(window.isShownOpen());

    using namespace Ax25Bytes;
    const QByteArray frame = kissFrame(
            uiFrame(addressField({address("TEST"), address("Q0QQ", 7), address("RELAY", 0, true), address("WIDE2", 2)}),
                    "Via a path"));
    const QString monitorForm = QStringLiteral("Q0QQ-7>TEST,RELAY*,WIDE2-2:Via a path");
    const qsizetype mark = m_tnc->mark();
    QCOMPARE(::write(keyer, frame.constData(), size_t(frame.size())), ssize_t(frame.size()));

    QTRY_VERIFY2_WITH_TIMEOUT(!window.receivedLines().isEmpty(), qPrintable(m_tnc->output().mid(mark)), RoundTripMs);
    QCOMPARE(window.receivedLines(), QStringList{QStringLiteral("Packet Received From: Q0QQ  ")});
    const QString details = ReportProbe::toolTipOfLine(window.recvEdit, 0);
    QVERIFY2(details.startsWith(monitorForm + QLatin1Char('\n')), qPrintable(details));
    QTRY_VERIFY2_WITH_TIMEOUT(m_tnc->hasDecodedFrame(monitorForm, mark), qPrintable(m_tnc->output().mid(mark)),
                              RoundTripMs);
    QVERIFY(window.warnings().isEmpty());
}

void LoopbackTest::lineRateFoundAndFramesStillPass()
{
    TesterWindow window;
    window.open(m_tnc->device());
    QVERIFY(window.isShownOpen());
    QMenu *menu = ReportProbe::menuOfLine(window.recvEdit, 0);
    QVERIFY(menu);
    QAction *find = ReportProbe::copyDetailsIn(menu, ReportWords::findLineRate());
    QVERIFY(find && find->isEnabled());
    find->trigger();
    menu->close();

    // Dire Wolf answers the CR with its prompt even in KISS mode, at whatever rate a
    // pseudo-terminal has: the first rate tried, after the first listen.
    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines().size(), 2, RoundTripMs);
    QCOMPARE(window.receivedLines().last(), QStringLiteral("[Tester] The TNC answers at 1200 baud: cmd:"));
    // What the search wrote left it taking frames.
    const qsizetype mark = m_tnc->mark();
    window.transmit(QStringLiteral("Q0QQ"));
    QTRY_VERIFY2_WITH_TIMEOUT(window.receivedLines().size() == 3, qPrintable(m_tnc->output().mid(mark)), RoundTripMs);
    QCOMPARE(window.receivedLines().last(), QStringLiteral("Packet Received From: Q0QQ  "));
}

// With a digipeater on the channel instead of the loopback, as one radio hears it: the TNC does
// not hear the plain test frame, and the copy sent via WIDE1-1 comes back with the digipeater's
// call traced into its path, named in the line.
void LoopbackTest::copyRepeatedByADigipeater()
{
    LoopbackTnc tnc({QStringLiteral("--digipeater")});
    QTRY_VERIFY_WITH_TIMEOUT((tnc.isReady() && tnc.digipeaterPid() > 0) || !tnc.isRunning(), StartMs);
    QVERIFY2(tnc.isReady() && tnc.digipeaterPid() > 0, qPrintable(tnc.output()));
    QCOMPARE(tnc.digipeater(), QStringLiteral("N0STB"));

    TesterWindow window;
    window.open(tnc.device());
    QVERIFY(window.isShownOpen());
    const qsizetype mark = tnc.mark();
    window.transmit(QStringLiteral("W2TST"));
    QMenu *menu = ReportProbe::menuOfLine(window.recvEdit, 0);
    QVERIFY(menu);
    QAction *viaWide = ReportProbe::copyDetailsIn(menu, ReportWords::transmitViaWide());
    QVERIFY(viaWide && viaWide->isEnabled());
    viaWide->trigger();
    menu->close();

    QTRY_VERIFY2_WITH_TIMEOUT(!window.receivedLines().isEmpty(), qPrintable(tnc.output().mid(mark)), RoundTripMs);
    // The plain frame, keyed first, would have come back first.
    QCOMPARE(window.receivedLines(), QStringList{QStringLiteral("Packet Received From: W2TST  (repeated by N0STB)")});
    const QString details = ReportProbe::toolTipOfLine(window.recvEdit, 0);
    QVERIFY2(details.startsWith(QStringLiteral("W2TST>TEST,N0STB*:This is a test.\n")), qPrintable(details));
    QTRY_VERIFY2_WITH_TIMEOUT(tnc.hasDecodedFrame(QStringLiteral("W2TST>TEST,N0STB*:This is a test."), mark),
                              qPrintable(tnc.output().mid(mark)), RoundTripMs);
    QVERIFY(!tnc.hasDecoded(QStringLiteral("W2TST"), mark));
    QVERIFY(window.warnings().isEmpty());

    const qint64 digipeaterPid = tnc.digipeaterPid();
    QVERIFY2(tnc.stop(), "The loopback TNC did not stop on SIGTERM");
    QVERIFY2(!isDirewolf(digipeaterPid), "The digipeater is still running");
}

void LoopbackTest::cleanupTestCase()
{
    if (!m_tnc)
        return;
    const qint64 pid = m_tnc->direwolfPid();
    const QString directory = m_tnc->directory();
    const QString device = m_tnc->device();
    QVERIFY2(m_tnc->stop(), "The loopback TNC did not stop on SIGTERM");
    timespec stopped = {};
    ::clock_gettime(CLOCK_REALTIME, &stopped);
    m_tnc.reset();
    QVERIFY2(!isDirewolf(pid), "Dire Wolf is still running");
    // Nothing is left in shared places: neither the script's directory nor Dire Wolf's link.
    QVERIFY2(!QFileInfo::exists(directory), qPrintable(directory + QStringLiteral(" is left behind")));
    QVERIFY2(!isLinkLeftBehind(device, stopped), "/tmp/kisstnc is left behind");
}

// In a network of its own, where one can be made, so that an interface besides lo can be added
// there; the other tests run either way.
int main(int argc, char *argv[])
{
#if defined(Q_OS_LINUX)
    namespaceFault = enterNetworkOfItsOwn();
#else
    namespaceFault = QStringLiteral("Only Linux has network namespaces");
#endif
    QApplication application(argc, argv);
    LoopbackTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_loopback.moc"
