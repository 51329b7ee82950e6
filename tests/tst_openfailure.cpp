#include "openfailure.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// The sentence of help a failed open adds to the system's reason, by what went wrong.
class OpenFailureTest : public QObject
{
    Q_OBJECT

private slots:
    void help_data();
    void help();
    void deniedByFileMode_data();
    void deniedByFileMode();
};

void OpenFailureTest::help_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<bool>("deniedByFileMode");
    QTest::addColumn<QStringList>("foundPorts");
    QTest::addColumn<QString>("help");

    const QString dialout = QStringLiteral("Serial devices belong to the dialout group: join it with \"sudo usermod "
                                           "-aG dialout $USER\", then log out and in again.");
    const QString busy = QStringLiteral("Another program may hold it: another terminal program, a second tester "
                                        "or, on Linux, ModemManager (which probes /dev/ttyACM* devices) or brltty "
                                        "(which grabs some USB serial adapters).");
    const QStringList ports{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")};

    QTest::newRow("file mode keeps the user out") << QSerialPort::PermissionError << true << ports << dialout;
    // TIOCEXCL held by another process, or its lock file: the mode would let the user in.
    QTest::newRow("held by another") << QSerialPort::PermissionError << false << ports << busy;
    QTest::newRow("no such device, ports found") << QSerialPort::DeviceNotFoundError << false << ports
                                                 << "This machine has these serial ports: /dev/ttyS0, /dev/ttyUSB0.";
    QTest::newRow("no such device, none found") << QSerialPort::DeviceNotFoundError << false << QStringList()
                                                << "No serial port was found on this machine.";
    QTest::newRow("no such device on Windows")
            << QSerialPort::DeviceNotFoundError << false << QStringList{QStringLiteral("COM3")}
            << "This machine has these serial ports: COM3.";
    // No usual cause to name: the system's reason stands alone.
    QTest::newRow("device failed") << QSerialPort::ResourceError << false << ports << QString();
    QTest::newRow("unsupported") << QSerialPort::UnsupportedOperationError << false << ports << QString();
    QTest::newRow("unknown") << QSerialPort::UnknownError << true << ports << QString();
}

void OpenFailureTest::help()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(bool, deniedByFileMode);
    QFETCH(QStringList, foundPorts);
    QFETCH(QString, help);

    QCOMPARE(OpenFailure::help(OpenFailure::kindOf(error, deniedByFileMode), foundPorts), help);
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
}

QTEST_GUILESS_MAIN(OpenFailureTest)
#include "tst_openfailure.moc"
