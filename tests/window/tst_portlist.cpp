// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissservers.h"
#include "portbox.h"
#include "portlist.h"
#include "pseudoterminal.h"
#include "testerwindow.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QSerialPortInfo>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>

// Checks the names a serial port box offers, first as plain functions, then in a real window. The
// table-driven tests feed made-up ports, servers and device files to PortList and compare names,
// order and descriptions. The window tests build a TesterWindow, which reads the machine's own
// ports and listening programs, so their expected rows are computed from a reading of the same
// machine, or they skip. The refresh tests plant a row for a device that does not exist, open the
// list as a user would, and look for the row to be gone with the user's text and open port
// untouched.
Q_DECLARE_METATYPE(QList<PortList::FoundPort>)
Q_DECLARE_METATYPE(QList<KissServers::Server>)

namespace QTest {

// QCOMPARE calls this to print a port when two differ. The tooltip is part of the text because two
// entries can share a name and differ in description, which the name alone would not show.
template<>
char *toString(const PortList::FoundPort &port)
{
    // qPrintable points into a temporary that dies at the end of this statement, so the text is
    // copied. QTest releases the copy with delete[], which matches qstrdup.
    return qstrdup(qPrintable(QStringLiteral("%1 [%2]").arg(port.name, PortBox::toolTip(port))));
}

} // namespace QTest

// The names the port box offers: the eight it always had, then the machine's own serial ports,
// read again each time the user opens the list.
class PortListTest : public QObject
{
    Q_OBJECT

private slots:
    void merged_data();
    void merged();
    void offered_data();
    void offered();
    void linksByDevice();
    void bluetoothPorts_data();
    void bluetoothPorts();

    void windowLists_data();
    void windowLists();
    void returnAddsNothing();
    void openingTheListReadsItAgain_data();
    void openingTheListReadsItAgain();
    void refreshKeepsTextAndPort_data();
    void refreshKeepsTextAndPort();
};

namespace {

PortList::FoundPort found(const QString &name, const QString &description = QString())
{
    // Sets the name and description and leaves the rest of the port at its defaults, so expected
    // and found entries built here compare equal when those two do.
    PortList::FoundPort port;
    port.name = name;
    port.description = description;
    return port;
}

QList<PortList::FoundPort> defaultEntries()
{
    // Built anew at each call, so a data row can alter its copy, as realCom3 does, without
    // touching the others.
    QList<PortList::FoundPort> entries;
    for (const QString &name : PortList::defaultNames())
        entries.append(found(name));
    return entries;
}

// The names of the serial ports this machine has, as a user would type them.
QStringList machinePorts()
{
    // Keeps the order of availablePorts() and drops nothing, because windowLists() pairs these
    // names with a second reading by index.
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
#if defined(Q_OS_WIN)
        names.append(info.portName());
#else
        // Here portName() would give only "ttyS0", while the box offers the full path
        // "/dev/ttyS0".
        names.append(info.systemLocation());
#endif
    return names;
}

// Each row's name and tooltip.
QStringList rowsOf(const QComboBox *box)
{
    // Name and tooltip are joined so that one list comparison catches a change in either. A row
    // without a tooltip ends in the separating space.
    QStringList rows;
    for (int row = 0; row < box->count(); ++row)
        rows.append(box->itemText(row) + QLatin1Char(' ') + box->itemData(row, Qt::ToolTipRole).toString());
    return rows;
}

QStringList namesOf(const QComboBox *box)
{
    QStringList names;
    for (int row = 0; row < box->count(); ++row)
        names.append(box->itemText(row));
    return names;
}

// The rows without the TNC programs listening here: those belong to the whole machine, where
// any other program may start or stop listening between two readings.
QStringList withoutServers(const QStringList &rows)
{
    // Looks only at the start of a row, so it works on bare names from namesOf() and on the name
    // and tooltip pairs from rowsOf() alike.
    QStringList kept;
    for (const QString &row : rows) {
        if (!row.startsWith(QLatin1String("localhost:")))
            kept.append(row);
    }
    return kept;
}

// Opens the box's list the way a user does, and closes it again.
bool openListAsUser(QComboBox *box, const QString &how)
{
    if (how == QLatin1String("mouse")) {
        // In an editable box a click on the text only places the cursor. The arrow's place depends
        // on the style and on whether the box is editable, so the style is asked for it.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, arrow.center());
    } else {
        // As the keyboard gives them: to the window, which hands them to the focused box.
        box->setFocus();
        QWindow *window = box->window()->windowHandle();
        if (how == QLatin1String("F4"))
            QTest::keyClick(window, Qt::Key_F4);
        else
            QTest::keyClick(window, Qt::Key_Down, Qt::AltModifier);
    }
    // The popup may take some turns of the event loop to appear, so this waits for it, and gives
    // false if it never comes. The result is kept in a variable because the list is closed before
    // returning, also after a failure.
    const bool opened = QTest::qWaitFor([box] { return box->view()->isVisible(); });
    box->hidePopup();
    return opened;
}

} // namespace

void PortListTest::merged_data()
{
    // Each row runs merged() once, with what the search found and the complete list expected from
    // it.
    QTest::addColumn<QList<PortList::FoundPort>>("foundPorts");
    QTest::addColumn<QList<PortList::FoundPort>>("entries");

    QTest::newRow("nothing found") << QList<PortList::FoundPort>() << defaultEntries();

    QTest::newRow("found after the eight, in the order found")
            << QList<PortList::FoundPort>{found(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("FT232R")),
                                          found(QStringLiteral("/dev/ttyACM0")), found(QStringLiteral("/dev/ttyS0"))}
            << defaultEntries()
                    + QList<PortList::FoundPort>{found(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("FT232R")),
                                                 found(QStringLiteral("/dev/ttyACM0")),
                                                 found(QStringLiteral("/dev/ttyS0"))};

    // On Windows the eight may be real: each keeps its place and tells what it is.
    QList<PortList::FoundPort> realCom3 = defaultEntries();
    // Index 2 is COM3. The row below finds COM12 before COM3, yet COM3 stays third and only gains
    // its description, while COM12 is appended as the ninth entry.
    realCom3[2].description = QStringLiteral("USB Serial Port");
    QTest::newRow("a found port that is one of the eight")
            << QList<PortList::FoundPort>{found(QStringLiteral("COM12")),
                                          found(QStringLiteral("COM3"), QStringLiteral("USB Serial Port"))}
            << realCom3 + QList<PortList::FoundPort>{found(QStringLiteral("COM12"))};

    // The found ports carry no description, so merging them must change nothing: no name is added
    // a second time and none gets a new tooltip.
    QList<PortList::FoundPort> allEight;
    for (const QString &name : PortList::defaultNames())
        allEight.append(found(name));
    QTest::newRow("all eight found") << allEight << defaultEntries();

    // The entry found first wins along with its description, so "second" appears nowhere in the
    // result.
    QTest::newRow("a name found twice is offered once")
            << QList<PortList::FoundPort>{found(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("first")),
                                          found(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("second"))}
            << defaultEntries()
                    + QList<PortList::FoundPort>{found(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("first"))};
}

void PortListTest::merged()
{
    QFETCH(QList<PortList::FoundPort>, foundPorts);
    QFETCH(QList<PortList::FoundPort>, entries);

    QCOMPARE(PortList::merged(foundPorts), entries);
}

void PortListTest::offered_data()
{
    QTest::addColumn<QList<PortList::FoundPort>>("foundPorts");
    QTest::addColumn<QList<KissServers::Server>>("servers");
    QTest::addColumn<QStringList>("names");

    const QStringList eight = PortList::defaultNames();
    const KissServers::Server direwolf{8001, QStringLiteral("Dire Wolf"), QStringLiteral("direwolf"),
                                       KissServers::Holder::Program};
    // A server whose holder is unknown and whose executable is empty is still offered under its
    // port like any other.
    const KissServers::Server fldigi{7342, QStringLiteral("Fldigi"), QString(), KissServers::Holder::Unknown};

    QTest::newRow("nothing found, nothing listening")
            << QList<PortList::FoundPort>() << QList<KissServers::Server>() << eight;
    // COM3 is already one of the eight and adds no row, so the two found ports and two servers
    // make 8 + 1 + 2 = 11 names. The servers stay in the order given, 8001 before 7342, and are
    // not sorted by port.
    QTest::newRow("serial ports first, the servers in their order after them")
            << QList<PortList::FoundPort>{found(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R")),
                                          found(QStringLiteral("COM3"), QStringLiteral("USB Serial Port"))}
            << QList<KissServers::Server>{direwolf, fldigi}
            << eight
                    + QStringList{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("localhost:8001"),
                                  QStringLiteral("localhost:7342")};
    QTest::newRow("a server and no serial port found")
            << QList<PortList::FoundPort>() << QList<KissServers::Server>{direwolf}
            << eight + QStringList{QStringLiteral("localhost:8001")};
}

void PortListTest::offered()
{
    QFETCH(QList<PortList::FoundPort>, foundPorts);
    QFETCH(QList<KissServers::Server>, servers);
    QFETCH(QStringList, names);

    const QList<PortList::Entry> entries = PortList::offered(foundPorts, servers);

    // Comparing the names first also fixes the number of entries, so the index into servers in the
    // loop below stays in range.
    QStringList shown;
    for (const PortList::Entry &entry : entries)
        shown.append(PortList::nameOf(entry));
    QCOMPARE(shown, names);
    // Each entry says what it is: the serial ports as merged, each server with its facts.
    const QList<PortList::FoundPort> serial = PortList::merged(foundPorts);
    // The first serial.size() entries must hold ports and the rest servers. In the row with two
    // servers serial has 9 entries, so entries 9 and 10 are checked against servers 0 and 1.
    for (int i = 0; i < entries.size(); ++i) {
        if (i < serial.size()) {
            QVERIFY(std::holds_alternative<PortList::FoundPort>(entries.at(i)));
            QCOMPARE(std::get<PortList::FoundPort>(entries.at(i)), serial.at(i));
        } else {
            QVERIFY(std::holds_alternative<KissServers::Server>(entries.at(i)));
            QVERIFY(std::get<KissServers::Server>(entries.at(i)) == servers.at(i - serial.size()));
        }
    }
}

void PortListTest::linksByDevice()
{
    // Laid out as udev lays out /dev: relative links in a directory two levels down.
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    QDir root(dev.path());
    QVERIFY(root.mkpath(QStringLiteral("serial/by-id")));
    // Empty ordinary files stand for the devices. ttyUSB9 is not among them, which leaves the link
    // to it below dangling.
    for (const char *device : {"ttyUSB0", "ttyACM0"}) {
        QFile file(root.filePath(QLatin1String(device)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString byId = root.filePath(QStringLiteral("serial/by-id"));
    QVERIFY(QFile::link(QStringLiteral("../../ttyUSB0"), byId + QStringLiteral("/usb-FTDI_A50285BI-if00-port0")));
    QVERIFY(QFile::link(QStringLiteral("../../ttyACM0"), byId + QStringLiteral("/usb-Kantronics_KPC3-if00")));
    // Two links now lead to ttyACM0. Only one can be kept for a device, and the test expects the
    // one ending in if00, which is first by name.
    QVERIFY(QFile::link(QStringLiteral("../../ttyACM0"), byId + QStringLiteral("/usb-Kantronics_KPC3-if01")));
    QVERIFY(QFile::link(QStringLiteral("../../ttyUSB9"), byId + QStringLiteral("/usb-gone")));

    const QHash<QString, QString> links = PortList::linksByDevice(byId);

    // The keys are canonical device paths. The temporary directory may itself lie behind a
    // symbolic link, so its resolved path is needed to build them, while the values keep the
    // directory as it was passed in.
    const QString canonicalRoot = QDir(root.canonicalPath()).path();
    // Four links give two entries: the second link to ttyACM0 and the dangling one add none.
    QCOMPARE(links.size(), 2);
    QCOMPARE(links.value(canonicalRoot + QStringLiteral("/ttyUSB0")),
             byId + QStringLiteral("/usb-FTDI_A50285BI-if00-port0"));
    QCOMPARE(links.value(canonicalRoot + QStringLiteral("/ttyACM0")),
             byId + QStringLiteral("/usb-Kantronics_KPC3-if00"));
    // A machine without such a directory is an ordinary case and gives an empty table.
    QVERIFY(PortList::linksByDevice(root.filePath(QStringLiteral("no-such-dir"))).isEmpty());
}

void PortListTest::bluetoothPorts_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("none bound") << QStringList{QStringLiteral("ttyUSB0"), QStringLiteral("ttyS0")} << QStringList();
    QTest::newRow("one bound") << QStringList{QStringLiteral("ttyUSB0"), QStringLiteral("rfcomm0")}
                               << QStringList{QStringLiteral("rfcomm0")};
    // Sorted as text, rfcomm10 would come before rfcomm2.
    QTest::newRow("by number, not by name")
            << QStringList{QStringLiteral("rfcomm10"), QStringLiteral("rfcomm2"), QStringLiteral("rfcomm0")}
            << QStringList{QStringLiteral("rfcomm0"), QStringLiteral("rfcomm2"), QStringLiteral("rfcomm10")};
    // Only "rfcomm" followed by digits to the end of the name counts. A missing number, a letter,
    // a suffix or a prefix each rules a name out.
    QTest::newRow("names that only begin alike")
            << QStringList{QStringLiteral("rfcomm"), QStringLiteral("rfcommX"), QStringLiteral("rfcomm1.lock"),
                           QStringLiteral("xrfcomm1"), QStringLiteral("rfcomm1")}
            << QStringList{QStringLiteral("rfcomm1")};
}

void PortListTest::bluetoothPorts()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, listed);

    // No Bluetooth device is bound here: files by the names rfcomm bind gives stand for them.
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    const QDir root(dev.path());
    for (const QString &device : devices) {
        QFile file(root.filePath(device));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The result is expected as full paths below the directory searched, in the order of the
    // listed column.
    QStringList paths;
    for (const QString &name : listed)
        paths.append(root.filePath(name));

    QCOMPARE(PortList::bluetoothPorts(dev.path()), paths);
}

void PortListTest::windowLists_data()
{
    // The parts are separate rows because QSKIP ends only the row it is in: a machine without
    // serial ports still has its eight names and its servers checked.
    QTest::addColumn<QString>("part");

    QTest::newRow("the eight names first") << QStringLiteral("eight");
    QTest::newRow("the machine's ports after them") << QStringLiteral("machine");
    QTest::newRow("the TNC programs listening here last") << QStringLiteral("servers");
}

void PortListTest::windowLists()
{
    QFETCH(QString, part);

    // The two readings must enclose the window's construction, since the window takes its own
    // reading in between.
    const QList<KissServers::Server> listeningBefore = KissServers::listening();
    TesterWindow window;
    const QList<KissServers::Server> listeningAfter = KissServers::listening();
    const QStringList names = namesOf(window.portBox);
    const QStringList eight = PortList::defaultNames();
    if (part == QLatin1String("eight")) {
        QCOMPARE(names.mid(0, eight.size()), eight);
        // A new window starts on the first name, whatever ports the machine has.
        QCOMPARE(window.portBox->currentIndex(), 0);
        QCOMPARE(window.portBox->currentText(), QStringLiteral("COM1"));
        return;
    }

    const QStringList machine = machinePorts();
    // Repeats by hand what merging does: a port that is one of the eight is not expected again,
    // and a name read twice is expected once.
    QStringList expected;
    for (const QString &name : machine) {
        if (!eight.contains(name) && !expected.contains(name))
            expected.append(name);
    }
    if (part == QLatin1String("machine")) {
        // Skips only when there is no port at all. If all ports are among the eight, expected is
        // empty and the comparison still shows that nothing was added.
        if (machine.isEmpty())
            QSKIP("This machine has no serial port");
        QCOMPARE(withoutServers(names.mid(eight.size())), expected);
        // Each says what it is, as far as it says anything of itself.
        const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
        for (int i = 0; i < infos.size(); ++i) {
            const QString tip
                    = window.portBox->itemData(window.portBox->findText(machine.at(i)), Qt::ToolTipRole).toString();
            // A fact the system does not know is an empty string, which every tooltip contains, so
            // only known facts are really tested.
            for (const QString &known :
                 {infos.at(i).description(), infos.at(i).manufacturer(), infos.at(i).serialNumber()})
                QVERIFY2(tip.contains(known), qPrintable(machine.at(i) + QStringLiteral(": ") + tip));
        }
        return;
    }

    // Any program of the machine may start or stop listening while the window reads the table,
    // so what listened before and after it bounds what it may offer.
    QStringList steady;
    // A server seen in both readings must be shown, one seen in either may be. If 8001 listens
    // throughout and 8100 starts in between, steady holds only localhost:8001 and possible holds
    // both.
    QStringList possible;
    // A server in both readings appears twice here, so the loop checks for a name before adding
    // it. Sorting by port gives possible the order the box is expected to show.
    QList<KissServers::Server> either = listeningBefore + listeningAfter;
    std::sort(either.begin(), either.end(),
              [](const KissServers::Server &a, const KissServers::Server &b) { return a.port < b.port; });
    for (const KissServers::Server &server : either) {
        const QString name = KissServers::portName(server.port);
        if (listeningBefore.contains(server) && listeningAfter.contains(server) && !steady.contains(name))
            steady.append(name);
        if (!possible.contains(name))
            possible.append(name);
    }
    if (possible.isEmpty())
        QSKIP("No TNC program listens on this machine");
    // Everything after the eight and the extra serial ports is taken to be a server, so a stray
    // row of another kind fails the comparisons below.
    const QStringList servers = names.mid(eight.size() + expected.size());
    QCOMPARE(names.mid(eight.size(), expected.size()), expected);
    const QString shown = servers.join(QLatin1String(", "));
    for (const QString &name : steady)
        QVERIFY2(servers.contains(name), qPrintable(name + QStringLiteral(" is not among: ") + shown));
    // Keeps the possible names that the box shows, in port order. Equality with servers then rules
    // out a name nobody listened under, a name shown twice and a wrong order.
    QStringList inOrder;
    for (const QString &name : possible) {
        if (servers.contains(name))
            inOrder.append(name);
    }
    QCOMPARE(servers, inOrder);
    // Tooltips are compared only for servers identical in both readings. Where another program
    // took over a port in between, the tooltip could rightly name either.
    for (const KissServers::Server &server : either) {
        const QString name = KissServers::portName(server.port);
        if (!steady.contains(name) || !listeningBefore.contains(server) || !listeningAfter.contains(server))
            continue;
        const QString tip = window.portBox->itemData(window.portBox->findText(name), Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(server.program) && tip.contains(server.executable),
                 qPrintable(name + QStringLiteral(": ") + tip));
    }
}

void PortListTest::returnAddsNothing()
{
    TesterWindow window;
    const QStringList before = rowsOf(window.portBox);
    window.portBox->setFocus();
    // The box starts with COM1 in it, so it is emptied to leave only what is typed next.
    window.portBox->lineEdit()->clear();
    QTest::keyClicks(window.portBox, QStringLiteral("/dev/pelkor-typed"));
    QTest::keyClick(window.portBox, Qt::Key_Return);

    QCOMPARE(window.portBox->currentText(), QStringLiteral("/dev/pelkor-typed"));
    // By default an editable QComboBox adds the typed text as a new row on Return. Here the rows
    // and tooltips must stay as they were, and Return must not open the port either.
    QCOMPARE(rowsOf(window.portBox), before);
    QVERIFY(window.isShownClosed());
}

void PortListTest::openingTheListReadsItAgain_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("mouse on the arrow") << QStringLiteral("mouse");
    QTest::newRow("F4") << QStringLiteral("F4");
    QTest::newRow("Alt+Down") << QStringLiteral("Alt+Down");
}

void PortListTest::openingTheListReadsItAgain()
{
    QFETCH(QString, how);

    TesterWindow window;
    const QStringList asRead = rowsOf(window.portBox);
    // As the list was before a device went away, and, where the machine has one, before a
    // device came.
    window.portBox->addItem(QStringLiteral("/dev/pelkor-unplugged"), QStringLiteral("pulled out since"));
    // The row before the planted one goes, but only if it lies beyond the eight. With two extra
    // rows the count is 11 and row 9 is removed. With none the count is 9 and nothing is, so a
    // default name is never taken away.
    if (window.portBox->count() > PortList::defaultNames().size() + 1)
        window.portBox->removeItem(window.portBox->count() - 2);

    QVERIFY(openListAsUser(window.portBox, how));

    // Passes only if the list was read again: the planted row must be gone and the removed one
    // back, with its tooltip.
    QCOMPARE(withoutServers(rowsOf(window.portBox)), withoutServers(asRead));
    QCOMPARE(window.portBox->currentText(), QStringLiteral("COM1"));
}

void PortListTest::refreshKeepsTextAndPort_data()
{
    QTest::addColumn<int>("staleRow"); // where an entry for a device since gone is put; -1: at the end
    QTest::addColumn<QString>("picked"); // the entry the user picked; empty: the gone device's
    QTest::addColumn<bool>("typed"); // then typed a device's name over it and opened it
    QTest::addColumn<QString>("currentAfter"); // empty: no entry

    QTest::newRow("typed over the first name") << -1 << QStringLiteral("COM1") << true << QStringLiteral("COM1");
    // The planted row pushes COM2 from row 1 to row 2, and its removal moves COM2 back. The
    // current entry must follow the name, not the row number.
    QTest::newRow("typed over a name below one that goes")
            << 0 << QStringLiteral("COM2") << true << QStringLiteral("COM2");
    // Once the entry is gone there is none to be current, so the index becomes -1 while the text
    // in the box stays.
    QTest::newRow("typed over the name that goes") << -1 << QString() << true << QString();
    QTest::newRow("picked the name that goes") << -1 << QString() << false << QString();
}

void PortListTest::refreshKeepsTextAndPort()
{
    QFETCH(int, staleRow);
    QFETCH(QString, picked);
    QFETCH(bool, typed);
    QFETCH(QString, currentAfter);

    // Declared before the window so that it is destroyed after it, and the terminal outlives the
    // port opened on it.
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    QComboBox *box = window.portBox;
    const QStringList asRead = namesOf(box);
    const QString stale = QStringLiteral("/dev/pelkor-unplugged");
    // insertItem() at count() appends, which is what a staleRow of -1 asks for.
    box->insertItem(staleRow < 0 ? box->count() : staleRow, stale);
    box->setCurrentIndex(box->findText(picked.isEmpty() ? stale : picked));
    if (typed) {
        window.open(device.devicePath());
        QVERIFY(window.isShownOpen());
    }
    const QString text = box->currentText();
    // Position 2 is neither the start nor the end of the text, so a refresh that sets the text
    // again and moves the cursor is noticed.
    box->lineEdit()->setCursorPosition(2);
    // Created after the setup, so it counts only the changes caused by opening the list. Text that
    // is altered and then put back would still be counted.
    QSignalSpy edits(box, &QComboBox::editTextChanged);

    QVERIFY(openListAsUser(box, QStringLiteral("F4")));

    QCOMPARE(withoutServers(namesOf(box)), withoutServers(asRead));
    QCOMPARE(box->currentText(), text);
    QCOMPARE(box->lineEdit()->cursorPosition(), 2);
    QCOMPARE(edits.count(), 0);
    QCOMPARE(box->currentIndex(), currentAfter.isEmpty() ? -1 : box->findText(currentAfter));
    if (typed) {
        QVERIFY(window.isShownOpen());
        // A count of 1 shows that the refresh did not close and reopen the device. The bytes
        // arriving after transmit() show that the port still works.
        QCOMPARE(device.openCount(), 1);
        window.transmit(QStringLiteral("Q0QQ"));
        QCOMPARE(device.receive(34).size(), 34);
    }
}

// Makes a full QApplication, which the window tests need for their widgets and key and mouse
// events.
QTEST_MAIN(PortListTest)
#include "tst_portlist.moc"
