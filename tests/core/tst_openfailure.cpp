// SPDX-License-Identifier: GPL-3.0-or-later

#include "openfailure.h"
#include "pseudoterminal.h"

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(std::optional<OpenFailure::Kind>)

// What the file system says of a port that would not open, or must not be opened: the device's
// owner, group and mode, a lock file left behind, a name that no device can have.
class OpenFailureTest : public QObject
{
    Q_OBJECT

private slots:
    void unfitName_data();
    void unfitName();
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

void OpenFailureTest::unfitName_data()
{
    QTest::addColumn<QString>("name"); // %1: a directory of the test's own
    QTest::addColumn<std::optional<OpenFailure::Kind>>("unfit");

    const std::optional<OpenFailure::Kind> fit;
    QTest::newRow("device path") << QStringLiteral("/dev/ttyUSB0") << fit;
    QTest::newRow("bare name") << QStringLiteral("ttyS0") << fit;
    QTest::newRow("Windows name") << QStringLiteral("COM3") << fit;
    QTest::newRow("missing device") << QStringLiteral("%1/no-such-port") << fit;
    QTest::newRow("long, but not too long") << QStringLiteral("%1/") + QString(150, QLatin1Char('x')) << fit;
    const std::optional<OpenFailure::Kind> control = OpenFailure::Kind::ControlCharacter;
    QTest::newRow("NUL") << QStringLiteral("/dev/pts/3%1junk").arg(QChar(0)) << control;
    QTest::newRow("tab") << QStringLiteral("/dev/tty\tS0") << control;
    QTest::newRow("delete") << QStringLiteral("/dev/ttyS0\x7f") << control;
    QTest::newRow("escape") << QStringLiteral("\x1b[2J") << control;
    const std::optional<OpenFailure::Kind> tooLong = OpenFailure::Kind::NameTooLong;
    QTest::newRow("a component of 300 characters") << QStringLiteral("%1/") + QString(300, QLatin1Char('x')) << tooLong;
    QTest::newRow("a bare name of 300 characters") << QString(300, QLatin1Char('x')) << tooLong;
    // The device's own name would do, but the lock file named after its whole path would not.
    QTest::newRow("too long for its lock file") << QStringLiteral("%1/") + QString(254, QLatin1Char('x')) << tooLong;
    QTest::newRow("a path of 6000 characters") << QStringLiteral("%1") + QStringLiteral("/a").repeated(3000) << tooLong;
}

void OpenFailureTest::unfitName()
{
    QFETCH(QString, name);
    QFETCH(std::optional<OpenFailure::Kind>, unfit);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(OpenFailure::unfitName(name.contains(QLatin1String("%1")) ? name.arg(dir.path()) : name), unfit);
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
    QCOMPARE(OpenFailure::causeOf(OpenFailure::Kind::AccessDenied, path).kind,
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
