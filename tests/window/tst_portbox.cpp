// SPDX-License-Identifier: GPL-3.0-or-later

#include "networkwords.h"
#include "portbox.h"
#include "showntext.h"
#include "testerwindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

// What each port's row tells of it, and names longer than the port box: its drop-down list widens
// to the widest entry, and its tooltip holds the whole name.
class PortBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void entryToolTip_data();
    void entryToolTip();
    void serverToolTip_data();
    void serverToolTip();
    void listFitsWidestEntry_data();
    void listFitsWidestEntry();
    void listFollowsNewEntries();
    void toolTipIsWholeName_data();
    void toolTipIsWholeName();
    void editKeepsFocusOrder_data();
    void editKeepsFocusOrder();
    void testerWindow();
};

namespace {

const QString byIdName = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K4XYZ-if00-port0");

// A box as narrow as the window's, in a window of its own.
struct NarrowBox
{
    explicit NarrowBox(const QStringList &entries)
    {
        QFont font;
        font.setPointSize(12);
        box.setFont(font);
        box.addItems(entries);
        box.setEditable(true);
        window.resize(300, 80);
        box.setGeometry(10, 10, 120, 30);
    }
    QWidget window;
    QComboBox box{&window};
};

// Whether the list, as it pops up, shows every entry whole.
bool listShowsEveryEntryWhole(QComboBox &box)
{
    box.showPopup();
    QAbstractItemView *view = box.view();
    if (!QTest::qWaitForWindowExposed(view->window()))
        return false;
    bool whole = true;
    for (int row = 0; row < box.count(); ++row)
        whole = whole && view->viewport()->width() >= view->sizeHintForIndex(box.model()->index(row, 0)).width();
    box.hidePopup();
    return whole;
}

QStringList comNames(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(QStringLiteral("COM%1").arg(i));
    return names;
}

} // namespace

void PortBoxTest::entryToolTip_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("serialNumber");
    QTest::addColumn<QString>("stableLink");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("all known") << "FT232R USB UART"
                               << "FTDI"
                               << "A50285BI"
                               << "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
                               << "FT232R USB UART\nManufacturer: FTDI\nSerial number: A50285BI\n"
                                  "Stable name: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    QTest::newRow("no serial number, no link")
            << "USB Serial"
            << "QinHeng Electronics" << QString() << QString() << "USB Serial\nManufacturer: QinHeng Electronics";
    QTest::newRow("only a link") << QString() << QString() << QString() << "/dev/serial/by-id/usb-x"
                                 << "Stable name: /dev/serial/by-id/usb-x";
    QTest::newRow("a built-in port says nothing") << QString() << QString() << QString() << QString() << QString();
}

void PortBoxTest::entryToolTip()
{
    QFETCH(QString, description);
    QFETCH(QString, manufacturer);
    QFETCH(QString, serialNumber);
    QFETCH(QString, stableLink);
    QFETCH(QString, toolTip);

    PortList::FoundPort port;
    port.name = QStringLiteral("/dev/ttyUSB0");
    port.description = description;
    port.manufacturer = manufacturer;
    port.serialNumber = serialNumber;
    port.stableLink = stableLink;
    QCOMPARE(PortBox::toolTip(port), toolTip);
    QCOMPARE(PortBox::toolTip(PortList::Entry(port)), toolTip);
}

void PortBoxTest::serverToolTip_data()
{
    QTest::addColumn<int>("holder");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<int>("guessedAgwPort"); // 0: none

    QTest::newRow("the TNC program found") << int(KissServers::Holder::Program) << "Dire Wolf"
                                           << "direwolf"
                                           << "A KISS TNC over TCP on this machine: Dire Wolf (direwolf) listens at "
                                              "this port."
                                           << 0;
    QTest::newRow("another program at its usual port")
            << int(KissServers::Holder::OtherProgram) << "Dire Wolf"
            << "nc"
            << "nc listens at this port, where Dire Wolf usually listens: it may be no KISS TNC." << 0;
    QTest::newRow("the holder not told") << int(KissServers::Holder::Unknown) << "Fldigi" << QString()
                                         << "A KISS TNC over TCP on this machine: Fldigi usually listens at this "
                                            "port."
                                         << 0;
    // Any local user may name a process so, and have it listen at a usual port.
    QTest::newRow("a process named as markup")
            << int(KissServers::Holder::OtherProgram) << "Dire Wolf"
            << "<qt><h1>BIG"
            << "<qt><h1>BIG listens at this port, where Dire Wolf usually listens: it may be no KISS TNC." << 0;
    // Debian's Dire Wolf, run as a user of its own, is not refused at its AGW port.
    QTest::newRow("another user's TNC program, its AGW port guessed")
            << int(KissServers::Holder::Program) << "Dire Wolf"
            << "direwolf"
            << "A KISS TNC over TCP on this machine: Dire Wolf (direwolf) listens at this port.\nDire Wolf runs as "
               "another user, whose configuration cannot be read here: its AGW port, which takes no KISS, is likely "
               "localhost:8000."
            << 8000;
}

void PortBoxTest::serverToolTip()
{
    QFETCH(int, holder);
    QFETCH(QString, program);
    QFETCH(QString, executable);
    QFETCH(QString, toolTip);
    QFETCH(int, guessedAgwPort);

    KissServers::Server server{8001, program, executable, KissServers::Holder(holder)};
    server.guessedAgwPort = quint16(guessedAgwPort);
    QCOMPARE(PortBox::toolTip(server), toolTip);
    QCOMPARE(PortBox::toolTip(PortList::Entry(server)), toolTip);
    // The row's tooltip reads the same, whatever the name.
    QComboBox box;
    PortBox::showEntries(box, {PortList::Entry(server)});
    QCOMPARE(shownText(box.itemData(0, Qt::ToolTipRole).toString()), toolTip);
}

void PortBoxTest::listFitsWidestEntry_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("fitted");

    QTest::newRow("short names") << comNames(8) << true;
    QTest::newRow("a by-id name") << (comNames(8) << byIdName << QStringLiteral("/dev/ttyUSB7")) << true;
    // More entries than the popup shows: its scroll bar takes a part of the width.
    QTest::newRow("a by-id name in a long list") << (comNames(20) << byIdName) << true;
    // Shows the check sees the fault: Qt alone keeps the list as narrow as the box.
    QTest::newRow("control: not fitted") << (comNames(8) << byIdName) << false;
}

void PortBoxTest::listFitsWidestEntry()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, fitted);

    NarrowBox narrow(entries);
    if (fitted)
        PortBox::fitListToEntries(narrow.box);
    narrow.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&narrow.window));

    const bool longer = narrow.box.fontMetrics().horizontalAdvance(entries.constLast()) > narrow.box.width();
    QCOMPARE(listShowsEveryEntryWhole(narrow.box), fitted || !longer);
    // The list is never narrower than the box.
    narrow.box.showPopup();
    QVERIFY(QTest::qWaitForWindowExposed(narrow.box.view()->window()));
    QVERIFY(narrow.box.view()->window()->width() >= narrow.box.width());
}

void PortBoxTest::listFollowsNewEntries()
{
    NarrowBox narrow(comNames(8));
    PortBox::fitListToEntries(narrow.box);
    narrow.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&narrow.window));
    const int shortWidth = narrow.box.view()->minimumWidth();

    narrow.box.addItem(byIdName);
    PortBox::fitListToEntries(narrow.box);
    QVERIFY(listShowsEveryEntryWhole(narrow.box));

    // The adapter pulled out: the list narrows again.
    narrow.box.removeItem(narrow.box.count() - 1);
    PortBox::fitListToEntries(narrow.box);
    QCOMPARE(narrow.box.view()->minimumWidth(), shortWidth);
}

void PortBoxTest::toolTipIsWholeName_data()
{
    QTest::addColumn<int>("pickedRow"); // -1: none picked
    QTest::addColumn<QString>("typed"); // typed after picking; empty: nothing typed
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("toolTip");

    const QString note = QStringLiteral("A note.");
    QTest::newRow("first entry") << -1 << QString() << QString() << QStringLiteral("COM1");
    QTest::newRow("long entry picked") << 1 << QString() << QString() << byIdName;
    QTest::newRow("typed") << -1 << QStringLiteral("/dev/ttyUSB7") << QString() << QStringLiteral("/dev/ttyUSB7");
    QTest::newRow("typed over a picked entry")
            << 1 << QStringLiteral("ttyACM0") << QString() << QStringLiteral("ttyACM0");
    QTest::newRow("first entry, with a note") << -1 << QString() << note << QStringLiteral("COM1\n\nA note.");
    QTest::newRow("typed, with a note") << -1 << QStringLiteral("localhost:8001") << note
                                        << QStringLiteral("localhost:8001\n\nA note.");
    QTest::newRow("typed markup, with a note")
            << -1 << QStringLiteral("<qt><b>radio:8001") << note << QStringLiteral("<qt><b>radio:8001\n\nA note.");
    // The box emptied: the note alone, without the empty line above it.
    QTest::newRow("cleared, with a note") << -1 << QStringLiteral("\b") << note << note;
}

void PortBoxTest::toolTipIsWholeName()
{
    QFETCH(int, pickedRow);
    QFETCH(QString, typed);
    QFETCH(QString, note);
    QFETCH(QString, toolTip);

    NarrowBox narrow({QStringLiteral("COM1"), byIdName});
    PortBox::showNameAsToolTip(narrow.box, note);
    narrow.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&narrow.window));
    if (pickedRow >= 0)
        narrow.box.setCurrentIndex(pickedRow);
    if (!typed.isEmpty()) {
        narrow.box.lineEdit()->selectAll();
        QTest::keyClicks(narrow.box.lineEdit(), typed);
    }
    QCOMPARE(shownText(narrow.box.toolTip()), toolTip);
}

void PortBoxTest::editKeepsFocusOrder_data()
{
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("order");

    const QStringList order{QStringLiteral("first"), QStringLiteral("box"), QStringLiteral("second"),
                            QStringLiteral("third")};
    QStringList reversed = order;
    std::reverse(reversed.begin() + 1, reversed.end());
    QTest::newRow("Tab") << true << false << order;
    QTest::newRow("Shift+Tab") << true << true << reversed;
    // Shows the fault: backwards, the box comes right after the first control, and from there
    // Shift+Tab goes back to it, never reaching the controls after the box. Qt 6.8 keeps the edit
    // in its place itself (measured on 6.4.2, 5.15 and 6.8.2).
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    QTest::newRow("control: Shift+Tab, edit left last") << false << true
                                                        << QStringList{QStringLiteral("first"), QStringLiteral("box"),
                                                                       QStringLiteral("first"), QStringLiteral("box")};
#endif
}

// A box made editable after the controls around it, as the window's form and constructor do.
void PortBoxTest::editKeepsFocusOrder()
{
    QFETCH(bool, kept);
    QFETCH(bool, backwards);
    QFETCH(QStringList, order);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    for (const QString &name :
         {QStringLiteral("first"), QStringLiteral("box"), QStringLiteral("second"), QStringLiteral("third")}) {
        QWidget *control = name == QLatin1String("box") ? static_cast<QWidget *>(new QComboBox) : new QPushButton(name);
        control->setObjectName(name);
        control->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(control);
    }
    auto *box = window.findChild<QComboBox *>(QStringLiteral("box"));
    box->setEditable(true);
    if (kept)
        PortBox::keepEditInFocusOrder(*box);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The window's own focus: other tests' windows may be active on the same display.
    window.findChild<QWidget *>(QStringLiteral("first"))->setFocus();
    QStringList visited{QStringLiteral("first")};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(window.focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget *focused = window.focusWidget();
        visited.append(focused == box->lineEdit() ? QStringLiteral("box") : focused->objectName());
    }
    QCOMPARE(visited, order);
}

void PortBoxTest::testerWindow()
{
    TesterWindow tester;
    QTest::keyClick(tester.portBox->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(tester.portBox->lineEdit(), byIdName);
    // Below the name, which names go to a serial port and which to the network.
    QCOMPARE(shownText(tester.portBox->toolTip()), byIdName + QStringLiteral("\n\n") + NetworkWords::portNameRule());

    // Whatever ports this machine has, its list shows each of them whole.
    QTRY_VERIFY(tester.portBox->count() >= 8);
    QVERIFY(listShowsEveryEntryWhole(*tester.portBox));
}

QTEST_MAIN(PortBoxTest)
#include "tst_portbox.moc"
