// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissservers.h"
#include "portlist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lists of ports and servers are column types in the tables below, so they must be known as
// metatypes before the first addColumn() that names them.
Q_DECLARE_METATYPE(QList<PortList::FoundPort>)
Q_DECLARE_METATYPE(QList<KissServers::Server>)

namespace QTest {

// QCOMPARE calls this to print the ports that differ. The specialization has to come before the
// first comparison that would instantiate the general template.
template<>
char *toString(const PortList::FoundPort &port)
{
    // The text from qPrintable() lives only until the end of this statement, so a copy is
    // returned; Qt Test frees it with delete[]. One arg() call with all five values fills them in
    // a single pass, so a "%2" inside a description stays as it is.
    return qstrdup(qPrintable(
            QStringLiteral("%1 [%2; %3; %4; %5]")
                    .arg(port.name, port.description, port.manufacturer, port.serialNumber, port.stableLink)));
}

} // namespace QTest

// The names the port box offers, as the core puts them together: the eight it always had, the
// serial ports found, the Bluetooth ports bound and the stable links to them, then the TNC
// programs listening.
class PortListTest : public QObject
{
    Q_OBJECT

private slots:
    // linksByDevice() has no _data partner and runs once; the other three tests run once per row
    // of their tables.
    void merged_data();
    void merged();
    void offered_data();
    void offered();
    void linksByDevice();
    void bluetoothPorts_data();
    void bluetoothPorts();
};

namespace {

// Sets name and description only; manufacturer, serial number and stable link keep their defaults.
PortList::FoundPort found(const QString &name, const QString &description = QString())
{
    PortList::FoundPort port;
    port.name = name;
    port.description = description;
    return port;
}

// Built from PortList::defaultNames(), so a changed list of defaults carries over into the
// expected values. Only the row about COM3 depends on a position in it.
QList<PortList::FoundPort> defaultEntries()
{
    QList<PortList::FoundPort> entries;
    for (const QString &name : PortList::defaultNames())
        entries.append(found(name));
    return entries;
}

} // namespace

void PortListTest::merged_data()
{
    QTest::addColumn<QList<PortList::FoundPort>>("foundPorts");
    QTest::addColumn<QList<PortList::FoundPort>>("entries");

    QTest::newRow("nothing found") << QList<PortList::FoundPort>() << defaultEntries();

    // USB1, ACM0, S0 is not sorted by name: ports found must keep the order they came in.
    QTest::newRow("found after the eight, in the order found")
            << QList<PortList::FoundPort>{found(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("FT232R")),
                                          found(QStringLiteral("/dev/ttyACM0")), found(QStringLiteral("/dev/ttyS0"))}
            << defaultEntries()
                    + QList<PortList::FoundPort>{found(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("FT232R")),
                                                 found(QStringLiteral("/dev/ttyACM0")),
                                                 found(QStringLiteral("/dev/ttyS0"))};

    // On Windows the eight may be real: each keeps its place and tells what it is.
    QList<PortList::FoundPort> realCom3 = defaultEntries();
    // Index 2 has to be COM3 in the default names. The found COM3 fills in that entry where it
    // stands, while COM12, though found before it, goes after the defaults.
    realCom3[2].description = QStringLiteral("USB Serial Port");
    QTest::newRow("a found port that is one of the eight")
            << QList<PortList::FoundPort>{found(QStringLiteral("COM12")),
                                          found(QStringLiteral("COM3"), QStringLiteral("USB Serial Port"))}
            << realCom3 + QList<PortList::FoundPort>{found(QStringLiteral("COM12"))};

    // Found ports equal to the defaults add nothing, so the result is as long as the default list.
    QList<PortList::FoundPort> allEight;
    for (const QString &name : PortList::defaultNames())
        allEight.append(found(name));
    QTest::newRow("all eight found") << allEight << defaultEntries();

    // The first find wins, description included; "second" must not overwrite it.
    QTest::newRow("a name found twice is offered once")
            << QList<PortList::FoundPort>{found(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("first")),
                                          found(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("second"))}
            << defaultEntries()
                    + QList<PortList::FoundPort>{found(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("first"))};
}

// Compares whole lists, so order, length and the details of each port count, not just the names.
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
    // The members are set by position, the port number first. That number is what the expected
    // names show: 8001 becomes localhost:8001.
    const KissServers::Server direwolf{8001, QStringLiteral("Dire Wolf"), QStringLiteral("direwolf"),
                                       KissServers::Holder::Program};
    // A server whose holder is unknown is offered like any other.
    const KissServers::Server fldigi{7342, QStringLiteral("Fldigi"), QString(), KissServers::Holder::Unknown};

    QTest::newRow("nothing found, nothing listening")
            << QList<PortList::FoundPort>() << QList<KissServers::Server>() << eight;
    // Two ports and two servers add only three names, as COM3 is already among the defaults. The
    // servers keep the order given, 8001 before 7342, and are not sorted by port.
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

// Checks the names first, then the type and content behind each name.
void PortListTest::offered()
{
    QFETCH(QList<PortList::FoundPort>, foundPorts);
    QFETCH(QList<KissServers::Server>, servers);
    QFETCH(QStringList, names);

    const QList<PortList::Entry> entries = PortList::offered(foundPorts, servers);

    QStringList shown;
    for (const PortList::Entry &entry : entries)
        shown.append(PortList::nameOf(entry));
    // This also settles the number of entries, which the loop below relies on when it indexes into
    // the servers.
    QCOMPARE(shown, names);
    // Each entry says what it is: the serial ports as merged, each server with its facts.
    const QList<PortList::FoundPort> serial = PortList::merged(foundPorts);
    // Entries up to serial.size() are ports, the rest servers. With the defaults and ttyUSB0 there
    // are 9 ports, so entry 9 is servers.at(0) and entry 10 is servers.at(1).
    for (int i = 0; i < entries.size(); ++i) {
        if (i < serial.size()) {
            // Must come before std::get, which throws if the entry holds the other type; a failed
            // QVERIFY leaves the function first.
            QVERIFY(std::holds_alternative<PortList::FoundPort>(entries.at(i)));
            QCOMPARE(std::get<PortList::FoundPort>(entries.at(i)), serial.at(i));
        } else {
            QVERIFY(std::holds_alternative<KissServers::Server>(entries.at(i)));
            QVERIFY(std::get<KissServers::Server>(entries.at(i)) == servers.at(i - serial.size()));
        }
    }
}

// Four links go in and two devices come out: one link is a duplicate, one leads nowhere. The map
// goes from the device's path to the link.
void PortListTest::linksByDevice()
{
    // Laid out as udev lays out /dev: relative links in a directory two levels down.
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    QDir root(dev.path());
    QVERIFY(root.mkpath(QStringLiteral("serial/by-id")));
    // Plain files stand in for the devices. ttyUSB9 is left out on purpose, so that the link to it
    // below dangles.
    for (const char *device : {"ttyUSB0", "ttyACM0"}) {
        QFile file(root.filePath(QLatin1String(device)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString byId = root.filePath(QStringLiteral("serial/by-id"));
    // The target is stored as written and resolved from the link's own directory: up from by-id
    // and from serial, which ends at ttyUSB0 in the root.
    QVERIFY(QFile::link(QStringLiteral("../../ttyUSB0"), byId + QStringLiteral("/usb-FTDI_A50285BI-if00-port0")));
    QVERIFY(QFile::link(QStringLiteral("../../ttyACM0"), byId + QStringLiteral("/usb-Kantronics_KPC3-if00")));
    // A second link to the same device. The one ending in if00, first by name, is expected to be
    // kept.
    QVERIFY(QFile::link(QStringLiteral("../../ttyACM0"), byId + QStringLiteral("/usb-Kantronics_KPC3-if01")));
    QVERIFY(QFile::link(QStringLiteral("../../ttyUSB9"), byId + QStringLiteral("/usb-gone")));

    const QHash<QString, QString> links = PortList::linksByDevice(byId);

    // The keys are canonical device paths, and the temporary directory may itself be reached
    // through a symbolic link. The values, in contrast, keep the directory as it was passed in.
    const QString canonicalRoot = QDir(root.canonicalPath()).path();
    QCOMPARE(links.size(), 2);
    QCOMPARE(links.value(canonicalRoot + QStringLiteral("/ttyUSB0")),
             byId + QStringLiteral("/usb-FTDI_A50285BI-if00-port0"));
    QCOMPARE(links.value(canonicalRoot + QStringLiteral("/ttyACM0")),
             byId + QStringLiteral("/usb-Kantronics_KPC3-if00"));
    // A missing directory gives an empty map and no error.
    QVERIFY(PortList::linksByDevice(root.filePath(QStringLiteral("no-such-dir"))).isEmpty());
}

// Both columns hold bare file names; bluetoothPorts() puts the directory in front of them.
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
    // Only "rfcomm" followed by digits up to the end counts: no number, a letter, a suffix or a
    // prefix each rule a name out.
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
    // Opening for writing creates the file, and the destructor closes it at the end of each turn.
    // An empty file is enough, as the name is what counts.
    for (const QString &device : devices) {
        QFile file(root.filePath(device));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The expected paths start with the directory as passed in, not its canonical form, unlike the
    // keys in linksByDevice().
    QStringList paths;
    for (const QString &name : listed)
        paths.append(root.filePath(name));

    // The order is compared too. A check for real character devices inside bluetoothPorts() would
    // leave this list empty, since the entries here are plain files.
    QCOMPARE(PortList::bluetoothPorts(dev.path()), paths);
}

// QTEST_MAIN chooses the application class by the Qt modules the test is built with, unlike
// QTEST_GUILESS_MAIN, which is fixed to QCoreApplication.
QTEST_MAIN(PortListTest)
#include "tst_portlist.moc"
