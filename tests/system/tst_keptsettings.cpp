// SPDX-License-Identifier: GPL-3.0-or-later

#include "framebytes.h"
#include "kissframe.h"
#include "pseudoterminal.h"
#include "testerprocess.h"
#include "testerwindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <termios.h>

// What the real program keeps from one run for the next: it is started twice with one place for
// its settings, the first run used as a user would, the second checked by what it does with the
// fields it starts with. A damaged file between the runs is ignored value by value: the second
// run starts with the form's own values for those, and without a word about it.
class KeptSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void secondRunStartsWithTheFirstRunsFields_data();
    void secondRunStartsWithTheFirstRunsFields();
};

namespace {

constexpr int EndMs = 20000;

// Where the widgets lie, from a window of the same form in this process.
struct Layout
{
    QPoint portField;
    QPoint callsign;
    QPoint openButton;
    QPoint sendButton;
    QPoint quitButton;
};

Layout layoutOfTheForm()
{
    TesterWindow form;
    const auto centre = [&form](QWidget *widget) {
        return widget->mapTo(&form.dialog, widget->rect().center());
    };
    return {centre(form.portBox->lineEdit()), centre(form.callsign), centre(form.openButton), centre(form.sendButton),
            centre(form.dialog.findChild<QPushButton *>(QStringLiteral("QuitButton")))};
}

// The program's window, driven through the X server.
class ProgramWindow
{
public:
    // The window of the program, once it is the one window the program shows.
    explicit ProgramWindow(qint64 pid)
    {
        QString found;
        TesterProcess::runXdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                   QStringLiteral("^Pelkor Tester$")},
                                  &found);
        // A warning would be a second window of the same title.
        QTest::qWait(500);
        TesterProcess::runXdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                   QString::number(pid), QStringLiteral("--name"), QStringLiteral("^Pelkor Tester$")},
                                  &found);
        if (!found.isEmpty() && !found.contains(QLatin1Char('\n'))) {
            m_id = found;
            TesterProcess::runXdotool({QStringLiteral("windowraise"), m_id});
        }
    }

    bool isOne() const { return !m_id.isEmpty(); }
    bool click(QPoint point) const
    {
        return TesterProcess::runXdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                          QStringLiteral("--window"), m_id, QString::number(point.x()),
                                          QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
    }
    bool keys(const QStringList &keys) const
    {
        return TesterProcess::runXdotool(QStringList{QStringLiteral("key"), QStringLiteral("--window"), m_id} + keys);
    }
    // Clicks into a field, and types the text over what it held.
    bool typeInto(QPoint field, const QString &text) const
    {
        return click(field) && keys({QStringLiteral("ctrl+a")})
                && TesterProcess::runXdotool({QStringLiteral("type"), QStringLiteral("--window"), m_id, text});
    }

private:
    QString m_id;
};

speed_t lineRate(const PseudoTerminal &device)
{
    const termios settings = device.settings();
    return cfgetospeed(&settings);
}

// The QSettings file of the program below the place for settings.
QString settingsFile(const QString &place)
{
    return place + QStringLiteral("/Pelkor/Pelkor Tester.conf");
}

} // namespace

void KeptSettingsTest::secondRunStartsWithTheFirstRunsFields_data()
{
    QTest::addColumn<QString>("damage"); // none, "garbage", "directory", or a key=value pair to write
    QTest::addColumn<bool>("portKept");
    QTest::addColumn<uint>("rate");
    QTest::addColumn<QString>("callsign");

    QTest::newRow("kept") << QString() << true << uint(B9600) << QStringLiteral("W2TST");
    QTest::newRow("a rate not in the box")
            << QStringLiteral("baudRate=1234") << true << uint(B1200) << QStringLiteral("W2TST");
    QTest::newRow("a rate that is no number")
            << QStringLiteral("baudRate=9600 baud") << true << uint(B1200) << QStringLiteral("W2TST");
    QTest::newRow("a port name with a control character")
            << QStringLiteral("port=/dev/pts/1\a") << false << uint(B9600) << QStringLiteral("W2TST");
    QTest::newRow("a network name with no host")
            << QStringLiteral("port=:8001") << false << uint(B9600) << QStringLiteral("W2TST");
    QTest::newRow("a callsign with a control character")
            << QStringLiteral("callsign=W2\tTST") << true << uint(B9600) << QStringLiteral("Q0QQ");
    QTest::newRow("garbage") << QStringLiteral("garbage") << false << uint(B1200) << QStringLiteral("Q0QQ");
    QTest::newRow("a directory in its place")
            << QStringLiteral("directory") << false << uint(B1200) << QStringLiteral("Q0QQ");
}

void KeptSettingsTest::secondRunStartsWithTheFirstRunsFields()
{
    QFETCH(QString, damage);
    QFETCH(bool, portKept);
    QFETCH(uint, rate);
    QFETCH(QString, callsign);

    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("The program's window is driven through an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");

    const Layout layout = layoutOfTheForm();
    QTemporaryDir place;
    QVERIFY(place.isValid());
    // The program this process starts takes its settings from there.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(place.path()));
    PseudoTerminal device;
    QVERIFY(device.isValid());

    {
        // The first run: a callsign typed in lower case, the device's name, 9600 baud two rows
        // down from 1200, the port opened, and Quit.
        TesterProcess::Running tester(PELKOR_TESTER);
        QVERIFY(tester.pid() > 0);
        const ProgramWindow window(tester.pid());
        QVERIFY(window.isOne());
        QVERIFY(window.typeInto(layout.callsign, QStringLiteral("w2tst")));
        QVERIFY(window.typeInto(layout.portField, device.devicePath()));
        QVERIFY(window.keys({QStringLiteral("Tab"), QStringLiteral("Down"), QStringLiteral("Down")}));
        QVERIFY(window.click(layout.openButton));
        QTRY_COMPARE_WITH_TIMEOUT(lineRate(device), speed_t(B9600), 10000);
        QVERIFY(window.click(layout.quitButton));
        QVERIFY(tester.waitForEnd(EndMs));
        QVERIFY(WIFEXITED(tester.status()) && WEXITSTATUS(tester.status()) == 0);
    }
    QVERIFY(QFile::exists(settingsFile(place.path())));

    if (damage == QLatin1String("garbage")) {
        QFile file(settingsFile(place.path()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const char garbage[] = "\xff\xfe\0[General\n=\x01port\n\xc3(=\"";
        file.write(QByteArray(garbage, sizeof garbage - 1) + QByteArray(3000, '\x80'));
    } else if (damage == QLatin1String("directory")) {
        QVERIFY(QFile::remove(settingsFile(place.path())));
        QVERIFY(QDir().mkpath(settingsFile(place.path())));
    } else if (!damage.isEmpty()) {
        QSettings settings(settingsFile(place.path()), QSettings::IniFormat);
        const qsizetype equals = damage.indexOf(QLatin1Char('='));
        settings.setValue(damage.left(equals), damage.mid(equals + 1));
    }

    // The second run: the port opened as it starts, or as typed where it was not kept, and the
    // frame sent from the callsign it shows.
    TesterProcess::Running tester(PELKOR_TESTER);
    QVERIFY(tester.pid() > 0);
    const ProgramWindow window(tester.pid());
    QVERIFY2(window.isOne(), "The program showed no window, or a warning beside it");
    if (!portKept)
        QVERIFY(window.typeInto(layout.portField, device.devicePath()));
    QVERIFY(window.click(layout.openButton));
    // Set as the port opens; Qt Serial Port gave the device its own back as the first run closed it.
    QTRY_COMPARE_WITH_TIMEOUT(lineRate(device), speed_t(rate), 10000);
    QVERIFY(window.click(layout.sendButton));
    const QByteArray frame = Kiss::testFrame(callsign);
    QCOMPARE(device.receive(frame.size()).toHex(' '), frame.toHex(' '));
    QVERIFY(window.click(layout.quitButton));
    QVERIFY(tester.waitForEnd(EndMs));
    QVERIFY(WIFEXITED(tester.status()) && WEXITSTATUS(tester.status()) == 0);
}

QTEST_MAIN(KeptSettingsTest)
#include "tst_keptsettings.moc"
