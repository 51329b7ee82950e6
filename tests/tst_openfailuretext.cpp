// SPDX-License-Identifier: GPL-3.0-or-later

#include "openfailuretext.h"

#include <QTest>

// What the window tells of a port that would not open: the reason, and the help the facts of
// the failure call for, by the device's owner, group and mode, a lock file left behind, or the
// ports the machine has.
class OpenFailureTextTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared, and calls each _data slot first to fill the
    // table its namesake then runs through row by row. The pairing is by name alone, so renaming
    // one slot of a pair means renaming the other.
    void reason_data();
    void reason();
    void help_data();
    void help();
};

namespace {

// The three flags at the end are all bool, so a swapped pair would still compile:
// accessCause("root", "dialout", 0660, true) sets userInGroup and leaves sessionInGroup and
// loginConsole false.
OpenFailure::Cause accessCause(const QString &owner, const QString &group, uint mode, bool userInGroup = false,
                               bool sessionInGroup = false, bool loginConsole = false)
{
    OpenFailure::Cause cause;
    cause.kind = OpenFailure::Kind::AccessDenied;
    // The values are matched to the members by position. The third is worked out from the group's
    // name, so that a row cannot contradict itself: "root" gives true, "dialout" false.
    cause.access = {owner, group, group == QLatin1String("root"), mode, userInGroup, sessionInGroup, loginConsole};
    return cause;
}

// Everything but the kind keeps its default. Callers whose kind needs more set it afterwards, as
// the stale lock row does with lockFile and reason() with systemReason.
OpenFailure::Cause kindCause(OpenFailure::Kind kind)
{
    OpenFailure::Cause cause;
    cause.kind = kind;
    return cause;
}

} // namespace

void OpenFailureTextTest::reason_data()
{
    QTest::addColumn<OpenFailure::Kind>("kind");
    QTest::addColumn<QString>("reason");

    // reason() puts this same text in the cause, so the two literals must stay equal or the rows
    // that expect it back will fail.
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
    // Set for every kind, so the rows for names no device can have also show that the library's
    // words are replaced, not just filled in where there are none.
    cause.systemReason = QStringLiteral("Permission error while locking the device");
    QCOMPARE(OpenFailureText::reason(cause), reason);
}

void OpenFailureTextTest::help_data()
{
    // QFETCH in help() looks the columns up by these names and expects these types; a mismatch
    // shows up only when the test runs.
    QTest::addColumn<OpenFailure::Cause>("cause");
    QTest::addColumn<QStringList>("foundPorts");
    // Rows may stream plain literals into this column: Qt Test turns them into a QString from
    // UTF-8, which the arrow in the login console row relies on.
    QTest::addColumn<QString>("help");

    const QStringList ports{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")};
    // One arg() call fills both places marked %1, so join.arg("dialout") names the group in the
    // sentence and in the command.
    const QString join = QStringLiteral("The device belongs to the %1 group: join it with \"sudo usermod -aG %1 "
                                        "$USER\", then log out and in again.");
    // The mode goes in as text, because the expected message shows it in octal with its leading
    // zero, as in 0600.
    const QString noGroup = QStringLiteral("The device belongs to the user %1 and the group %2 with mode %3, which "
                                           "lets no other user read and write it, so joining a group would not "
                                           "help. Check that this is the TNC's port.");

    QTest::newRow("dialout device") << accessCause("root", "dialout", 0660) << ports << join.arg("dialout");
    // Arch Linux gives serial devices to uucp.
    QTest::newRow("uucp device") << accessCause("root", "uucp", 0660) << ports << join.arg("uucp");
    // Differs from the dialout row in userInGroup alone, which turns the advice from joining the
    // group to logging in again.
    QTest::newRow("joined, not yet logged in again")
            << accessCause("root", "dialout", 0660, true) << ports
            << "You belong to the dialout group, which may use the device, but this session began before you "
               "joined it: log out and in again.";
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
    // The group here is not root's, so the mode alone rules out joining: 0600 gives the group
    // neither read nor write.
    QTest::newRow("another user's device")
            << accessCause("alice", "alice", 0600) << ports << noGroup.arg("alice", "alice", "0600");

    // TIOCEXCL held by another process, or its lock file: the mode would let the user in.
    QTest::newRow("held by another") << kindCause(OpenFailure::Kind::Busy) << ports
                                     << "Another program may hold it: another terminal program, a second tester "
                                        "or, on Linux, ModemManager (which probes /dev/ttyACM* devices) or brltty "
                                        "(which grabs some USB serial adapters).";
    // A kind apart from Busy, with its own advice; the ports found are not listed in it.
    QTest::newRow("held by another on Windows")
            << kindCause(OpenFailure::Kind::OpenElsewhere) << QStringList{QStringLiteral("COM3")}
            << "Another program has the port open: close it, then open the port again. Device Manager shows which "
               "COM port the adapter has, under \"Ports (COM & LPT)\".";
    // The lock file's path is expected twice in the help, once as the culprit and once in the
    // command that removes it.
    OpenFailure::Cause stale = kindCause(OpenFailure::Kind::StaleLock);
    stale.lockFile = QStringLiteral("/var/lock/LCK..ttyUSB0");
    QTest::newRow("stale lock file") << stale << ports
                                     << "A stale lock file blocks the port: /var/lock/LCK..ttyUSB0 was left behind "
                                        "by a program that is no longer running. Remove it with \"sudo rm "
                                        "/var/lock/LCK..ttyUSB0\", then open the port again.";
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
    // With no ports given, this row takes the other ending from the control character row, so the
    // two cover both.
    QTest::newRow("name too long") << kindCause(OpenFailure::Kind::NameTooLong) << QStringList()
                                   << "No serial port was found on this machine.";
    // No usual cause to name: the system's reason stands alone.
    QTest::newRow("other") << kindCause(OpenFailure::Kind::Other) << ports << QString();
}

void OpenFailureTextTest::help()
{
    QFETCH(OpenFailure::Cause, cause);
    QFETCH(QStringList, foundPorts);
    QFETCH(QString, help);

    // The help reads the ports from the cause, so they must be in place before the call. QFETCH
    // made a local copy, and the table's row stays as it was.
    cause.foundPorts = foundPorts;
    QCOMPARE(OpenFailureText::help(cause), help);
}

// No application object is created, so code tested here must not need one, nor an event loop.
QTEST_APPLESS_MAIN(OpenFailureTextTest)
#include "tst_openfailuretext.moc"
