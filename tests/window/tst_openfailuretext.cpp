// SPDX-License-Identifier: GPL-3.0-or-later

#include "openfailuretext.h"
#include "portname.h"

#include <QTest>

// What the window tells of a port that would not open: the reason, and the help the facts of
// the failure call for, by the device's owner, group and mode, a lock file left behind, or the
// ports the machine has; for a TNC on the network, by the name as typed and the program that
// usually listens at its port.
class OpenFailureTextTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs these slots by name: the slot ending in _data runs first and fills a table,
    // then its partner runs once for each row. Rename one and the other must follow, or the
    // partner finds no columns to fetch.
    void reason_data();
    void reason();
    void help_data();
    void help();
    void networkHelp_data();
    void networkHelp();
    void refusedNamesTheTncProgramsListening_data();
    void refusedNamesTheTncProgramsListening();
    void agwPort_data();
    void agwPort();
    void networkNameReason_data();
    void networkNameReason();
};

// A test table keeps its cells by meta type, so the types of its own columns are declared here,
// ahead of the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(PortAddress::Fault)
Q_DECLARE_METATYPE(KissServers::Server)

Q_DECLARE_METATYPE(QList<quint16>)

namespace {

// Builds a refusal from the facts of the device alone. The mode is the permission bits, written in
// octal as chmod takes them: 0660 lets owner and group read and write, 0600 only the owner. The
// three flags default to a user who is in no fitting group and a device that is no console, so a
// row names just what differs.
OpenFailure::Cause accessCause(const QString &owner, const QString &group, uint mode, bool userInGroup = false,
                               bool sessionInGroup = false, bool loginConsole = false)
{
    OpenFailure::Cause cause;
    cause.kind = OpenFailure::Kind::AccessDenied;
    // Filled by position. The third value is worked out, not passed: group "dialout" gives false,
    // group "root" gives true, which is what keeps the help from advising anyone to join root's
    // group. The last three are all bool, so swapping two of them would still compile.
    cause.access = {owner, group, group == QLatin1String("root"), mode, userInGroup, sessionInGroup, loginConsole};
    return cause;
}

// Sets the kind and leaves the other fields at their defaults; whoever calls it adds the facts
// that the kind's wording needs, such as the lock file, the typed name or the port.
OpenFailure::Cause kindCause(OpenFailure::Kind kind)
{
    OpenFailure::Cause cause;
    cause.kind = kind;
    return cause;
}

} // namespace

// The rows split the kinds in two: those whose reason is the text the system gave, passed on
// unchanged, and those whose reason is worded by OpenFailureText itself.
void OpenFailureTextTest::reason_data()
{
    QTest::addColumn<OpenFailure::Kind>("kind");
    QTest::addColumn<QString>("reason");

    // Must stay the same text as the systemReason set in reason(), since the first two rows expect
    // exactly that back.
    const QString system = QStringLiteral("Permission error while locking the device");
    QTest::newRow("the library's own words") << OpenFailure::Kind::Busy << system;
    QTest::newRow("no such device") << OpenFailure::Kind::NoSuchDevice << system;
    // The library never saw these names, and its words for them would not be true.
    QTest::newRow("control character")
            << OpenFailure::Kind::ControlCharacter
            << "The name holds a control character, shown here as a dot, which no device name can have.";
    QTest::newRow("name too long") << OpenFailure::Kind::NameTooLong
                                   << QStringLiteral("The name is too long for a device name.");
}

void OpenFailureTextTest::reason()
{
    QFETCH(OpenFailure::Kind, kind);
    QFETCH(QString, reason);

    OpenFailure::Cause cause = kindCause(kind);
    // Set for all rows, also for the names that were never tried on a device: those rows pass only
    // if their own wording wins over a system reason that is there.
    cause.systemReason = QStringLiteral("Permission error while locking the device");
    QCOMPARE(OpenFailureText::reason(cause), reason);
}

// One row for each kind of advice. The access rows turn on who may read and write the device: a
// group that can be joined, one joined too late for this session, or none that would help.
void OpenFailureTextTest::help_data()
{
    QTest::addColumn<OpenFailure::Cause>("cause");
    QTest::addColumn<QStringList>("foundPorts");
    QTest::addColumn<QString>("help");

    const QStringList ports{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")};
    // The marker %1 stands here twice, and one arg() call fills both: join.arg("dialout") names
    // the group in the sentence and in the command.
    const QString join = QStringLiteral("The device belongs to the %1 group: join it with \"sudo usermod -aG %1 "
                                        "$USER\", then log out and in again.");
    // Takes user, group and mode in one arg() call. The mode is passed as text with its leading
    // zero, so 0600 in the cause has to come out as "0600" and not as the decimal 384.
    const QString noGroup = QStringLiteral("The device belongs to the user %1 and the group %2 with mode %3, which "
                                           "lets no other user read and write it, so joining a group would not "
                                           "help. Check that this is the TNC's port.");

    // The group digit of 0660 is 6, read and write, and the group is not root's: joining it is
    // enough, so the help gives the command.
    QTest::newRow("dialout device") << accessCause("root", "dialout", 0660) << ports << join.arg("dialout");
    // Arch Linux gives serial devices to uucp.
    QTest::newRow("uucp device") << accessCause("root", "uucp", 0660) << ports << join.arg("uucp");
    // The fourth argument says the user is in the group, while the session flag stays false:
    // joining again would change nothing, only a new login does.
    QTest::newRow("joined, not yet logged in again")
            << accessCause("root", "dialout", 0660, true) << ports
            << "You belong to the dialout group, which may use the device, but this session began before you "
               "joined it: log out and in again.";
    // The group digit of 0600 is 0, so membership would give no access, whatever the group is
    // called.
    QTest::newRow("root's alone") << accessCause("root", "root", 0600) << ports << noGroup.arg("root", "root", "0600");
    // A serial console with a login prompt on it, as Raspberry Pi OS makes of /dev/serial0.
    QTest::newRow("login console")
            << accessCause("root", "tty", 0620, false, false, true) << ports
            << "The device is a login console (user root, group tty, mode 0620), held by a login prompt, so joining "
               "a group would not help. On a Raspberry Pi, in \"sudo raspi-config\" choose Interface Options → "
               "Serial Port, answer No to a login shell and Yes to the serial port hardware, and reboot; elsewhere, "
               "stop the login prompt (getty) on it.";
    // Root's group is no group to join.
    QTest::newRow("root's group may use it")
            << accessCause("root", "root", 0660) << ports << noGroup.arg("root", "root", "0660");
    // The counterpart of the row before it: there the mode would do but the group is root's, here
    // the group is an ordinary one but the mode 0600 shuts it out. Either is enough to drop the
    // advice to join.
    QTest::newRow("another user's device")
            << accessCause("alice", "alice", 0600) << ports << noGroup.arg("alice", "alice", "0600");

    // TIOCEXCL held by another process, or its lock file: the mode would let the user in.
    QTest::newRow("held by another") << kindCause(OpenFailure::Kind::Busy) << ports
                                     << "Another program may hold it: another terminal program, a second tester "
                                        "or, on Linux, ModemManager (which probes /dev/ttyACM* devices) or brltty "
                                        "(which grabs some USB serial adapters).";
    // A kind apart from Busy: its advice is about Device Manager and names none of the Linux
    // programs that the row above lists.
    QTest::newRow("held by another on Windows")
            << kindCause(OpenFailure::Kind::OpenElsewhere) << QStringList{QStringLiteral("COM3")}
            << "Another program has the port open: close it, then open the port again. Device Manager shows which "
               "COM port the adapter has, under \"Ports (COM & LPT)\".";
    // This kind needs one more fact than kindCause() gives, the path of the lock file. The help
    // repeats it twice, once to say what is in the way and once inside the command that removes
    // it.
    OpenFailure::Cause stale = kindCause(OpenFailure::Kind::StaleLock);
    stale.lockFile = QStringLiteral("/var/lock/LCK..ttyUSB0");
    QTest::newRow("stale lock file") << stale << ports
                                     << "A stale lock file blocks the port: /var/lock/LCK..ttyUSB0 was left behind "
                                        "by a program that is no longer running. Remove it with \"sudo rm "
                                        "/var/lock/LCK..ttyUSB0\", then open the port again.";
    // The found ports are listed in the order given, with a comma and a space between them.
    QTest::newRow("no such device, ports found") << kindCause(OpenFailure::Kind::NoSuchDevice) << ports
                                                 << "This machine has these serial ports: /dev/ttyS0, /dev/ttyUSB0.";
    // An empty list gets a sentence of its own instead of a list with nothing in it.
    QTest::newRow("no such device, none found") << kindCause(OpenFailure::Kind::NoSuchDevice) << QStringList()
                                                << "No serial port was found on this machine.";
    QTest::newRow("no such device on Windows")
            << kindCause(OpenFailure::Kind::NoSuchDevice) << QStringList{QStringLiteral("COM3")}
            << "This machine has these serial ports: COM3.";
    // Names no device can have name none of the machine's ports either.
    QTest::newRow("control character") << kindCause(OpenFailure::Kind::ControlCharacter) << ports
                                       << "This machine has these serial ports: /dev/ttyS0, /dev/ttyUSB0.";
    // Paired with an empty list, where the row above has ports: between them the two kinds of
    // impossible name cover both endings of the help.
    QTest::newRow("name too long") << kindCause(OpenFailure::Kind::NameTooLong) << QStringList()
                                   << "No serial port was found on this machine.";
    // No usual cause to name: the system's reason stands alone.
    QTest::newRow("other") << kindCause(OpenFailure::Kind::Other) << ports << QString();
}

// Joins the two halves of a row, the cause and the machine's ports, and compares the whole help
// text, so a change of a single word in it shows up here.
void OpenFailureTextTest::help()
{
    QFETCH(OpenFailure::Cause, cause);
    QFETCH(QStringList, foundPorts);
    QFETCH(QString, help);

    // QFETCH makes a local variable of the cell, so the cause can be completed here without
    // touching the table.
    cause.foundPorts = foundPorts;
    // Without the word joiners that keep the name on one line.
    QCOMPARE(OpenFailureText::help(cause).remove(QChar(0x2060)), help);
}

// For a refused connection the port number picks the program to name; for the other kinds the text
// follows from the kind, and the name is quoted as typed.
void OpenFailureTextTest::networkHelp_data()
{
    using OpenFailure::Kind;
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("name");
    // An int, because a cell must have exactly the type of its column and a bare 8001 is an int.
    // networkHelp() narrows it to the 16 bits of a TCP port.
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("help");

    QTest::newRow("refused at Dire Wolf's port")
            << Kind::ConnectionRefused << "localhost:8001" << 8001
            << "Nothing listens at localhost:8001: start the TNC program; Dire Wolf listens there unless its KISSPORT "
               "line says otherwise.";
    // Two programs share port 8100, so the sentence names both. The brackets of the IPv6 address
    // stay in the quoted name.
    QTest::newRow("refused at the sound modems' port")
            << Kind::ConnectionRefused << "[::1]:8100" << 8100
            << "Nothing listens at [::1]:8100: start the TNC program; QtSoundModem or the UZ7HO sound modem listens "
               "there unless its settings say otherwise.";
    QTest::newRow("refused at Fldigi's port")
            << Kind::ConnectionRefused << "127.0.0.1:7342" << 7342
            << "Nothing listens at 127.0.0.1:7342: start the TNC program; Fldigi listens there unless its settings "
               "say otherwise.";
    // Port 9001 belongs to no program known here, so the help falls back to asking for the port to
    // be checked. The capitals of the typed name are kept.
    QTest::newRow("refused at another port, named as typed")
            << Kind::ConnectionRefused << "Radio-Pi.local:9001" << 9001
            << "Nothing listens at Radio-Pi.local:9001: start the TNC program, and check the port it listens at.";
    // The port is 8001 again, yet Dire Wolf is not mentioned: without an address for the host,
    // nothing is known about what listens there.
    QTest::newRow("host not found") << Kind::HostNotFound << "radio-pi.local:8001" << 8001
                                    << "No machine was found by the name in radio-pi.local:8001: check the name, or "
                                       "type the machine's address instead.";
    // The 5 seconds are part of the expected words, here and in the next row; a change of the time
    // shown in the help has to be made in these rows too.
    QTest::newRow("lookup timed out")
            << Kind::LookupTimedOut << "tnc.example:8001" << 8001
            << "The name in tnc.example:8001 could not be looked up within 5 seconds: check the network's name "
               "server, or type the machine's address instead.";
    QTest::newRow("no answer") << Kind::NoAnswer << "radio-pi.local:8001" << 8001
                               << "radio-pi.local:8001 did not answer within 5 seconds: check that the machine is on "
                                  "and on the network, and that no firewall blocks the port.";
    QTest::newRow("network unreachable") << Kind::NetworkUnreachable << "radio-pi.lan:8001" << 8001
                                         << "This machine has no way to radio-pi.lan:8001 on the network: check its "
                                            "network connection and the address.";
    // Nothing follows the colon, so there is no port to give and the row passes 0. The help shows
    // how a name is formed instead of speaking of a machine.
    QTest::newRow("a name that can be no TNC's")
            << Kind::NetworkNameFault << "localhost:" << 0
            << "A TNC on the network is named HOST:PORT, such as localhost:8001, or [::1]:8001 for an IPv6 address.";
}

void OpenFailureTextTest::networkHelp()
{
    QFETCH(OpenFailure::Kind, kind);
    QFETCH(QString, name);
    QFETCH(int, port);
    QFETCH(QString, help);

    // The lists of TNC programs found on the machine stay empty, so the refused rows see the
    // advice by port number with no listing after it.
    OpenFailure::Cause cause = kindCause(kind);
    cause.typedName = name;
    cause.tcpPort = quint16(port);
    // Without the word joiners that keep the name on one line.
    QCOMPARE(OpenFailureText::help(cause).remove(QChar(0x2060)), help);
}

// The help is built of two parts: a first sentence that depends on whether a program without KISS
// runs here, and a listing that follows only if some program listens.
void OpenFailureTextTest::refusedNamesTheTncProgramsListening_data()
{
    QTest::addColumn<QList<KissServers::Server>>("listening");
    QTest::addColumn<QStringList>("kissless");
    QTest::addColumn<QString>("help");

    // This test compares without removing word joiners, so the typed name is expected just as
    // shownPortName() gives it, while the names in the listing are plain text.
    const QString nothing = QStringLiteral("Nothing listens at %1: start the TNC program, and check the port it "
                                           "listens at.")
                                    .arg(shownPortName(QStringLiteral("localhost:8010")));
    const KissServers::Server direWolf{8001, QStringLiteral("Dire Wolf"), QStringLiteral("direwolf"),
                                       KissServers::Holder::Program};
    // Differs from the entry above in its holder too, which is Unknown; the listing still shows it
    // the same way, by port and program name.
    const KissServers::Server fldigi{7342, QStringLiteral("Fldigi"), QString(), KissServers::Holder::Unknown};
    QTest::newRow("none") << QList<KissServers::Server>() << QStringList() << nothing;
    QTest::newRow("Dire Wolf") << QList<KissServers::Server>{direWolf} << QStringList()
                               << nothing
                    + QStringLiteral(" These TNC programs listen on this machine: "
                                     "localhost:8001 (Dire Wolf).");
    // Listed in the order of the list handed in, not by port number: 8001 comes before 7342.
    QTest::newRow("two of them") << QList<KissServers::Server>{direWolf, fldigi} << QStringList()
                                 << nothing
                    + QStringLiteral(" These TNC programs listen on this machine: localhost:8001 (Dire Wolf), "
                                     "localhost:7342 (Fldigi).");
    // Dire Wolf with KISSPORT 0: worded as at its AGW port, not as if it were to be started.
    const QString kissless = QStringLiteral("Nothing listens at %1. Dire Wolf runs here, and takes KISS at no TCP "
                                            "port: give it a KISS port in its settings, and open that.")
                                     .arg(shownPortName(QStringLiteral("localhost:8010")));
    // Nothing is listening, but a running program is known to take no KISS. Its sentence replaces
    // the advice to start the TNC program, which would be wrong for one that already runs.
    QTest::newRow("Dire Wolf without KISS")
            << QList<KissServers::Server>() << QStringList{QStringLiteral("Dire Wolf")} << kissless;
    // Both parts at once: the sentence on Dire Wolf comes first, then the listing of what can be
    // opened instead.
    QTest::newRow("Dire Wolf without KISS, Fldigi with")
            << QList<KissServers::Server>{fldigi} << QStringList{QStringLiteral("Dire Wolf")}
            << kissless + QStringLiteral(" These TNC programs listen on this machine: localhost:7342 (Fldigi).");
}

void OpenFailureTextTest::refusedNamesTheTncProgramsListening()
{
    QFETCH(QList<KissServers::Server>, listening);
    QFETCH(QStringList, kissless);
    QFETCH(QString, help);

    OpenFailure::Cause cause = kindCause(OpenFailure::Kind::ConnectionRefused);
    // Port 8010 is none of the ports with a usual program, unlike 8001, 8100 or 7342, so the only
    // program names in the help come from the two lists.
    cause.typedName = QStringLiteral("localhost:8010");
    cause.tcpPort = 8010;
    cause.listeningTncs = listening;
    cause.kisslessTncs = kissless;
    QCOMPARE(OpenFailureText::help(cause), help);
}

// Reason and help share the work: the reason says what the port is, the help says where the
// program does take KISS, or that it takes it nowhere.
void OpenFailureTextTest::agwPort_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QList<quint16>>("kissPorts");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("help");

    QTest::newRow("with its KISS ports") << "Dire Wolf" << QList<quint16>{8001, 8123}
                                         << shownPortName(QStringLiteral("localhost:8000"))
                    + QStringLiteral(" is the AGW port of Dire Wolf, which takes no KISS.")
                                         << "Dire Wolf takes KISS at localhost:8001, localhost:8123.";
    // An empty list of KISS ports turns the help from naming ports into telling the user to set
    // one up.
    QTest::newRow("with no KISS port known")
            << "QtSoundModem" << QList<quint16>()
            << shownPortName(QStringLiteral("localhost:8000"))
                    + QStringLiteral(" is the AGW port of QtSoundModem, which takes no KISS.")
            << "QtSoundModem runs here, and takes KISS at no TCP port: give it a KISS port in its settings, and open "
               "that.";
}

void OpenFailureTextTest::agwPort()
{
    QFETCH(QString, program);
    QFETCH(QList<quint16>, kissPorts);
    QFETCH(QString, reason);
    QFETCH(QString, help);

    OpenFailure::Cause cause = kindCause(OpenFailure::Kind::AgwPort);
    cause.typedName = QStringLiteral("localhost:8000");
    cause.tcpPort = 8000;
    cause.tncProgram = program;
    cause.kissPorts = kissPorts;
    // Both texts are taken from the same cause, as they have to fit together. The typed name is in
    // the reason; the help names the ports to use instead.
    QCOMPARE(OpenFailureText::reason(cause), reason);
    QCOMPARE(OpenFailureText::help(cause), help);
}

// Each name is paired with the fault that parsing must find in it and the sentence the user then
// reads.
void OpenFailureTextTest::networkNameReason_data()
{
    using PortAddress::Fault;
    QTest::addColumn<QString>("name");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no host") << ":8001" << Fault::NoHost << ":8001 names no host before the colon.";
    QTest::newRow("no port") << "localhost:" << Fault::NoPort << "localhost: names no TCP port after the host.";
    // This fault and the one in the next row, a number outside the range, are told apart by the
    // parser but share one sentence, since the cure is the same: a number from 1 to 65535.
    QTest::newRow("port by name") << "localhost:kiss" << Fault::PortNotANumber
                                  << "The TCP port in localhost:kiss must be a number from 1 to 65535.";
    QTest::newRow("port out of range") << "localhost:0" << Fault::PortOutOfRange
                                       << "The TCP port in localhost:0 must be a number from 1 to 65535.";
    // Without brackets the end of the address cannot be told: ::1:8001 as a whole is a valid IPv6
    // address, so the last group is not taken for a port.
    QTest::newRow("IPv6 address without brackets")
            << "::1:8001" << Fault::UnbracketedIpv6 << "::1:8001 has an IPv6 address without brackets around it.";
    // The space makes the host impossible; the port after the colon is in order, so the fault is
    // the host's alone.
    QTest::newRow("bad host") << "radio pi:8001" << Fault::BadHost
                              << "radio pi:8001 has no host name or address before the colon that a machine could "
                                 "have.";
    // Whether a zone is known depends on the interfaces of the machine the test runs on, so the
    // row needs a name that no machine is likely to have.
    QTest::newRow("zone that names no interface")
            << "[fe80::1%pelkor-none]:8001" << Fault::UnknownZone
            << "[fe80::1%pelkor-none]:8001 names a network interface after the % sign that this machine does not have.";
}

void OpenFailureTextTest::networkNameReason()
{
    QFETCH(QString, name);
    QFETCH(PortAddress::Fault, fault);
    QFETCH(QString, reason);

    // The name goes through the real parser first. If it finds another fault, QCOMPARE ends the
    // row here, before the wording for the expected fault is looked at.
    QCOMPARE(PortAddress::parse(name).fault, fault);
    OpenFailure::Cause cause = kindCause(OpenFailure::Kind::NetworkNameFault);
    cause.typedName = name;
    cause.nameFault = fault;
    // The system never saw the name: what it said before stands for nothing.
    cause.systemReason = QStringLiteral("Connection refused");
    // The reason quotes the typed name with word joiners in it; they are taken out so that the
    // rows can be written as plain text.
    QCOMPARE(OpenFailureText::reason(cause).remove(QChar(0x2060)), reason);
}

// Runs the tests with no application object, which is enough as the texts are worked out from
// plain values. A test added here that needs windows or an event loop would need another main
// macro.
QTEST_APPLESS_MAIN(OpenFailureTextTest)
#include "tst_openfailuretext.moc"
