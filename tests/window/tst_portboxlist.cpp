// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissservers.h"
#include "portlist.h"
#include "pseudoterminal.h"
#include "testerwindow.h"

#include <QAbstractItemView>
#include <QSerialPortInfo>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QWindow>

#include <algorithm>

// The names the port box offers: the eight it always had, then the machine's own serial ports,
// read again each time the user opens the list.
class PortBoxListTest : public QObject
{
    Q_OBJECT

private slots:
    void windowLists_data();
    void windowLists();
    void returnAddsNothing();
    void openingTheListReadsItAgain_data();
    void openingTheListReadsItAgain();
    void refreshKeepsTextAndPort_data();
    void refreshKeepsTextAndPort();
};

namespace {

// The names of the serial ports this machine has, as a user would type them.
QStringList machinePorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
#if defined(Q_OS_WIN)
        names.append(info.portName());
#else
        names.append(info.systemLocation());
#endif
    return names;
}

// Each row's name and tooltip.
QStringList rowsOf(const QComboBox *box)
{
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
    const bool opened = QTest::qWaitFor([box] { return box->view()->isVisible(); });
    box->hidePopup();
    return opened;
}

} // namespace

void PortBoxListTest::windowLists_data()
{
    QTest::addColumn<QString>("part");

    QTest::newRow("the eight names first") << QStringLiteral("eight");
    QTest::newRow("the machine's ports after them") << QStringLiteral("machine");
    QTest::newRow("the TNC programs listening here last") << QStringLiteral("servers");
}

void PortBoxListTest::windowLists()
{
    QFETCH(QString, part);

    const QList<KissServers::Server> listeningBefore = KissServers::listening();
    TesterWindow window;
    const QList<KissServers::Server> listeningAfter = KissServers::listening();
    const QStringList names = namesOf(window.portBox);
    const QStringList eight = PortList::defaultNames();
    if (part == QLatin1String("eight")) {
        QCOMPARE(names.mid(0, eight.size()), eight);
        QCOMPARE(window.portBox->currentIndex(), 0);
        QCOMPARE(window.portBox->currentText(), QStringLiteral("COM1"));
        return;
    }

    const QStringList machine = machinePorts();
    QStringList expected;
    for (const QString &name : machine) {
        if (!eight.contains(name) && !expected.contains(name))
            expected.append(name);
    }
    if (part == QLatin1String("machine")) {
        if (machine.isEmpty())
            QSKIP("This machine has no serial port");
        QCOMPARE(withoutServers(names.mid(eight.size())), expected);
        // Each says what it is, as far as it says anything of itself.
        const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
        for (int i = 0; i < infos.size(); ++i) {
            const QString tip
                    = window.portBox->itemData(window.portBox->findText(machine.at(i)), Qt::ToolTipRole).toString();
            for (const QString &known :
                 {infos.at(i).description(), infos.at(i).manufacturer(), infos.at(i).serialNumber()})
                QVERIFY2(tip.contains(known), qPrintable(machine.at(i) + QStringLiteral(": ") + tip));
        }
        return;
    }

    // Any program of the machine may start or stop listening while the window reads the table,
    // so what listened before and after it bounds what it may offer.
    QStringList steady;
    QStringList possible;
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
    const QStringList servers = names.mid(eight.size() + expected.size());
    QCOMPARE(names.mid(eight.size(), expected.size()), expected);
    const QString shown = servers.join(QLatin1String(", "));
    for (const QString &name : steady)
        QVERIFY2(servers.contains(name), qPrintable(name + QStringLiteral(" is not among: ") + shown));
    QStringList inOrder;
    for (const QString &name : possible) {
        if (servers.contains(name))
            inOrder.append(name);
    }
    QCOMPARE(servers, inOrder);
    for (const KissServers::Server &server : either) {
        const QString name = KissServers::portName(server.port);
        if (!steady.contains(name) || !listeningBefore.contains(server) || !listeningAfter.contains(server))
            continue;
        const QString tip = window.portBox->itemData(window.portBox->findText(name), Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(server.program) && tip.contains(server.executable),
                 qPrintable(name + QStringLiteral(": ") + tip));
    }
}

void PortBoxListTest::returnAddsNothing()
{
    TesterWindow window;
    const QStringList before = rowsOf(window.portBox);
    window.portBox->setFocus();
    window.portBox->lineEdit()->clear();
    QTest::keyClicks(window.portBox, QStringLiteral("/dev/pelkor-typed"));
    QTest::keyClick(window.portBox, Qt::Key_Return);

    QCOMPARE(window.portBox->currentText(), QStringLiteral("/dev/pelkor-typed"));
    QCOMPARE(rowsOf(window.portBox), before);
    QVERIFY(window.isShownClosed());
}

void PortBoxListTest::openingTheListReadsItAgain_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("mouse on the arrow") << QStringLiteral("mouse");
    QTest::newRow("F4") << QStringLiteral("F4");
    QTest::newRow("Alt+Down") << QStringLiteral("Alt+Down");
}

void PortBoxListTest::openingTheListReadsItAgain()
{
    QFETCH(QString, how);

    TesterWindow window;
    const QStringList asRead = rowsOf(window.portBox);
    // As the list was before a device went away, and, where the machine has one, before a
    // device came.
    window.portBox->addItem(QStringLiteral("/dev/pelkor-unplugged"), QStringLiteral("pulled out since"));
    if (window.portBox->count() > PortList::defaultNames().size() + 1)
        window.portBox->removeItem(window.portBox->count() - 2);

    QVERIFY(openListAsUser(window.portBox, how));

    QCOMPARE(withoutServers(rowsOf(window.portBox)), withoutServers(asRead));
    QCOMPARE(window.portBox->currentText(), QStringLiteral("COM1"));
}

void PortBoxListTest::refreshKeepsTextAndPort_data()
{
    QTest::addColumn<int>("staleRow"); // where an entry for a device since gone is put; -1: at the end
    QTest::addColumn<QString>("picked"); // the entry the user picked; empty: the gone device's
    QTest::addColumn<bool>("typed"); // then typed a device's name over it and opened it
    QTest::addColumn<QString>("currentAfter"); // empty: no entry

    QTest::newRow("typed over the first name") << -1 << QStringLiteral("COM1") << true << QStringLiteral("COM1");
    QTest::newRow("typed over a name below one that goes")
            << 0 << QStringLiteral("COM2") << true << QStringLiteral("COM2");
    QTest::newRow("typed over the name that goes") << -1 << QString() << true << QString();
    QTest::newRow("picked the name that goes") << -1 << QString() << false << QString();
}

void PortBoxListTest::refreshKeepsTextAndPort()
{
    QFETCH(int, staleRow);
    QFETCH(QString, picked);
    QFETCH(bool, typed);
    QFETCH(QString, currentAfter);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    QComboBox *box = window.portBox;
    const QStringList asRead = namesOf(box);
    const QString stale = QStringLiteral("/dev/pelkor-unplugged");
    box->insertItem(staleRow < 0 ? box->count() : staleRow, stale);
    box->setCurrentIndex(box->findText(picked.isEmpty() ? stale : picked));
    if (typed) {
        window.open(device.devicePath());
        QVERIFY(window.isShownOpen());
    }
    const QString text = box->currentText();
    box->lineEdit()->setCursorPosition(2);
    QSignalSpy edits(box, &QComboBox::editTextChanged);

    QVERIFY(openListAsUser(box, QStringLiteral("F4")));

    QCOMPARE(withoutServers(namesOf(box)), withoutServers(asRead));
    QCOMPARE(box->currentText(), text);
    QCOMPARE(box->lineEdit()->cursorPosition(), 2);
    QCOMPARE(edits.count(), 0);
    QCOMPARE(box->currentIndex(), currentAfter.isEmpty() ? -1 : box->findText(currentAfter));
    if (typed) {
        QVERIFY(window.isShownOpen());
        QCOMPARE(device.openCount(), 1);
        window.transmit(QStringLiteral("Q0QQ"));
        QCOMPARE(device.receive(34).size(), 34);
    }
}

QTEST_MAIN(PortBoxListTest)
#include "tst_portboxlist.moc"
