// SPDX-License-Identifier: GPL-3.0-or-later

#include "faketnc.h"
#include "kissframe.h"
#include "kissmode.h"
#include "pseudoterminal.h"
#include "ratesearch.h"
#include "reportprobe.h"
#include "reportwords.h"
#include "testerwindow.h"

#include <QAction>
#include <QMenu>
#include <QTest>

// "Find the TNC's Line Rate" in the real window, against a fake TNC on a pseudo-terminal that
// answers only at its own rate: offered from a line of bytes with no frame, the rate found set in
// the box with a line quoting the answer, and every way of stopping it putting the user's rate back.
class LineRateTest : public QObject
{
    Q_OBJECT

private slots:
    void foundFromAWrongRateLine();
    void stopsAtOnce_data();
    void stopsAtOnce();
};

namespace {

using namespace ReportProbe;
using namespace std::chrono_literals;

constexpr int SearchTimeoutMs = 20000;
// The first listen hears a few bytes the search keeps.
const QByteArray noFrame = QByteArray::fromHex("f880fe0086e0f880fe0086e0f880fe0086e0");

// The window's search, with listen times short enough for a test.
void shortenSearch(TesterWindow &window)
{
    RateSearch *search = window.dialog.findChild<RateSearch *>();
    QVERIFY(search);
    search->setListenTimes({400ms, 300ms, 600ms});
}

// Picks the item in the menu of the line; returns whether it could be picked.
bool pickFindRate(TesterWindow &window, int line)
{
    QMenu *menu = menuOfLine(window.recvEdit, line);
    if (!menu)
        return false;
    QAction *item = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == ReportWords::findLineRate() || action->text().startsWith(QStringLiteral("Stop Finding")))
            item = action;
    }
    const bool enabled = item && item->isEnabled();
    if (enabled)
        item->trigger();
    menu->close();
    return enabled;
}

} // namespace

void LineRateTest::foundFromAWrongRateLine()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    shortenSearch(window);
    window.open(device.devicePath());
    QVERIFY(device.send(noFrame));
    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines().size(), 1, SearchTimeoutMs);
    FakeTnc tnc(device, FakeTnc::Kind::CommandMode, 57600);

    QMenu *menu = menuOfLine(window.recvEdit, 0);
    QVERIFY(menu);
    // Offered first on the line that says the rate may be wrong.
    QVERIFY(menu->defaultAction());
    QCOMPARE(menu->defaultAction()->text(), ReportWords::findLineRate());
    QVERIFY(menu->defaultAction()->isEnabled());
    menu->defaultAction()->trigger();
    menu->close();
    QCOMPARE(window.receivedLines().size(), 2);
    QCOMPARE(window.receivedLines().last(), ReportWords::ownNote(ReportWords::lineRateSearchStarted(1200)));

    // The menu says which rate it tries.
    QTRY_COMPARE_WITH_TIMEOUT(tnc.lineRate(), 19200, SearchTimeoutMs);
    menu = menuOfLine(window.recvEdit, 0);
    QVERIFY(menu);
    QVERIFY(copyDetailsIn(menu, ReportWords::stopFindingLineRate(19200)));
    menu->close();

    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines().size(), 3, SearchTimeoutMs);
    QCOMPARE(window.receivedLines().last(), QStringLiteral("[Tester] The TNC answers at 57600 baud: cmd:"));
    QCOMPARE(window.baudRateBox->currentText(), QStringLiteral("57600"));
    QCOMPARE(tnc.lineRate(), 57600);
    // The garbage of the other rates made no line of its own, and the prompt's line offers the
    // way into KISS mode.
    menu = menuOfLine(window.recvEdit, 2);
    QVERIFY(menu);
    QAction *into = copyDetailsIn(menu, ReportWords::intoKissMode());
    QVERIFY(into && into->isEnabled());
    QVERIFY(copyDetailsIn(menu, ReportWords::findLineRate()));
    menu->close();
}

void LineRateTest::stopsAtOnce_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Close Port") << QStringLiteral("close");
    QTest::newRow("Quit") << QStringLiteral("quit");
    QTest::newRow("second pick") << QStringLiteral("pick");
    QTest::newRow("device gone") << QStringLiteral("gone");
    QTest::newRow("the user's own rate") << QStringLiteral("rate");
    QTest::newRow("Transmit") << QStringLiteral("transmit");
}

void LineRateTest::stopsAtOnce()
{
    QFETCH(QString, way);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    shortenSearch(window);
    window.baudRateBox->setCurrentIndex(window.baudRateBox->findText(QStringLiteral("2400")));
    window.open(device.devicePath());
    FakeTnc tnc(device, FakeTnc::Kind::Silent);
    QVERIFY(pickFindRate(window, 0));
    QTRY_COMPARE_WITH_TIMEOUT(tnc.lineRate(), 9600, SearchTimeoutMs);

    if (way == QLatin1String("close")) {
        window.closeButton->click();
    } else if (way == QLatin1String("quit")) {
        window.dialog.findChild<QPushButton *>(QStringLiteral("QuitButton"))->click();
    } else if (way == QLatin1String("pick")) {
        QVERIFY(pickFindRate(window, 0));
    } else if (way == QLatin1String("gone")) {
        device.closeMaster();
        QTRY_VERIFY_WITH_TIMEOUT(window.isShownClosed(), SearchTimeoutMs);
    } else if (way == QLatin1String("rate")) {
        window.baudRateBox->setCurrentIndex(window.baudRateBox->findText(QStringLiteral("4800")));
    } else {
        window.transmit(QStringLiteral("Q0QQ"));
    }
    QCOMPARE(window.receivedLines().last(), ReportWords::ownNote(ReportWords::lineRateSearchStopped(2400)));
    const QString rate = way == QLatin1String("rate") ? QStringLiteral("4800") : QStringLiteral("2400");
    QCOMPARE(window.baudRateBox->currentText(), rate);
    if (way == QLatin1String("gone"))
        return;
    if (way == QLatin1String("close") || way == QLatin1String("quit"))
        QTRY_VERIFY(window.isShownClosed());
    else
        QCOMPARE(tnc.lineRate(), rate.toInt());
    // Nothing more is tried.
    const int lines = window.receivedLines().size();
    QTest::qWait(1000);
    QCOMPARE(window.receivedLines().size(), lines);
    const QByteArray frame = way == QLatin1String("transmit") ? Kiss::testFrame(QStringLiteral("Q0QQ")) : QByteArray();
    QCOMPARE(tnc.heard(), KissMode::emptyingOfLine().repeated(2) + frame);
}

QTEST_MAIN(LineRateTest)
#include "tst_linerate.moc"
