// SPDX-License-Identifier: GPL-3.0-or-later

#include "ax25bytes.h"
#include "portname.h"
#include "reportprobe.h"
#include "reportwords.h"
#include "testerwindow.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// Decoding AFSK is quick, but a loaded machine may run the sanitizer builds side by side.
constexpr int RoundTripMs = 20000;
constexpr int StartMs = 20000;

// scripts/loopback-tnc, the TNC a user starts by hand, started for the test.
class LoopbackTnc
{
public:
    explicit LoopbackTnc(const QStringList &options = {})
    {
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
    bool isReady() const
    {
        return !device().isEmpty() && !network().isEmpty() && direwolfPid() > 0 && !directory().isEmpty();
    }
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

// The port list names Dire Wolf at the KISS port it was given, and leaves out its AGW port, which
// is not opened either.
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
    QVERIFY2(tip.contains(QStringLiteral("Dire Wolf (direwolf) listens at this port")), qPrintable(tip));

    window.open(tnc.agw());
    QTRY_COMPARE(window.warnings().size(), 1);
    const QMessageBox *warning = window.warnings().first();
    QCOMPARE(TesterWindow::textOf(warning), QStringLiteral("Could not open the port %1.").arg(tnc.agw()));
    QCOMPARE(warning->informativeText(),
             QStringLiteral("%1 is the AGW port of Dire Wolf, which takes no KISS.\n\nDire Wolf takes KISS at %2.")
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

QTEST_MAIN(LoopbackTest)
#include "tst_loopback.moc"
