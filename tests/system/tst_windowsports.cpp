// SPDX-License-Identifier: GPL-3.0-or-later

#include "openfailuretext.h"
#include "portlist.h"
#include "testerwindow.h"

#include <QRegularExpression>
#include <QSerialPort>
#include <QTest>

namespace {

QStringList namesOf(const QComboBox *box)
{
    QStringList names;
    for (int row = 0; row < box->count(); ++row)
        names.append(box->itemText(row));
    return names;
}

QStringList foundNames()
{
    QStringList names;
    for (const PortList::FoundPort &port : PortList::foundPorts())
        names.append(port.name);
    return names;
}

} // namespace

// The port list and the help for a port that will not open, as Windows names its serial ports.
class WindowsPortsTest : public QObject
{
    Q_OBJECT

private slots:
    void foundPortsByComName();
    void missingPort();
    void portOpenElsewhere();
};

void WindowsPortsTest::foundPortsByComName()
{
    // What a user types into the box, not the \\.\ path of the device.
    const QRegularExpression comName(QStringLiteral("^COM[0-9]+$"));
    const QStringList found = foundNames();
    for (const QString &name : found)
        QVERIFY2(comName.match(name).hasMatch(), qPrintable(name));

    TesterWindow window;
    QStringList expected = PortList::defaultNames();
    for (const QString &name : found) {
        if (!expected.contains(name))
            expected.append(name);
    }
    QTRY_COMPARE(namesOf(window.portBox), expected);
}

void WindowsPortsTest::missingPort()
{
    // Above the eight the box offers, and on no machine these tests run on.
    const QString missing = QStringLiteral("COM42");
    QSerialPort port(missing);
    QVERIFY(!port.open(QIODevice::ReadWrite));
    QCOMPARE(port.error(), QSerialPort::DeviceNotFoundError);
    // The system's own words: "File not found." under Wine.
    QVERIFY(!port.errorString().isEmpty());
    qInfo("Opening %s: %s", qPrintable(missing), qPrintable(port.errorString()));

    TesterWindow window;
    window.open(missing);
    QTRY_COMPARE(window.warnings().size(), 1);
    const QMessageBox *warning = window.warnings().first();
    QCOMPARE(TesterWindow::textOf(warning), QStringLiteral("Could not open the port COM42."));
    OpenFailure::Cause missingDevice;
    missingDevice.kind = OpenFailure::Kind::NoSuchDevice;
    missingDevice.foundPorts = foundNames();
    const QString help = OpenFailureText::help(missingDevice);
    QCOMPARE(warning->informativeText(), port.errorString() + QStringLiteral("\n\n") + help);
    QVERIFY(window.isShownClosed());
}

// Windows lets one program at a time have a port open and refuses the next with "Access is
// denied", which the library reports as a permission error. (Wine lets a second program open it.)
void WindowsPortsTest::portOpenElsewhere()
{
    const OpenFailure::Cause cause = OpenFailure::causeOf(OpenFailure::Kind::AccessDenied, QStringLiteral("COM3"));
    QCOMPARE(cause.kind, OpenFailure::Kind::OpenElsewhere);
    const QString help = OpenFailureText::help(cause);
    QVERIFY2(help.contains(QLatin1String("Device Manager")), qPrintable(help));
    QVERIFY2(!help.contains(QLatin1String("ModemManager")), qPrintable(help));
}

QTEST_MAIN(WindowsPortsTest)

#include "tst_windowsports.moc"
