// SPDX-License-Identifier: GPL-3.0-or-later

#include "devicefaults.h"
#include "framebytes.h"
#include "openfailuretext.h"
#include "pseudoterminal.h"
#include "testerwindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScreen>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <ctime>
#include <memory>

// The window's port against real pseudo-terminals: what is opened, with which line settings,
// when it is released, and what the user is told when it fails.
class SerialPortTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void initialState();
    void opensWithChosenRate_data();
    void opensWithChosenRate();
    void rateChangeReachesOpenPort();
    void portNameChangeClosesPort();
    void typingWhileClosedOpensNothing();
    void failedOpenIsShown_data();
    void failedOpenIsShown();
    void unusableNameIsTold_data();
    void unusableNameIsTold();
    void nameNoDeviceCanHaveIsRefused_data();
    void nameNoDeviceCanHaveIsRefused();
    void vanishedDeviceIsClosedOnce();
    void pendingOutputIsWrittenBeforeClosing_data();
    void pendingOutputIsWrittenBeforeClosing();
    void closingKeepsTheWindowResponsive();
    void closingPortTakesNothing();
    void deviceVanishingWhileClosing_data();
    void deviceVanishingWhileClosing();
    void slowTransmitterKeepsTheWindowResponsive();
    void fullOutputBufferKeepsThePortOpen();
    void staleInputIsNotReported();
};

namespace {

speed_t speedFor(int rate)
{
    switch (rate) {
    case 1200:
        return B1200;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 2400:
        return B2400;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    }
    return B0;
}

constexpr qsizetype FrameSize = 34;
// More than a pseudo-terminal holds: the rest stays queued in the tester.
constexpr int QueuedFrames = 1000;

// Presses "Transmit KISS Frame" count times in one turn of the event loop.
void queueFrames(TesterWindow &window, int count)
{
    window.callsign->setText(QStringLiteral("Q0QQ"));
    for (int i = 0; i < count; ++i)
        window.sendButton->click();
}

QString shownState(const TesterWindow &window)
{
    if (window.isShownClosing())
        return QStringLiteral("closing");
    return window.isShownClosed() ? QStringLiteral("closed") : QStringLiteral("open");
}

// A cause that names no device, with the machine's ports as the help lists them.
OpenFailure::Cause missingDevice(OpenFailure::Kind kind)
{
    OpenFailure::Cause cause;
    cause.kind = kind;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        cause.foundPorts.append(info.systemLocation());
    return cause;
}

double processCpuSeconds()
{
    timespec now = {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

void SerialPortTest::cleanup()
{
    DeviceFaults::clear();
}

void SerialPortTest::initialState()
{
    TesterWindow window;

    const QStringList ports
            = {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4"),
               QStringLiteral("COM5"), QStringLiteral("COM6"), QStringLiteral("COM7"), QStringLiteral("COM8")};
    // The machine's own ports follow them.
    QVERIFY(window.portBox->count() >= ports.size());
    for (int i = 0; i < ports.size(); ++i)
        QCOMPARE(window.portBox->itemText(i), ports.at(i));
    QVERIFY(window.portBox->isEditable());
    QCOMPARE(window.portBox->currentText(), QStringLiteral("COM1"));

    // The first four in their places, the later rates after them.
    const QList<int> rates = {1200, 4800, 9600, 19200, 2400, 38400, 57600, 115200};
    QCOMPARE(window.baudRateBox->count(), rates.size());
    for (int i = 0; i < rates.size(); ++i) {
        QCOMPARE(window.baudRateBox->itemText(i), QString::number(rates.at(i)));
        QCOMPARE(window.baudRateBox->itemData(i, Qt::UserRole), QVariant(rates.at(i)));
    }
    QCOMPARE(window.baudRateBox->currentText(), QStringLiteral("1200"));

    QVERIFY(window.isShownClosed());
    QVERIFY(window.warnings().isEmpty());
}

void SerialPortTest::opensWithChosenRate_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("rate");

    QTest::newRow("1200") << 0 << 1200;
    QTest::newRow("4800") << 1 << 4800;
    QTest::newRow("9600") << 2 << 9600;
    QTest::newRow("19200") << 3 << 19200;
    QTest::newRow("2400") << 4 << 2400;
    QTest::newRow("38400") << 5 << 38400;
    QTest::newRow("57600") << 6 << 57600;
    QTest::newRow("115200") << 7 << 115200;
}

void SerialPortTest::opensWithChosenRate()
{
    QFETCH(int, index);
    QFETCH(int, rate);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    const int listed = window.portBox->count();
    // Away and back, so that a rate chosen while closed is always a change.
    window.baudRateBox->setCurrentIndex((index + 1) % window.baudRateBox->count());
    window.baudRateBox->setCurrentIndex(index);
    window.open(device.devicePath());

    QVERIFY(window.isShownOpen());
    QCOMPARE(device.openCount(), 1);
    QCOMPARE(window.portBox->count(), listed);

    const termios line = device.settings();
    QCOMPARE(::cfgetospeed(&line), speedFor(rate));
    QCOMPARE(::cfgetispeed(&line), speedFor(rate));
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(line.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(0));
}

void SerialPortTest::rateChangeReachesOpenPort()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.open(device.devicePath());
    const termios before = device.settings();
    QCOMPARE(::cfgetospeed(&before), speed_t(B1200));

    window.baudRateBox->setCurrentIndex(3);

    const termios line = device.settings();
    QCOMPARE(::cfgetospeed(&line), speed_t(B19200));
    QCOMPARE(::cfgetispeed(&line), speed_t(B19200));
    QVERIFY(window.isShownOpen());
    QCOMPARE(device.openCount(), 1);
    window.transmit(QStringLiteral("Q0QQ"));
    QCOMPARE(device.receive(34).size(), 34);
}

void SerialPortTest::portNameChangeClosesPort()
{
    PseudoTerminal first;
    PseudoTerminal second;
    QVERIFY(first.isValid() && second.isValid());
    TesterWindow window;
    window.open(first.devicePath());
    QCOMPARE(first.openCount(), 1);

    window.portBox->setEditText(second.devicePath());

    QVERIFY(window.isShownClosed());
    QCOMPARE(first.openCount(), 0);
    QCOMPARE(second.openCount(), 0);

    QTest::mouseClick(window.openButton, Qt::LeftButton);
    QVERIFY(window.isShownOpen());
    QCOMPARE(first.openCount(), 0);
    QCOMPARE(second.openCount(), 1);

    // Picking a listed name closes too, and the name is read again at the next open.
    window.portBox->setCurrentIndex(2);
    QVERIFY(window.isShownClosed());
    QCOMPARE(second.openCount(), 0);
    QTest::mouseClick(window.openButton, Qt::LeftButton);
    QTRY_COMPARE(window.warnings().size(), 1);
    QVERIFY(TesterWindow::textOf(window.warnings().constFirst()).contains(QStringLiteral("COM3")));
}

void SerialPortTest::typingWhileClosedOpensNothing()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    const int listed = window.portBox->count();

    window.portBox->setFocus();
    window.portBox->lineEdit()->clear();
    QTest::keyClicks(window.portBox, device.devicePath());
    QCOMPARE(window.portBox->currentText(), device.devicePath());

    QVERIFY(window.isShownClosed());
    QCOMPARE(device.openCount(), 0);
    QVERIFY(window.warnings().isEmpty());

    QTest::mouseClick(window.openButton, Qt::LeftButton);
    QVERIFY(window.isShownOpen());
    QCOMPARE(device.openCount(), 1);
    QCOMPARE(window.portBox->count(), listed);
}

void SerialPortTest::failedOpenIsShown_data()
{
    QTest::addColumn<bool>("heldElsewhere");

    QTest::newRow("no such device") << false;
    QTest::newRow("device held by another port") << true;
}

void SerialPortTest::failedOpenIsShown()
{
    QFETCH(bool, heldElsewhere);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    QSerialPort holder(device.devicePath());
    // The port's lock file is named after the device: a name of this test's own.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString portName = dir.filePath(QStringLiteral("no-such-port"));
    QString reason = QStringLiteral("No such file or directory");
    QString help = OpenFailureText::help(missingDevice(OpenFailure::Kind::NoSuchDevice));
    if (heldElsewhere) {
        QVERIFY(holder.open(QIODevice::ReadWrite));
        portName = device.devicePath();
        QSerialPort contender(portName);
        QVERIFY(!contender.open(QIODevice::ReadWrite));
        reason = contender.errorString();
        OpenFailure::Cause busy;
        busy.kind = OpenFailure::Kind::Busy;
        help = OpenFailureText::help(busy);
    }

    TesterWindow window;
    window.open(portName);

    QVERIFY(window.isShownClosed());
    QTRY_COMPARE(window.warnings().size(), 1);
    QMessageBox *warning = window.warnings().constFirst();
    QCOMPARE(warning->icon(), QMessageBox::Warning);
    QCOMPARE(warning->windowModality(), Qt::WindowModal);
    QVERIFY2(TesterWindow::textOf(warning).contains(portName), qPrintable(TesterWindow::textOf(warning)));
    // The system's reason, then a paragraph on what usually helps.
    QCOMPARE(warning->informativeText(), reason + QStringLiteral("\n\n") + help);

    // The window is still responsive and the failure changed nothing else.
    warning->accept();
    QTRY_VERIFY(window.warnings().isEmpty());
    window.portBox->setEditText(QStringLiteral("COM2"));
    QVERIFY(window.isShownClosed());
}

void SerialPortTest::unusableNameIsTold_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QString>("textStart");
    QTest::addColumn<QString>("textEnd");

    QTest::newRow("empty") << QString() << QStringLiteral("No port name was given.") << QString();
    // As pasted into the wrong box; the directory is this run's own.
    const QString longName = QDir::tempPath() + QStringLiteral("/pelkor-")
            + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') + QString(10000, QLatin1Char('x'))
            + QStringLiteral("-end");
    QTest::newRow("ten thousand characters")
            << longName << QStringLiteral("Could not open the port ") + longName.left(20) << QStringLiteral("x-end.");
}

// Told in a warning that fits on the screen, and nothing is opened.
void SerialPortTest::unusableNameIsTold()
{
    QFETCH(QString, portName);
    QFETCH(QString, textStart);
    QFETCH(QString, textEnd);

    TesterWindow window;
    window.open(portName);

    QVERIFY(window.isShownClosed());
    QTRY_COMPARE(window.warnings().size(), 1);
    QMessageBox *warning = window.warnings().constFirst();
    const QString text = TesterWindow::textOf(warning);
    QVERIFY2(text.startsWith(textStart), qPrintable(text));
    QVERIFY2(text.endsWith(textEnd), qPrintable(text));
    QVERIFY2(text.size() < 100, qPrintable(text));
    QVERIFY(!warning->informativeText().isEmpty());
    const QRect screen = warning->screen()->availableGeometry();
    QTRY_VERIFY2(screen.contains(warning->frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2 px at %3, %4")
                                    .arg(warning->frameGeometry().width())
                                    .arg(warning->frameGeometry().height())
                                    .arg(warning->frameGeometry().x())
                                    .arg(warning->frameGeometry().y())));
    QVERIFY(screen.contains(warning->button(QMessageBox::Ok)->mapToGlobal(QPoint())));

    warning->accept();
    QTRY_VERIFY(window.warnings().isEmpty());
    QVERIFY(window.isShownClosed());
}

void SerialPortTest::nameNoDeviceCanHaveIsRefused_data()
{
    QTest::addColumn<QString>("suffix"); // to the device's path; empty: the name below
    QTest::addColumn<QString>("name"); // in a directory of the test's own
    QTest::addColumn<QString>("reason");

    // As a paste may carry it: the library would open the device itself, and leave its lock behind.
    QTest::newRow("NUL after the device's name")
            << QStringLiteral("%1junk").arg(QChar(0)) << QString()
            << "The name holds a control character, shown here as a dot, which no device name can have.";
    // The library failed to lock these, and blamed another program.
    const QString tooLong = QStringLiteral("The name is too long for a device name.");
    QTest::newRow("a component of 300 characters") << QString() << QString(300, QLatin1Char('x')) << tooLong;
    QTest::newRow("a path of 6000 characters")
            << QString() << QStringLiteral("a/").repeated(3000) + QStringLiteral("tnc") << tooLong;
}

// Told why, with the machine's ports, and nothing is opened.
void SerialPortTest::nameNoDeviceCanHaveIsRefused()
{
    QFETCH(QString, suffix);
    QFETCH(QString, name);
    QFETCH(QString, reason);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString portName = name.isEmpty() ? device.devicePath() + suffix : dir.filePath(name);
    QStringList machinePorts;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        machinePorts.append(info.systemLocation());
    const QString help = machinePorts.isEmpty()
            ? QStringLiteral("No serial port was found on this machine.")
            : QStringLiteral("This machine has these serial ports: %1.").arg(machinePorts.join(QStringLiteral(", ")));
    TesterWindow window;
    window.open(portName);

    QVERIFY(window.isShownClosed());
    QTRY_COMPARE(window.warnings().size(), 1);
    const QMessageBox *warning = window.warnings().constFirst();
    // A control character shows as the report lines show it.
    if (!suffix.isEmpty()) {
        QCOMPARE(TesterWindow::textOf(warning),
                 QStringLiteral("Could not open the port %1.junk.").arg(device.devicePath()));
    }
    QCOMPARE(warning->informativeText(), reason + QStringLiteral("\n\n") + help);
    QCOMPARE(device.openCount(), 0);
}

void SerialPortTest::vanishedDeviceIsClosedOnce()
{
    auto device = std::make_unique<PseudoTerminal>();
    QVERIFY(device->isValid());
    const QString path = device->devicePath();
    TesterWindow window;
    window.open(path);
    QVERIFY(window.isShownOpen());

    device->closeMaster();

    QTRY_VERIFY(window.isShownClosed());
    QTRY_COMPARE(window.warnings().size(), 1);
    QVERIFY(TesterWindow::textOf(window.warnings().constFirst()).contains(path));
    // Not the text of some older error that the library still holds.
    QCOMPARE(window.warnings().constFirst()->informativeText(),
             QStringLiteral("The device was disconnected or switched off."));

    // Nothing may keep reporting the dead device: the process stays idle.
    const double cpuBefore = processCpuSeconds();
    QTest::qWait(2000);
    const double cpuUsed = processCpuSeconds() - cpuBefore;
    QVERIFY2(cpuUsed < 0.5, qPrintable(QStringLiteral("%1 s of CPU in 2 s").arg(cpuUsed)));
    QCOMPARE(window.warnings().size(), 1);
}

void SerialPortTest::pendingOutputIsWrittenBeforeClosing_data()
{
    QTest::addColumn<QString>("closedBy");

    QTest::newRow("Close Port") << QStringLiteral("close");
    QTest::newRow("port name change") << QStringLiteral("rename");
    QTest::newRow("window destroyed") << QStringLiteral("destroy");
}

void SerialPortTest::pendingOutputIsWrittenBeforeClosing()
{
    QFETCH(QString, closedBy);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    auto window = std::make_unique<TesterWindow>();
    window->open(device.devicePath());
    QVERIFY(window->isShownOpen());

    // Both in the same turn of the event loop: the frame is still queued when the port closes.
    window->callsign->setText(QStringLiteral("Q0QQ"));
    window->sendButton->click();
    window->sendButton->click();
    if (closedBy == QLatin1String("close"))
        window->closeButton->click();
    else if (closedBy == QLatin1String("rename"))
        window->portBox->setEditText(QStringLiteral("COM2"));
    else
        window.reset();

    if (window)
        QTRY_VERIFY(window->isShownClosed());
    QCOMPARE(device.openCount(), 0);
    QCOMPARE(device.receiveFor(1000).size(), 68);
}

// A device that takes nothing for 3 s after "Close Port": the window answers all along, shows
// that the port is closing, and every queued frame arrives whole before the port closes.
void SerialPortTest::closingKeepsTheWindowResponsive()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.open(device.devicePath());
    QVERIFY(window.isShownOpen());
    queueFrames(window, QueuedFrames);

    // The states the window shows, taken as each change reaches it: the session tells the window
    // first, so the buttons have changed when this hears of it.
    QStringList states;
    std::atomic_bool deviceReads{false};
    bool closedBeforeDeviceRead = false;
    auto *session = window.dialog.findChild<PortSession *>();
    QVERIFY(session);
    QObject::connect(session, &PortSession::stateChanged, &window.dialog, [&] {
        const QString state = shownState(window);
        if (states.isEmpty() || states.constLast() != state)
            states.append(state);
        if (state == QLatin1String("closed") && !deviceReads)
            closedBeforeDeviceRead = true;
    });
    // How long the event loop kept a 10 ms timer waiting at most.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGapMs = qMax(longestGapMs, sinceTick.restart()); });

    std::future<QByteArray> received = device.receiveLater(3000, QueuedFrames * FrameSize, 60000, &deviceReads);
    QTest::mouseClick(window.closeButton, Qt::LeftButton);
    QCOMPARE(shownState(window), QStringLiteral("closing"));
    sinceTick.start();
    ticker.start();
    QTRY_VERIFY_WITH_TIMEOUT(window.isShownClosed(), 60000);
    ticker.stop();
    // The gap up to the moment the window was seen closed counts too.
    longestGapMs = qMax(longestGapMs, sinceTick.elapsed());
    // scripts/bench holds this gap to its own, far tighter goal.
    QTest::setBenchmarkResult(qreal(longestGapMs), QTest::WalltimeMilliseconds);

    QCOMPARE(states, QStringList({QStringLiteral("closing"), QStringLiteral("closed")}));
    QVERIFY(!closedBeforeDeviceRead);
    QVERIFY2(longestGapMs < 1000, qPrintable(QStringLiteral("the window was held up for %1 ms").arg(longestGapMs)));
    QCOMPARE(device.openCount(), 0);
    const QByteArray bytes = received.get();
    QCOMPARE(bytes.size(), QueuedFrames * FrameSize);
    QVERIFY(bytes == kissFrameFrom("a260a2a24040").repeated(QueuedFrames));
}

// While queued frames go out, nothing the user does reaches the port: no frame, no rate, no
// other name; the rate and the name chosen meanwhile are used at the next open.
void SerialPortTest::closingPortTakesNothing()
{
    PseudoTerminal device;
    PseudoTerminal next;
    QVERIFY(device.isValid() && next.isValid());
    TesterWindow window;
    window.open(device.devicePath());
    queueFrames(window, QueuedFrames);
    QTest::mouseClick(window.closeButton, Qt::LeftButton);
    QVERIFY(window.isShownClosing());

    window.transmit(QStringLiteral("N0CALL"));
    window.baudRateBox->setCurrentIndex(3);
    window.portBox->setEditText(next.devicePath());
    QTest::mouseClick(window.openButton, Qt::LeftButton);
    QTest::mouseClick(window.closeButton, Qt::LeftButton);
    window.transmit(QStringLiteral("N0CALL"));
    QTest::qWait(200);

    QVERIFY(window.isShownClosing());
    const termios line = device.settings();
    QCOMPARE(::cfgetospeed(&line), speed_t(B1200));
    QCOMPARE(device.openCount(), 1);
    QCOMPARE(next.openCount(), 0);

    const QByteArray bytes = device.receive(QueuedFrames * FrameSize, 30000);
    QTRY_VERIFY(window.isShownClosed());
    QCOMPARE(device.openCount(), 0);
    QVERIFY(bytes == kissFrameFrom("a260a2a24040").repeated(QueuedFrames));
    QCOMPARE(device.receiveFor(300), QByteArray());
    QVERIFY(window.warnings().isEmpty());

    QTest::mouseClick(window.openButton, Qt::LeftButton);
    QVERIFY(window.isShownOpen());
    QCOMPARE(next.openCount(), 1);
    const termios nextLine = next.settings();
    QCOMPARE(::cfgetospeed(&nextLine), speed_t(B19200));
    QCOMPARE(next.receiveFor(300), QByteArray());
}

void SerialPortTest::deviceVanishingWhileClosing_data()
{
    QTest::addColumn<bool>("typedMeanwhile");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("heldBytes");
    // How long the event loop is held up as the device goes: the drain then finds the device
    // gone before the device watch is heard.
    QTest::addColumn<int>("busyMs");

    QTest::newRow("port box untouched") << false << QueuedFrames << 0 << 0;
    QTest::newRow("another name typed meanwhile") << true << QueuedFrames << 0 << 0;
    QTest::newRow("the driver holding the frames") << false << 10 << int(10 * FrameSize) << 50;
}

// The queued frames can no longer go out: the close ends at once, not when its time is up, and
// one warning names the device that went and counts the frames that did not go out.
void SerialPortTest::deviceVanishingWhileClosing()
{
    QFETCH(bool, typedMeanwhile);
    QFETCH(int, frames);
    QFETCH(int, heldBytes);
    QFETCH(int, busyMs);

    auto device = std::make_unique<PseudoTerminal>();
    QVERIFY(device->isValid());
    const QString path = device->devicePath();
    DeviceFaults::set(path, {heldBytes});
    TesterWindow window;
    window.open(path);
    queueFrames(window, frames);
    QTest::mouseClick(window.closeButton, Qt::LeftButton);
    QVERIFY(window.isShownClosing());
    if (typedMeanwhile)
        window.portBox->setEditText(QStringLiteral("/dev/ttyUSB7"));
    if (heldBytes > 0) {
        // The drain's thread has asked what the driver holds, and begun to ask again after
        // taking the answer.
        QTRY_VERIFY(DeviceFaults::queueQueriesFromOtherThreads() >= 2);
        QVERIFY(window.isShownClosing());
    }

    device->closeMaster();
    QThread::msleep(busyMs);

    QTRY_VERIFY(window.isShownClosed());
    QCOMPARE(device->openCount(), 0);
    QTRY_COMPARE(window.warnings().size(), 1);
    QCOMPARE(TesterWindow::textOf(window.warnings().constFirst()),
             QStringLiteral("The port %1 stopped working and was closed.").arg(path));
    const QStringList told = window.warnings().constFirst()->informativeText().split(QStringLiteral("\n\n"));
    QCOMPARE(told.size(), 2);
    QCOMPARE(told.constFirst(), QStringLiteral("The device was disconnected or switched off."));
    if (heldBytes > 0)
        QCOMPARE(told.constLast(), QStringLiteral("10 queued frames were not sent."));
    else
        QVERIFY2(QRegularExpression(
                         QStringLiteral("^(1 queued frame was|([2-9]|[1-9][0-9]+) queued frames were) not sent\\.$"))
                         .match(told.constLast())
                         .hasMatch(),
                 qPrintable(told.constLast()));
    QTest::qWait(500);
    QCOMPARE(window.warnings().size(), 1);
}

// A transmitter that never finishes sending its last bytes: the window answers all along, shows
// the port closed by the close's time limit, and the device is let go once the transmitter is done.
void SerialPortTest::slowTransmitterKeepsTheWindowResponsive()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    DeviceFaults::set(device.devicePath(), DeviceFaults::Faults::stuckTransmitter());
    TesterWindow window;
    window.open(device.devicePath());
    QVERIFY(window.isShownOpen());
    window.transmit(QStringLiteral("Q0QQ"));

    // How long the event loop kept a 10 ms timer waiting at most.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGapMs = qMax(longestGapMs, sinceTick.restart()); });
    QTest::mouseClick(window.closeButton, Qt::LeftButton);
    QVERIFY(window.isShownClosing());
    sinceTick.start();
    ticker.start();
    QTRY_VERIFY(DeviceFaults::isTransmitterBusy());
    QTRY_VERIFY_WITH_TIMEOUT(window.isShownClosed(), 10000);
    // What the close leaves behind goes after it.
    QTest::qWait(300);
    ticker.stop();

    QVERIFY2(longestGapMs < 1000, qPrintable(QStringLiteral("the window was held up for %1 ms").arg(longestGapMs)));
    QVERIFY(window.warnings().isEmpty());
    QVERIFY(DeviceFaults::isTransmitterBusy());
    DeviceFaults::clear();
    QTRY_COMPARE(device.openCount(), 0);
}

// More frames than the device holds, queued in one turn of the event loop while it reads
// nothing, then a frame comes back: it is reported, the port stays open with nothing to tell,
// and every frame reaches the device in order once it reads.
void SerialPortTest::fullOutputBufferKeepsThePortOpen()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.open(device.devicePath());
    queueFrames(window, QueuedFrames);
    QTest::qWait(500);

    QVERIFY(device.send(kissFrameFrom("a260a2a24040")));
    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines(), QStringList{QStringLiteral("Packet Received From: Q0QQ  ")},
                              5000);
    QTest::qWait(1000);
    QVERIFY(window.isShownOpen());
    QVERIFY(window.warnings().isEmpty());

    const QByteArray bytes = device.receive(QueuedFrames * FrameSize, 30000);
    QCOMPARE(bytes.size(), QueuedFrames * FrameSize);
    QVERIFY(bytes == kissFrameFrom("a260a2a24040").repeated(QueuedFrames));
    QVERIFY(window.isShownOpen());
    QVERIFY(window.warnings().isEmpty());
}

void SerialPortTest::staleInputIsNotReported()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.open(device.devicePath());
    QTest::mouseClick(window.closeButton, Qt::LeftButton);

    // A frame that reached the device while the port was closed.
    QVERIFY(device.send(QByteArray::fromHex("c000a88aa6a840406088b0888c8e406103f074657374c0")));
    QTest::mouseClick(window.openButton, Qt::LeftButton);
    QVERIFY(window.isShownOpen());
    QTest::qWait(1500);
    QVERIFY(window.receivedLines().isEmpty());

    // Frames after the open are reported as usual.
    QVERIFY(device.send(QByteArray::fromHex("c000a88aa6a8404060a260a2a240406103f074657374c0")));
    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines(), QStringList{QStringLiteral("Packet Received From: Q0QQ  ")},
                              5000);
}

QTEST_MAIN(SerialPortTest)
#include "tst_serialport.moc"
