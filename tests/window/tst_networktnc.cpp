// SPDX-License-Identifier: GPL-3.0-or-later

#include "framebytes.h"
#include "kissservers.h"
#include "networkwords.h"
#include "testerwindow.h"
#include "tncserver.h"

#include <QTest>
#include <QTimer>

// The window with a TNC program on the network, against servers of the test's own on 127.0.0.1:
// what the baud box shows while a network name is in the port box, and the test as the user
// makes it, from the open to the close.
class NetworkTncTest : public QObject
{
    Q_OBJECT

private slots:
    void baudBoxFollowsTheName_data();
    void baudBoxFollowsTheName();
    void transmitsAndReports();
    void pastedNameConnects();
    void whatIsNoKissIsWordedForTheNetwork_data();
    void whatIsNoKissIsWordedForTheNetwork();
    void windowAnswersWhileConnecting();
    void refusedIsTold();
    void nameEndingInAColonTakesNoFullStop();
    void tncGoingAwayIsTold();
    void guessedAgwPortIsToldWhenNoKissComes();
    void closeToATncThatNeverCloses_data();
    void closeToATncThatNeverCloses();
};

namespace {

const QByteArray q0qq = kissFrameFrom("a260a2a24040");
const QByteArray n7en12 = kissFrameFrom("9c6e8a9c6264");
// The settle time and a margin for a loaded machine.
constexpr int ReportTimeoutMs = 5000;

} // namespace

void NetworkTncTest::baudBoxFollowsTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("serial");

    QTest::newRow("device path") << QStringLiteral("/dev/ttyUSB0") << true;
    QTest::newRow("by-path name, colons in it")
            << QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0") << true;
    QTest::newRow("Windows name") << QStringLiteral("COM3") << true;
    QTest::newRow("Windows name with a colon, pasted with a space after it") << QStringLiteral("COM3: ") << true;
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

void NetworkTncTest::transmitsAndReports()
{
    TncServer server;
    QVERIFY(server.isListening());
    TesterWindow window;

    window.open(server.name());
    QVERIFY(server.waitForClient());
    QTRY_VERIFY(window.isShownOpen());
    window.transmit(QStringLiteral("Q0QQ"));
    QCOMPARE(server.receive(q0qq.size()), q0qq);
    QVERIFY(server.send(n7en12));
    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines(), QStringList{QStringLiteral("Packet Received From: N7EN12")},
                              ReportTimeoutMs);

    QTest::mouseClick(window.closeButton, Qt::LeftButton);
    QTRY_VERIFY(window.isShownClosed());
    QVERIFY(server.sawEnd());
    QCOMPARE(server.receivedBeforeEnd(), q0qq.size());
    QVERIFY(window.warnings().isEmpty());
}

// A name pasted out of a warning, with its word joiners and a space after it, connects as its
// text alone would.
void NetworkTncTest::pastedNameConnects()
{
    TncServer server;
    QVERIFY(server.isListening());
    TesterWindow window;
    const QChar wordJoiner(0x2060);

    window.open(server.name().replace(QLatin1Char(':'), QString(wordJoiner) + QLatin1Char(':') + wordJoiner)
                + QLatin1Char(' '));
    QVERIFY(server.waitForClient());
    QTRY_VERIFY(window.isShownOpen());
    window.transmit(QStringLiteral("Q0QQ"));
    QCOMPARE(server.receive(q0qq.size()), q0qq);
    QVERIFY(window.warnings().isEmpty());

    // What the window tells of the port names it as it is.
    server.closeConnection();
    QTRY_COMPARE(window.warnings().size(), 1);
    QCOMPARE(TesterWindow::textOf(window.warnings().constFirst()),
             QStringLiteral("The port %1 stopped working and was closed.").arg(server.name()));
}

void NetworkTncTest::whatIsNoKissIsWordedForTheNetwork_data()
{
    QTest::addColumn<QByteArray>("burst");
    QTest::addColumn<QString>("line");

    // No line rate to blame, and no command mode to be in: something else answers at the port.
    QTest::newRow("bytes with no frame")
            << QByteArray(20, '\x01')
            << QStringLiteral("20 bytes with no KISS frame in them: this may be no KISS port, but an AGW port, a web "
                              "server or another program");
    QTest::newRow("text") << QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n")
                          << QStringLiteral(
                                     "Text from a port that may be no KISS port, but an AGW port, a web server or "
                                     "another program: \"HTTP/1.1 400 Bad Request....\"");
}

void NetworkTncTest::whatIsNoKissIsWordedForTheNetwork()
{
    QFETCH(QByteArray, burst);
    QFETCH(QString, line);

    TncServer server;
    QVERIFY(server.isListening());
    TesterWindow window;
    window.open(server.name());
    QVERIFY(server.waitForClient());
    QTRY_VERIFY(window.isShownOpen());

    QVERIFY(server.send(burst));

    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines(), QStringList{line}, ReportTimeoutMs);
}

// The window is shown open while it connects, so that Open is not pressed twice, and its event
// loop runs on; Close gives the connect up.
void NetworkTncTest::windowAnswersWhileConnecting()
{
    SilentServer server;
    if (!server.isValid())
        QSKIP("Only Linux drops a request to connect when the server's queue is full");
    TesterWindow window;
    bool answered = false;

    window.open(server.name());
    QVERIFY(window.isShownOpen());
    QTimer::singleShot(50, &window.dialog, [&answered] { answered = true; });
    QTRY_VERIFY(answered);
    QVERIFY(window.isShownOpen());

    QTest::mouseClick(window.closeButton, Qt::LeftButton);
    QVERIFY(window.isShownClosed());
    QTest::qWait(200);
    QVERIFY(window.warnings().isEmpty());
}

void NetworkTncTest::refusedIsTold()
{
    const RefusingPort refusing;
    QVERIFY(refusing.isValid());
    const QString name = refusing.name();
    TesterWindow window;

    window.open(name);
    QTRY_COMPARE(window.warnings().size(), 1);

    const QMessageBox *warning = window.warnings().constFirst();
    QCOMPARE(TesterWindow::textOf(warning), QStringLiteral("Could not open the port %1.").arg(name));
    const QString nothing
            = QStringLiteral("Nothing listens at %1: start the TNC program, and check the port it listens at.")
                      .arg(name);
    // The TNC programs of the whole machine, other tests' among them, may start or stop at any
    // moment: which ones the warning names is for the text test to prove; here, that it tells them.
    const QString help = warning->informativeText().section(QStringLiteral("\n\n"), -1);
    const QString listing = nothing + QStringLiteral(" These TNC programs listen on this machine: ");
    QVERIFY2(help == nothing
                     || (help.startsWith(listing) && help.size() > listing.size() && help.endsWith(QLatin1Char('.'))),
             qPrintable(help));
    QVERIFY(window.isShownClosed());
}

void NetworkTncTest::nameEndingInAColonTakesNoFullStop()
{
    TesterWindow window;
    window.open(QStringLiteral("localhost:"));

    QTRY_COMPARE(window.warnings().size(), 1);
    QCOMPARE(TesterWindow::textOf(window.warnings().constFirst()),
             QStringLiteral("Could not open the port localhost:"));
}

// What came before the end is reported first, then the warning, once.
void NetworkTncTest::tncGoingAwayIsTold()
{
    TncServer server;
    TesterWindow window;
    window.open(server.name());
    QVERIFY(server.waitForClient());
    QTRY_VERIFY(window.isShownOpen());
    QVERIFY(server.send(n7en12));
    QTest::qWait(100);

    server.closeConnection();

    QTRY_COMPARE(window.warnings().size(), 1);
    QCOMPARE(window.receivedLines(), QStringList{QStringLiteral("Packet Received From: N7EN12")});
    QCOMPARE(TesterWindow::textOf(window.warnings().constFirst()),
             QStringLiteral("The port %1 stopped working and was closed.").arg(server.name()));
    QCOMPARE(window.warnings().constFirst()->informativeText(),
             QStringLiteral("The TNC program closed the connection: it may have been stopped or restarted."));
    QVERIFY(window.isShownClosed());
    QTest::qWait(300);
    QCOMPARE(window.warnings().size(), 1);
}

// Another user's Dire Wolf, its configuration unread, as the port list found it at the port: the
// open is not refused, but what comes instead of KISS, and the close that follows, say that the
// port is likely its AGW port.
void NetworkTncTest::guessedAgwPortIsToldWhenNoKissComes()
{
    TncServer server;
    QVERIFY(server.isListening());
    TesterWindow window;
    KissServers::Listener agw;
    agw.port = server.port();
    agw.executable = QStringLiteral("direwolf");
    agw.configuredAgwPort = server.port();
    agw.byOwner = true;
    agw.agwPortGuessed = true;
    KissServers::keptAsLast({agw});
    window.open(server.name());
    QVERIFY(server.waitForClient());
    QTRY_VERIFY(window.isShownOpen());
    QVERIFY(window.warnings().isEmpty());

    QVERIFY(server.send(QByteArray(20, '\x01')));

    const QString guess = NetworkWords::guessedAgwPort(QStringLiteral("Dire Wolf"), server.name());
    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines().size(), 2, ReportTimeoutMs);
    QVERIFY2(window.receivedLines().constFirst().startsWith(QStringLiteral("20 bytes with no KISS frame")),
             qPrintable(window.receivedLines().constFirst()));
    QCOMPARE(window.receivedLines().constLast(), QStringLiteral("[Tester] ") + guess);
    server.closeConnection();
    QTRY_COMPARE(window.warnings().size(), 1);
    QVERIFY2(window.warnings().constFirst()->informativeText().endsWith(guess),
             qPrintable(window.warnings().constFirst()->informativeText()));
}

void NetworkTncTest::closeToATncThatNeverCloses_data()
{
    QTest::addColumn<bool>("frameSent");

    QTest::newRow("nothing sent") << false;
    QTest::newRow("a frame sent") << true;
}

// As a Dire Wolf that has its 3 clients: the system accepts the connection, and nobody reads or
// closes it. With nothing sent, Close Port closes at once; with a frame sent, it waits out the
// close's bound and says that the TNC program may not have read it.
void NetworkTncTest::closeToATncThatNeverCloses()
{
    QFETCH(bool, frameSent);
    LoopbackSocket full(LoopbackSocket::bound(5));
    QVERIFY(full.isValid());
    const QString name = QStringLiteral("127.0.0.1:%1").arg(full.port());
    TesterWindow window;
    window.open(name);
    QTRY_VERIFY(full.hasPending());
    // The connect's news reaches the window.
    QTest::qWait(100);
    if (frameSent)
        window.transmit(QStringLiteral("Q0QQ"));

    QTest::mouseClick(window.closeButton, Qt::LeftButton);
    if (!frameSent) {
        QVERIFY(window.isShownClosed());
        QTest::qWait(200);
        QVERIFY(window.warnings().isEmpty());
        return;
    }
    QVERIFY(window.isShownClosing());
    QTRY_COMPARE_WITH_TIMEOUT(window.warnings().size(), 1, 20000);
    QVERIFY(window.isShownClosed());
    QCOMPARE(TesterWindow::textOf(window.warnings().constFirst()),
             QStringLiteral("The port %1 was closed without an answer from the TNC program.").arg(name));
    QCOMPARE(window.warnings().constFirst()->informativeText(),
             QStringLiteral("The TNC program did not close its side of the connection, so it may not have read the "
                            "test frames: a TNC program that takes no more clients accepts the connection and reads "
                            "nothing (Dire Wolf takes 3 KISS clients at most)."));
}

QTEST_MAIN(NetworkTncTest)
#include "tst_networktnc.moc"
