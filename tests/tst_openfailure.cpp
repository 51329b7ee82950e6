// SPDX-License-Identifier: GPL-3.0-or-later

#include "openfailure.h"
#include "pseudoterminal.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(OpenFailure::Cause)

// The help a failed open adds to the system's reason, by what the file system says went wrong:
// the device's owner, group and mode, and a lock file left behind.
class OpenFailureTest : public QObject
{
    Q_OBJECT

private slots:
    void help_data();
    void help();
    void deniedByFileMode_data();
    void deniedByFileMode();
    void deviceAccess();
    void loginConsole_data();
    void loginConsole();
    void lockFilePath_data();
    void lockFilePath();
    void lockFileIsQtSerialPorts();
    void isStaleLock_data();
    void isStaleLock();
};

namespace {

OpenFailure::Cause accessCause(const QString &owner, const QString &group, uint mode, bool userInGroup = false,
                               bool sessionInGroup = false, bool loginConsole = false)
{
    OpenFailure::Cause cause;
    cause.kind = OpenFailure::Kind::AccessDenied;
    cause.access = {owner, group, group == QLatin1String("root"), mode, userInGroup, sessionInGroup, loginConsole};
    return cause;
}

OpenFailure::Cause kindCause(OpenFailure::Kind kind)
{
    OpenFailure::Cause cause;
    cause.kind = kind;
    return cause;
}

// The id of a process that has been and gone.
qint64 deadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

void OpenFailureTest::help_data()
{
    QTest::addColumn<OpenFailure::Cause>("cause");
    QTest::addColumn<QStringList>("foundPorts");
    QTest::addColumn<QString>("help");

    const QStringList ports{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")};
    const QString join = QStringLiteral("The device belongs to the %1 group: join it with \"sudo usermod -aG %1 "
                                        "$USER\", then log out and in again.");
    const QString noGroup = QStringLiteral("The device belongs to the user %1 and the group %2 with mode %3, which "
                                           "lets no other user read and write it, so joining a group would not "
                                           "help. Check that this is the TNC's port.");

    QTest::newRow("dialout device") << accessCause("root", "dialout", 0660) << ports << join.arg("dialout");
    // Arch Linux gives serial devices to uucp.
    QTest::newRow("uucp device") << accessCause("root", "uucp", 0660) << ports << join.arg("uucp");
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
    QTest::newRow("another user's device")
            << accessCause("alice", "alice", 0600) << ports << noGroup.arg("alice", "alice", "0600");

    // TIOCEXCL held by another process, or its lock file: the mode would let the user in.
    QTest::newRow("held by another") << kindCause(OpenFailure::Kind::Busy) << ports
                                     << "Another program may hold it: another terminal program, a second tester "
                                        "or, on Linux, ModemManager (which probes /dev/ttyACM* devices) or brltty "
                                        "(which grabs some USB serial adapters).";
    OpenFailure::Cause stale = kindCause(OpenFailure::Kind::StaleLock);
    stale.lockFile = QStringLiteral("/var/lock/LCK..ttyUSB0");
    QTest::newRow("stale lock file") << stale << ports
                                     << "A stale lock file blocks the port: /var/lock/LCK..ttyUSB0 was left behind "
                                        "by a program that is no longer running. Remove it with \"sudo rm "
                                        "/var/lock/LCK..ttyUSB0\", then open the port again.";
    QTest::newRow("no such device, ports found") << kindCause(OpenFailure::Kind::NoSuchDevice) << ports
                                                 << "This machine has these serial ports: /dev/ttyS0, /dev/ttyUSB0.";
    QTest::newRow("no such device, none found") << kindCause(OpenFailure::Kind::NoSuchDevice) << QStringList()
                                                << "No serial port was found on this machine.";
    QTest::newRow("no such device on Windows")
            << kindCause(OpenFailure::Kind::NoSuchDevice) << QStringList{QStringLiteral("COM3")}
            << "This machine has these serial ports: COM3.";
    // No usual cause to name: the system's reason stands alone.
    QTest::newRow("other") << kindCause(OpenFailure::Kind::Other) << ports << QString();
}

void OpenFailureTest::help()
{
    QFETCH(OpenFailure::Cause, cause);
    QFETCH(QStringList, foundPorts);
    QFETCH(QString, help);

    QCOMPARE(OpenFailure::help(cause, foundPorts), help);
}

void OpenFailureTest::deniedByFileMode_data()
{
    QTest::addColumn<QString>("file"); // in a directory of the test's own; empty: none made
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("denied");

    const int readWrite = int(QFile::ReadOwner | QFile::WriteOwner);
    QTest::newRow("readable and writable") << QStringLiteral("tty") << readWrite << false;
    // Root passes any file mode, and so would open the device.
    QTest::newRow("no access") << QStringLiteral("tty") << 0 << (::geteuid() != 0);
    QTest::newRow("no such file") << QString() << 0 << false;
}

void OpenFailureTest::deniedByFileMode()
{
    QFETCH(QString, file);
    QFETCH(int, permissions);
    QFETCH(bool, denied);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(file.isEmpty() ? QStringLiteral("missing") : file);
    if (!file.isEmpty()) {
        QFile device(path);
        QVERIFY(device.open(QIODevice::WriteOnly));
        QVERIFY(device.setPermissions(QFile::Permissions(permissions)));
    }
    QCOMPARE(OpenFailure::deniedByFileMode(path), denied);
    // Then the cause of a permission error is the file mode, or another program.
    QCOMPARE(OpenFailure::causeOf(QSerialPort::PermissionError, path).kind,
             denied ? OpenFailure::Kind::AccessDenied : OpenFailure::Kind::Busy);
}

// A file of the test's own, with a terminal's mode: its owner and group are this user's own.
void OpenFailureTest::deviceAccess()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tty"));
    QFile device(path);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QVERIFY(device.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup));

    const OpenFailure::DeviceAccess access = OpenFailure::deviceAccess(path);
    QCOMPARE(access.owner, QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
    QCOMPARE(access.group, QString::fromLocal8Bit(::getgrgid(::getegid())->gr_name));
    QCOMPARE(access.groupIsRoot, ::getegid() == 0);
    QCOMPARE(access.mode, 0620u);
    QVERIFY(access.sessionInGroup);
    QVERIFY(access.userInGroup);
    // A terminal's mode on a file that is no terminal.
    QVERIFY(!access.loginConsole);
}

void OpenFailureTest::loginConsole_data()
{
    QTest::addColumn<QString>("device"); // empty: a pseudo-terminal of the test's own
    QTest::addColumn<bool>("loginConsole");

    // The kind of terminal a login over SSH holds, of the tty group with mode 0620.
    QTest::newRow("pseudo-terminal") << QString() << true;
    QTest::newRow("device everyone may use") << QStringLiteral("/dev/null") << false;
}

void OpenFailureTest::loginConsole()
{
    QFETCH(QString, device);
    QFETCH(bool, loginConsole);

    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    const QString path = device.isEmpty() ? terminal.devicePath() : device;
    if (device.isEmpty()) {
        // Where pseudo-terminals are mounted with other defaults, the test gives its own that mode.
        const group *tty = ::getgrnam("tty");
        const QByteArray file = QFile::encodeName(path);
        if (!tty || ::chown(file.constData(), uid_t(-1), tty->gr_gid) != 0 || ::chmod(file.constData(), 0620) != 0)
            QSKIP("The test's pseudo-terminal cannot be given to the tty group");
    }
    QCOMPARE(OpenFailure::deviceAccess(path).loginConsole, loginConsole);
}

void OpenFailureTest::lockFilePath_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("device path") << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("LCK..ttyUSB0");
    QTest::newRow("bare name") << QStringLiteral("ttyUSB0") << QStringLiteral("LCK..ttyUSB0");
    QTest::newRow("by-id path") << QStringLiteral("/dev/serial/by-id/usb-FTDI_X-if00-port0")
                                << QStringLiteral("LCK..serial_by-id_usb-FTDI_X-if00-port0");
    QTest::newRow("outside /dev") << QStringLiteral("/srv/tnc") << QStringLiteral("LCK.._srv_tnc");
}

void OpenFailureTest::lockFilePath()
{
    QFETCH(QString, portName);
    QFETCH(QString, fileName);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString readOnly = dir.filePath(QStringLiteral("read-only"));
    const QString writable = dir.filePath(QStringLiteral("writable"));
    QVERIFY(QDir().mkdir(readOnly) && QDir().mkdir(writable));
    const QStringList directories{dir.filePath(QStringLiteral("missing")), readOnly, writable};
    const QFile::Permissions readAndEnter = QFile::ReadOwner | QFile::ExeOwner;

    // The first directory that may be written, past one that is missing and one that may not be.
    QVERIFY(QFile::setPermissions(readOnly, readAndEnter));
    const QString first = ::geteuid() == 0 ? readOnly : writable;
    QCOMPARE(OpenFailure::lockFilePath(portName, directories), first + QLatin1Char('/') + fileName);

    // A directory that holds the lock file already is taken, written to or not.
    QVERIFY(QFile::setPermissions(readOnly, readAndEnter | QFile::WriteOwner));
    QFile lock(readOnly + QLatin1Char('/') + fileName);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    QVERIFY(QFile::setPermissions(readOnly, readAndEnter));
    QCOMPARE(OpenFailure::lockFilePath(portName, directories), lock.fileName());
    QVERIFY(QFile::setPermissions(readOnly, readAndEnter | QFile::WriteOwner));

    QCOMPARE(OpenFailure::lockFilePath(portName, {dir.filePath(QStringLiteral("missing"))}), QString());
}

// The lock file named is the one Qt Serial Port takes while the port is open, and lets go after.
void OpenFailureTest::lockFileIsQtSerialPorts()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    const QString lock = OpenFailure::lockFilePath(device.devicePath());
    QVERIFY(!lock.isEmpty());
    QVERIFY(!QFile::exists(lock));

    QSerialPort port(device.devicePath());
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    QVERIFY2(QFile::exists(lock), qPrintable(lock));
    QVERIFY(!OpenFailure::isStaleLock(lock));
    port.close();
    QVERIFY(!QFile::exists(lock));
}

void OpenFailureTest::isStaleLock_data()
{
    QTest::addColumn<QByteArray>("contents"); // empty: no file
    QTest::addColumn<bool>("stale");

    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray dead = QByteArray::number(deadPid());
    const QByteArray alive = QByteArray::number(QCoreApplication::applicationPid());
    QTest::newRow("process gone") << dead + "\npelkor-tester\n" + host + '\n' << true;
    QTest::newRow("process running") << alive + "\npelkor-tester\n" + host + '\n' << false;
    // Another user's process is there, though it may not be signalled.
    QTest::newRow("init") << QByteArray("1\ninit\n") + host + '\n' << false;
    QTest::newRow("another machine's process") << dead + "\npelkor-tester\nelsewhere.invalid\n" << false;
    // As minicom and other UUCP-style programs write it.
    QTest::newRow("uucp style, process gone") << QByteArray(10 - dead.size(), ' ') + dead + '\n' << true;
    QTest::newRow("no number") << QByteArray("pelkor\n") << false;
    QTest::newRow("no process id") << QByteArray("0\n") << false;
    QTest::newRow("out of range") << QByteArray("99999999999999\n") << false;
    QTest::newRow("empty file") << QByteArray("\n") << false;
    QTest::newRow("no file") << QByteArray() << false;
}

void OpenFailureTest::isStaleLock()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, stale);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("LCK..ttyUSB0"));
    if (!contents.isEmpty()) {
        QFile lock(path);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        QCOMPARE(lock.write(contents), contents.size());
    }
    QCOMPARE(OpenFailure::isStaleLock(path), stale);
}

QTEST_GUILESS_MAIN(OpenFailureTest)
#include "tst_openfailure.moc"
