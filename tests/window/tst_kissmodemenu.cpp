// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissframe.h"
#include "kissmode.h"
#include "pseudoterminal.h"
#include "receiver.h"
#include "reportbox.h"
#include "reportprobe.h"
#include "reportwords.h"
#include "testerwindow.h"
#include "tncserver.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTextBlock>

// The report box's ways into and out of KISS mode, chosen in the real window against a
// pseudo-terminal TNC in its command mode: what reaches the TNC, what the box says, and when the
// ways cannot be chosen.
class KissModeMenuTest : public QObject
{
    Q_OBJECT

private slots:
    // QTestLib calls a slot whose name ends in _data first and then runs the slot it is named
    // after once per row. Each run builds its own device or server and its own window, so no test
    // depends on what another left behind.
    void chosenCommandsReachTheTnc_data();
    void chosenCommandsReachTheTnc();
    void shortAnswerToOwnCommandIsShown();
    void notOfferedOnAFrame();
    void ownNoteLooksApart();
    void greyedWhileClosed();
    void greyedForANetworkTnc();
};

namespace {

using namespace ReportProbe;

// Its echo and its prompt, as a TNC2 clone answers a command it does not know.
const QByteArray commandModeText("cmd:KISS\r\n?EH\r\ncmd:");
// Upper limit only: the waits that use it end as soon as their condition holds.
constexpr int ReportTimeoutMs = 5000;

// The colour the line's text starts in.
QColor colourOfLine(const QPlainTextEdit *box, int line)
{
    // Only the first fragment is read, so text typed at the end of the line in another colour does
    // not change the result. The line must hold text, or there is no fragment to read. Text with
    // no foreground of its own gives the default brush's black, not the palette's text colour.
    return box->document()->findBlockByNumber(line).begin().fragment().charFormat().foreground().color();
}

// Null both when no action has that title and when the action opens no menu, so a test can use a
// null result to show that the submenu is not offered.
QMenu *submenu(const QMenu *menu, const QString &title)
{
    QAction *action = copyDetailsIn(menu, title);
    return action ? action->menu() : nullptr;
}

// A window open on the device, with the TNC's text reported as its first line.
bool showCommandModeText(TesterWindow &window, PseudoTerminal &device)
{
    window.open(device.devicePath());
    if (!window.isShownOpen() || !device.send(commandModeText))
        return false;
    return QTest::qWaitFor([&window] { return window.receivedLines().size() == 1; }, ReportTimeoutMs);
}

} // namespace

void KissModeMenuTest::chosenCommandsReachTheTnc_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("said");

    // Byte 0x03 and a carriage return go ahead of the commands, and each command ends in its own
    // carriage return: 2 + 8 + 8 = 18 bytes for this row.
    QTest::newRow("KISS ON family")
            << ReportWords::family(KissMode::Family::KissOn) << int(Qt::Key_Menu)
            << QByteArray("\x03\rKISS ON\rRESTART\r")
            << QStringLiteral("[Tester] Sent to the TNC: KISS ON, RESTART. It may take a few seconds to restart.");
    QTest::newRow("Kantronics, from Shift+F10")
            << ReportWords::family(KissMode::Family::Kantronics) << int(Qt::Key_F10)
            << QByteArray("\x03\rINTFACE KISS\rRESET\r")
            << QStringLiteral("[Tester] Sent to the TNC: INTFACE KISS, RESET. It may take a few seconds to restart.");
    QTest::newRow("out of KISS mode") << ReportWords::outOfKissMode() << int(Qt::Key_Menu)
                                      << QByteArray::fromHex("c0ffc0")
                                      << QStringLiteral("[Tester] Sent to the TNC: the KISS Return frame C0 FF C0, "
                                                        "which takes it out of KISS mode.");
}

void KissModeMenuTest::chosenCommandsReachTheTnc()
{
    QFETCH(QString, item);
    QFETCH(int, key);
    QFETCH(QByteArray, written);
    QFETCH(QString, said);

    // Declared before the window, so it is destroyed after it and the window never outlives its
    // device.
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    QVERIFY(showCommandModeText(window, device));
    // Nothing goes to the TNC until the user chooses it.
    QCOMPARE(device.receiveFor(200), QByteArray());

    window.recvEdit->setFocus();
    // A menu opened from the keyboard has no mouse position to tell the line, so the cursor is put
    // on the TNC's line first.
    window.recvEdit->setTextCursor(QTextCursor(window.recvEdit->document()->firstBlock()));
    QTest::keyClick(window.recvEdit, Qt::Key(key), key == Qt::Key_F10 ? Qt::ShiftModifier : Qt::NoModifier);
    QMenu *menu = openMenu();
    QVERIFY(menu);
    QMenu *into = submenu(menu, ReportWords::intoKissMode());
    QVERIFY(into);
    // The two families are found in the submenu; the way out of KISS mode is in the menu itself,
    // so that row takes the second lookup.
    QAction *chosen = copyDetailsIn(into, item);
    if (!chosen)
        chosen = copyDetailsIn(menu, item);
    QVERIFY(chosen && chosen->isEnabled());
    QVERIFY(!chosen->toolTip().isEmpty());
    chosen->trigger();
    menu->close();

    QCOMPARE(device.receive(written.size()), written);
    // The exact count was read above, so anything still arriving within 200 ms would be bytes sent
    // beyond the expected ones.
    QCOMPARE(device.receiveFor(200), QByteArray());
    QCOMPARE(window.receivedLines().size(), 2);
    QCOMPARE(window.receivedLines().last(), said);
    // The box's own line has no details, only the box's note; the TNC's line keeps its own.
    QCOMPARE(toolTipOfLine(window.recvEdit, 1), ReportWords::boxNote(ReportBox::KeptLines));
    QVERIFY(!toolTipOfLine(window.recvEdit, 0).isEmpty());
}

void KissModeMenuTest::shortAnswerToOwnCommandIsShown()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    QVERIFY(showCommandModeText(window, device));
    QMenu *menu = menuOfLine(window.recvEdit, 0);
    QVERIFY(menu);
    copyDetailsIn(menu, ReportWords::outOfKissMode())->trigger();
    menu->close();
    // Reading the command first makes sure that the answer below comes after it, as a real TNC's
    // would.
    QCOMPARE(device.receive(3), KissMode::returnFrame());

    // Dire Wolf's answer, under the 16 bytes that another burst waits for.
    QVERIFY(device.send("\r\ncmd:"));
    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines().size(), 3, ReportTimeoutMs);
    QCOMPARE(window.receivedLines().last(),
             QStringLiteral("Text from the TNC, which may not be in KISS mode: \"..cmd:\""));
    // Only the answer to the tester's own command: a later short burst still waits.
    QVERIFY(device.send("\r\ncmd:"));
    // Waits two settle times, so a burst that was going to be reported after settling would have
    // made a fourth line by now.
    QTest::qWait(2 * int(Receiver::SettleTime.count()));
    QCOMPARE(window.receivedLines().size(), 3);
}

void KissModeMenuTest::notOfferedOnAFrame()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.open(device.devicePath());
    QVERIFY(device.send(Kiss::testFrame(QStringLiteral("Q0QQ"))));
    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines().size(), 1, ReportTimeoutMs);

    QMenu *menu = menuOfLine(window.recvEdit, 0);
    QVERIFY(menu);
    QVERIFY(!submenu(menu, ReportWords::intoKissMode()));
    // The way out is there on any line.
    QAction *out = copyDetailsIn(menu, ReportWords::outOfKissMode());
    QVERIFY(out && out->isEnabled());
    menu->close();
}

// The tester's own line is coloured apart from the TNC's lines around it, and what is typed next to
// it is not.
void KissModeMenuTest::ownNoteLooksApart()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    QVERIFY(showCommandModeText(window, device));
    QMenu *menu = menuOfLine(window.recvEdit, 0);
    QVERIFY(menu);
    copyDetailsIn(menu, ReportWords::outOfKissMode())->trigger();
    menu->close();
    QCOMPARE(device.receive(3), QByteArray::fromHex("c0ffc0"));
    // A TNC line after the note shows that the note's colour does not run on into the next report.
    QVERIFY(device.send(Kiss::testFrame(QStringLiteral("Q0QQ"))));
    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines().size(), 3, ReportTimeoutMs);

    // Taken from the box's own palette, so the check holds under any colour scheme.
    const QColor own = window.recvEdit->palette().color(QPalette::Link);
    QVERIFY(window.receivedLines().at(1).startsWith(QStringLiteral("[Tester] ")));
    QCOMPARE(colourOfLine(window.recvEdit, 1), own);
    QVERIFY(colourOfLine(window.recvEdit, 0) != own);
    QVERIFY(colourOfLine(window.recvEdit, 2) != own);

    QTextCursor end(window.recvEdit->document()->findBlockByNumber(1));
    // Text typed at the end of a line normally takes the format of the character before it, here
    // the note's colour, so this is where the colour would spread.
    end.movePosition(QTextCursor::EndOfBlock);
    window.recvEdit->setFocus();
    window.recvEdit->setTextCursor(end);
    QTest::keyClicks(window.recvEdit, QStringLiteral(" typed"));
    const QTextBlock noted = window.recvEdit->document()->findBlockByNumber(1);
    QCOMPARE(noted.text(), window.receivedLines().at(1));
    QVERIFY(noted.text().endsWith(QStringLiteral(" typed")));
    QTextCursor typed(noted);
    typed.movePosition(QTextCursor::EndOfBlock);
    // A cursor's character format is that of the character before it, here the last one typed.
    QVERIFY(typed.charFormat().foreground().color() != own);
}

void KissModeMenuTest::greyedWhileClosed()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    QVERIFY(showCommandModeText(window, device));
    window.closeButton->click();
    QTRY_VERIFY(window.isShownClosed());

    QMenu *menu = menuOfLine(window.recvEdit, 0);
    QVERIFY(menu);
    QMenu *into = submenu(menu, ReportWords::intoKissMode());
    QVERIFY(into);
    QVERIFY(!into->menuAction()->isEnabled());
    for (QAction *item : into->actions())
        QVERIFY(!item->isEnabled());
    QAction *out = copyDetailsIn(menu, ReportWords::outOfKissMode());
    QVERIFY(out && !out->isEnabled());
    QAction *findRate = copyDetailsIn(menu, ReportWords::findLineRate());
    QVERIFY(findRate && !findRate->isEnabled());
    // Triggering a disabled action does nothing. Had either one run and reported something, the
    // count below would be over 1.
    findRate->trigger();
    out->trigger();
    menu->close();
    QCOMPARE(window.receivedLines().size(), 1);
}

void KissModeMenuTest::greyedForANetworkTnc()
{
    TncServer server;
    QVERIFY(server.isListening());
    TesterWindow window;
    window.open(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    QVERIFY(server.waitForClient());
    QVERIFY(window.isShownOpen());

    QMenu *menu = menuOfLine(window.recvEdit, 0);
    QVERIFY(menu);
    QAction *out = copyDetailsIn(menu, ReportWords::outOfKissMode());
    QVERIFY(out && !out->isEnabled());
    QAction *findRate = copyDetailsIn(menu, ReportWords::findLineRate());
    QVERIFY(findRate && !findRate->isEnabled());
    menu->close();
}

// The window's widgets need a QApplication, which QTEST_MAIN creates when Qt Widgets is in use;
// the guiless variant would not.
QTEST_MAIN(KissModeMenuTest)
#include "tst_kissmodemenu.moc"
