// SPDX-License-Identifier: GPL-3.0-or-later

#include "ax25bytes.h"
#include "pseudoterminal.h"
#include "reportbox.h"
#include "reportprobe.h"
#include "reportwords.h"
#include "testerwindow.h"
#include "tncserver.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>
#include <QTest>

// The report box's ways to transmit the test frame through digipeaters, chosen in the real
// window: the bytes that reach a serial and a network TNC, the path asked for and kept, and what
// is refused.
class TransmitViaTest : public QObject
{
    Q_OBJECT

private slots:
    void viaWideReachesTheTnc_data();
    void viaWideReachesTheTnc();
    void typedPathReachesTheTncAndIsKept();
    void keptPathIsOfferedAndTheTypedOneKept();
    void badEntryIsNamedAndNothingSent_data();
    void badEntryIsNamedAndNothingSent();
    void greyedWhileClosed();
};

namespace {

using namespace Ax25Bytes;

QByteArray testFrameVia(const char *callsign, const QByteArrayList &digipeaters)
{
    return kissFrame(
            uiFrame(addressField(QByteArrayList{address("TEST"), address(callsign)} + digipeaters), "This is a test."));
}

// The menu, opened from the keyboard on the box's first line, and its item of that text.
QAction *menuItem(TesterWindow &window, const QString &text)
{
    QMenu *menu = ReportProbe::menuOfLine(window.recvEdit, 0);
    return menu ? ReportProbe::copyDetailsIn(menu, text) : nullptr;
}

// Chooses the item, as a click does, and closes its menu unless the choice has.
void choose(QAction *item)
{
    const QPointer<QMenu> menu = qobject_cast<QMenu *>(item->parent());
    item->trigger();
    if (menu)
        menu->close();
}

// Chooses "Transmit via…" and answers its question with the text typed, as a user types it; the
// question, until it was answered, offered what it shows before the typing.
bool transmitViaTyped(TesterWindow &window, const QString &typed, QString *offered = nullptr)
{
    QAction *item = menuItem(window, ReportWords::transmitVia());
    if (!item || !item->isEnabled())
        return false;
    choose(item);
    QInputDialog *ask = nullptr;
    if (!QTest::qWaitFor([&] {
            ask = window.dialog.findChild<QInputDialog *>();
            return ask && ask->isVisible();
        }))
        return false;
    auto *edit = ask->findChild<QLineEdit *>();
    if (offered)
        *offered = edit->text();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    return QTest::qWaitFor([&window] { return !window.dialog.findChild<QInputDialog *>(); });
}

} // namespace

void TransmitViaTest::viaWideReachesTheTnc_data()
{
    QTest::addColumn<bool>("overTcp");

    QTest::newRow("serial") << false;
    QTest::newRow("network") << true;
}

void TransmitViaTest::viaWideReachesTheTnc()
{
    QFETCH(bool, overTcp);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    TncServer server;
    QVERIFY(server.isListening());
    TesterWindow window;
    window.callsign->setText(QStringLiteral("W2TST"));
    window.open(overTcp ? server.name() : device.devicePath());
    QVERIFY(!overTcp || server.waitForClient());
    QVERIFY(window.isShownOpen());

    QAction *item = menuItem(window, ReportWords::transmitViaWide());
    QVERIFY(item && item->isEnabled());
    QVERIFY(!item->toolTip().isEmpty());
    choose(item);

    const QByteArray expected = testFrameVia("W2TST", {address("WIDE1", 1)});
    // Each waits a while for more than the one frame.
    QByteArray received;
    if (overTcp) {
        received = server.receive(expected.size() + 1, 300);
    } else {
        received = device.receive(expected.size());
        received += device.receiveFor(300);
    }
    QCOMPARE(received.toHex(' '), expected.toHex(' '));
    QVERIFY(window.warnings().isEmpty());
    // Closed while the server still reads, rather than by the window's end, which waits for it.
    window.closeButton->click();
    QTRY_VERIFY(window.isShownClosed());
}

void TransmitViaTest::typedPathReachesTheTncAndIsKept()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.callsign->setText(QStringLiteral("W2TST"));
    window.open(device.devicePath());
    QVERIFY(window.isShownOpen());

    QString offered;
    QVERIFY(transmitViaTyped(window, QStringLiteral("n0stb-3, WIDE2-1"), &offered));
    QCOMPARE(offered, QString());
    const QByteArray expected = testFrameVia("W2TST", {address("N0STB", 3), address("WIDE2", 1)});
    QCOMPARE(device.receive(expected.size()).toHex(' '), expected.toHex(' '));

    // Offered again as typed: Return alone sends it once more.
    QVERIFY(transmitViaTyped(window, QString(), &offered));
    QCOMPARE(offered, QStringLiteral("n0stb-3, WIDE2-1"));
    QCOMPARE(window.dialog.findChild<ReportBox *>()->typedPath(), offered);
    QCOMPARE(device.receive(expected.size()).toHex(' '), expected.toHex(' '));
    QCOMPARE(device.receiveFor(300), QByteArray());
    QVERIFY(window.warnings().isEmpty());
}

// The path kept from an earlier run is offered at the first question, and the one typed then is
// what the window keeps for the next run.
void TransmitViaTest::keptPathIsOfferedAndTheTypedOneKept()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    QVERIFY(!window.dialog.kept().digipeaterPath);
    KeptSettings::Values kept;
    kept.digipeaterPath = QStringLiteral("N0STB");
    window.dialog.applyKept(kept);
    window.open(device.devicePath());
    QVERIFY(window.isShownOpen());

    QString offered;
    QVERIFY(transmitViaTyped(window, QStringLiteral("WIDE2-2"), &offered));
    QCOMPARE(offered, QStringLiteral("N0STB"));
    QCOMPARE(window.dialog.kept().digipeaterPath.value_or(QString()), QStringLiteral("WIDE2-2"));
}

void TransmitViaTest::badEntryIsNamedAndNothingSent_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("warning");

    QTest::newRow("nine entries")
            << QStringLiteral("A1 B2 C3 D4 E5 F6 G7 H8 I9")
            << QStringLiteral("The path names more than 8 digipeaters, \"I9\" the first one too many: the test frame "
                              "was not sent.");
    QTest::newRow("SSID 16") << QStringLiteral("WIDE1-1,N0STB-16")
                             << QStringLiteral("\"N0STB-16\" has no SSID from 0 to 15 after its dash: the test frame "
                                               "was not sent.");
    QTest::newRow("a call too long") << QStringLiteral("N0STBXY")
                                     << QStringLiteral("\"N0STBXY\" is longer than a call of 6 characters: the test "
                                                       "frame was not sent.");
    QTest::newRow("a long paste, named by its start")
            << QStringLiteral("N0STB ") + QString(40, QLatin1Char('X'))
            << QStringLiteral("\"%1\u2026\" is longer than a call of 6 characters: the test frame was not sent.")
                       .arg(QString(23, QLatin1Char('X')));
    // Shown as typed, not read as markup.
    QTest::newRow("bad characters") << QStringLiteral("<b>N0STB</b>")
                                    << QStringLiteral("\"<b>N0STB</b>\" holds a character that no call has: the test "
                                                      "frame was not sent.");
}

void TransmitViaTest::badEntryIsNamedAndNothingSent()
{
    QFETCH(QString, typed);
    QFETCH(QString, warning);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.open(device.devicePath());
    QVERIFY(window.isShownOpen());

    QVERIFY(transmitViaTyped(window, typed));
    QTRY_COMPARE(window.warnings().size(), 1);
    const QMessageBox *shown = window.warnings().first();
    QCOMPARE(TesterWindow::textOf(shown), warning);
    QCOMPARE(shown->textFormat(), Qt::PlainText);
    QCOMPARE(shown->informativeText(), ReportWords::pathRule());
    QCOMPARE(device.receiveFor(300), QByteArray());
    // Kept, to be mended.
    QCOMPARE(window.dialog.findChild<ReportBox *>()->typedPath(), typed);
}

void TransmitViaTest::greyedWhileClosed()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    for (const QString &text : {ReportWords::transmitViaWide(), ReportWords::transmitVia()}) {
        QAction *item = menuItem(window, text);
        QVERIFY(item && !item->isEnabled());
        qobject_cast<QMenu *>(item->parent())->close();
    }

    window.open(device.devicePath());
    QVERIFY(window.isShownOpen());
    window.closeButton->click();
    QTRY_VERIFY(window.isShownClosed());
    QAction *item = menuItem(window, ReportWords::transmitViaWide());
    QVERIFY(item && !item->isEnabled());
    choose(item);
    QTest::mouseClick(window.openButton, Qt::LeftButton);
    QVERIFY(window.isShownOpen());
    QCOMPARE(device.receiveFor(300), QByteArray());
}

QTEST_MAIN(TransmitViaTest)
#include "tst_transmitvia.moc"
