// SPDX-License-Identifier: GPL-3.0-or-later

#include "ax25bytes.h"
#include "framebytes.h"
#include "kissframe.h"
#include "pseudoterminal.h"
#include "reportbox.h"
#include "reportprobe.h"
#include "showntext.h"
#include "testerwindow.h"
#include "tncserver.h"
#include "uartsampling.h"

#include <QMenu>

#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

// Answers every text with a marked copy, or with nothing (no translation), noting each question.
class RecordingTranslator : public QTranslator
{
public:
    // One question as Qt put it to the translator. The texts are copied into byte arrays, so a
    // record does not depend on the caller's pointers after the call.
    struct Call
    {
        QByteArray context;
        QByteArray source;
        // Whether a disambiguation was passed at all; its wording is not kept.
        bool hasDisambiguation;
        // The count for a plural text, or -1 where the text was asked for without one.
        int n;
    };

    // With answers false the translator only listens: the window keeps its source texts while the
    // questions are still recorded.
    explicit RecordingTranslator(bool answers)
        : m_answers(answers)
    {
    }

    // An empty translator is not consulted.
    bool isEmpty() const override { return false; }

    // Records the question before answering, so one left unanswered counts too. The null QString
    // tells Qt that there is no translation, and the source text is used. Qt fills in %n after
    // this returns, so the marked copy still holds the placeholder here.
    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        m_calls.append({context, sourceText, disambiguation != nullptr, n});
        return m_answers ? marked(QString::fromUtf8(sourceText)) : QString();
    }

    // The braces show where a translated text begins and ends, even inside a longer line: "Quit"
    // becomes "{Quit}". A %1 stays inside them, to be filled in later.
    static QString marked(const QString &source) { return QLatin1Char('{') + source + QLatin1Char('}'); }

    // Returns each question for the source, repeats included and in the order asked, whatever its
    // context, so that a question under a wrong context is found as well.
    QList<Call> callsFor(const QByteArray &source) const
    {
        QList<Call> found;
        for (const Call &call : m_calls) {
            if (call.source == source)
                found.append(call);
        }
        return found;
    }

    // Gives each source once, however often it was asked for, and sorted, so that a comparison
    // depends neither on repeats nor on the order in which the window asks.
    QStringList sourcesIn(const QByteArray &context) const
    {
        QStringList sources;
        for (const Call &call : m_calls) {
            if (call.context == context && !sources.contains(QString::fromUtf8(call.source)))
                sources.append(QString::fromUtf8(call.source));
        }
        sources.sort();
        return sources;
    }

private:
    bool m_answers;
    // Mutable because translate() is const in QTranslator and still has to record the question.
    mutable QList<Call> m_calls;
};

// What the window asks the installed translators for, under which context, and that it shows
// what they answer.
class FormTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and after each data row, also when a check has
    // failed and the test returned early.
    void cleanup();

    void formTextsAreAsked();
    void formTextIsTranslated_data();
    void formTextIsTranslated();
    void dialogTextIsTranslated_data();
    void dialogTextIsTranslated();
    void openFailureHelpIsTranslated();
    void warningReasonIsTranslated_data();
    void warningReasonIsTranslated();
    void reportLineIsTranslated_data();
    void reportLineIsTranslated();
    void reportDetailsAreTranslated();
    void networkFailureIsTranslated();
    void toolTipIsTranslated_data();
    void toolTipIsTranslated();

private:
    // Held by the test object and not by the test function: it outlives the function's local
    // window and is still there for cleanup() to uninstall after an early return.
    std::unique_ptr<RecordingTranslator> m_translator;
};

namespace {

// What the form shows: object, the property holding the text, the source text.
struct FormText
{
    // "Dialog" stands for the window itself; other names are looked up among its children by
    // formObject().
    const char *object;
    const char *property;
    const char *source;
};

// The port box's tooltip, below the name in the box.
const char portNameRule[] = "A name that begins with / or \\\\.\\, or COM and a number (COM3), is a serial port. Any "
                            "other name with a colon in it is a TNC on the network, as HOST:PORT: localhost:8001, or "
                            "[::1]:8001 for an IPv6 address.";

// The report box's tooltip, where the pointer rests on no report line.
const char reportBoxNote[] = "One line for each burst from the TNC: rest the pointer on a line for its details. The "
                             "box keeps the last %1 lines; older lines are dropped, the oldest first.";

// Read by two tests. formTextsAreAsked() compares the whole list with what the window asked for,
// so a text added to the form needs a row here. Sources have to differ from one another, because
// sourcesIn() lists a repeated one once.
const FormText formTexts[] = {
        {"Dialog", "windowTitle", "Pelkor Tester"},
        {"QuitButton", "text", "Quit"},
        {"label_4", "text", "Received Text:"},
        {"label", "text", "Port:"},
        {"label_2", "text", "BaudRate:"},
        {"PortLabel", "text", "Port"},
        {"OpenButton", "text", "Open Port"},
        {"CloseButton", "text", "Close Port"},
        {"label_3", "text", "Callsign:"},
        {"Callsign", "text", "Q0QQ"},
        {"Callsign", "toolTip",
         "Up to six characters, upper-cased as typed; more are cut off. The frame carries no SSID: a -7 would go out "
         "as part "
         "of the callsign."},
        {"sendButton", "text", "Transmit KISS Frame"},
};

// findChild() searches below the dialog and does not return the dialog itself, which is why its
// name is handled apart. The result is null if no child has the name.
QObject *formObject(Dialog &dialog, const char *name)
{
    return qstrcmp(name, "Dialog") == 0 ? &dialog : dialog.findChild<QObject *>(QLatin1String(name));
}

// Every question for the text was under the window's class, the form's too, as a plain text
// with the given count for its plural, or without plural.
void verifyAskedUnderDialog(const RecordingTranslator &translator, const QByteArray &source, int n = -1)
{
    const QList<RecordingTranslator::Call> calls = translator.callsFor(source);
    // Without this check a text that was never asked for would pass, as the loop below would have
    // nothing to compare.
    QVERIFY2(!calls.isEmpty(), source.constData());
    for (const RecordingTranslator::Call &call : calls) {
        // A failed check returns from this helper alone: the test is marked as failed, but its
        // function goes on after the call.
        QCOMPARE(call.context, QByteArray("Dialog"));
        QVERIFY2(!call.hasDisambiguation, source.constData());
        QCOMPARE(call.n, n);
    }
}

} // namespace

void FormTranslationTest::cleanup()
{
    // The translator is uninstalled before it is destroyed. The pointer is null if the test ended
    // before making one.
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
}

void FormTranslationTest::formTextsAreAsked()
{
    // Answers nothing, so this test sees both which texts are asked for and that the source texts
    // remain in place.
    m_translator = std::make_unique<RecordingTranslator>(false);
    // Has to come before the window is made, since the form's texts are asked for during its
    // construction.
    QVERIFY(QCoreApplication::installTranslator(m_translator.get()));
    TesterWindow window;

    QStringList expected;
    for (const FormText &text : formTexts) {
        verifyAskedUnderDialog(*m_translator, text.source);
        expected.append(QString::fromUtf8(text.source));
        // Not translated, the source text stands.
        QCOMPARE(formObject(window.dialog, text.object)->property(text.property).toString(),
                 QString::fromUtf8(text.source));
    }
    // Both tooltips are expected as source texts, so the report box's note still has its %1 here:
    // the number is put in after the translation.
    expected.append(QString::fromUtf8(portNameRule));
    expected.append(QString::fromUtf8(reportBoxNote));
    expected.sort();
    // The window's own texts are asked for only when shown; opening it asks for none of them
    // but the port box's tooltip and the lines of the port list's tooltips, as far as the
    // machine's ports and TNC programs have them.
    QStringList asked = m_translator->sourcesIn("Dialog");
    // Which of these lines were asked for depends on the machine. removeOne() does nothing for a
    // line that is absent, and one removal is enough because sourcesIn() holds no duplicates.
    for (const char *toolTipLine : {"Manufacturer: %1", "Serial number: %1", "Stable name: %1",
                                    "A KISS TNC over TCP on this machine: %1 (%2) listens at this port.",
                                    "%1 listens at this port, where %2 usually listens: it may be no KISS TNC.",
                                    "A KISS TNC over TCP on this machine: %1 usually listens at this port."})
        asked.removeOne(QString::fromLatin1(toolTipLine));
    // Both lists are sorted, and removing lines keeps the order, so the comparison fails on a
    // missing text as well as on an extra one.
    QCOMPARE(asked, expected);
}

void FormTranslationTest::formTextIsTranslated_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QByteArray>("source");

    // The source text serves as the row's name, so a failure names the text concerned.
    for (const FormText &text : formTexts)
        QTest::newRow(text.source) << QByteArray(text.object) << QByteArray(text.property) << QByteArray(text.source);
}

void FormTranslationTest::formTextIsTranslated()
{
    QFETCH(QByteArray, object);
    QFETCH(QByteArray, property);
    QFETCH(QByteArray, source);

    m_translator = std::make_unique<RecordingTranslator>(true);
    QVERIFY(QCoreApplication::installTranslator(m_translator.get()));
    TesterWindow window;

    verifyAskedUnderDialog(*m_translator, source);
    QObject *shown = formObject(window.dialog, object.constData());
    QVERIFY(shown);
    // Checks the property itself: being asked for is not enough, the answer must also arrive in
    // the widget, "{Open Port}" on the button for example.
    QCOMPARE(shown->property(property.constData()).toString(), RecordingTranslator::marked(QString::fromUtf8(source)));
}

void FormTranslationTest::dialogTextIsTranslated_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QByteArray>("source");

    // The event text selects the branch in dialogTextIsTranslated(), so it has to match the
    // strings compared there.
    QTest::newRow("open fails") << QStringLiteral("open fails") << QByteArray("Could not open the port %1.");
    QTest::newRow("no port name") << QStringLiteral("no port name") << QByteArray("No port name was given.");
    QTest::newRow("device vanishes") << QStringLiteral("device vanishes")
                                     << QByteArray("The port %1 stopped working and was closed.");
    QTest::newRow("frame received") << QStringLiteral("frame received") << QByteArray("Packet Received From: ");
}

void FormTranslationTest::dialogTextIsTranslated()
{
    QFETCH(QString, event);
    QFETCH(QByteArray, source);

    m_translator = std::make_unique<RecordingTranslator>(true);
    QVERIFY(QCoreApplication::installTranslator(m_translator.get()));
    // A pseudo terminal takes the place of a serial device, so frames can be sent and a
    // disconnection staged without hardware.
    auto device = std::make_unique<PseudoTerminal>();
    QVERIFY(device->isValid());
    TesterWindow window;
    // The text must not have been asked for yet, so the questions checked at the end come from the
    // event and not from building the window.
    QVERIFY(m_translator->callsFor(source).isEmpty());

    QString portName = device->devicePath();
    // A name of this run's own: Qt Serial Port locks the name before it tries to open it.
    const QTemporaryDir directory;
    QVERIFY(directory.isValid());
    if (event == QLatin1String("open fails"))
        portName = directory.filePath(QStringLiteral("no-such-port"));
    else if (event == QLatin1String("no port name"))
        portName.clear();
    window.open(portName);

    if (event == QLatin1String("frame received")) {
        QVERIFY(window.isShownOpen());
        // A frame from Q0QQ, as a TNC passes one on.
        QVERIFY(device->send(kissFrameFrom("a260a2a24040")));
        QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines().size(), 1, 5000);
        // Only the label is in braces. The callsign is data and stays outside them, filled up with
        // two blanks to six characters.
        QCOMPARE(window.receivedLines().constFirst(),
                 RecordingTranslator::marked(QString::fromUtf8(source)) + QStringLiteral("Q0QQ  "));
    } else {
        // The port has to be open before the master side is closed; otherwise this would test a
        // failed opening and not a device lost in use.
        if (event == QLatin1String("device vanishes")) {
            QVERIFY(window.isShownOpen());
            device->closeMaster();
        }
        QTRY_COMPARE(window.warnings().size(), 1);
        QMessageBox *warning = window.warnings().constFirst();
        const QString marked = RecordingTranslator::marked(QString::fromUtf8(source));
        // The text for a missing name has no %1, and arg() would print a warning for it, so the
        // marked text is compared as it is. In the other cases the name ends up inside the braces.
        QCOMPARE(TesterWindow::textOf(warning), portName.isEmpty() ? marked : marked.arg(portName));
        // The warning's title is the window's, translated with it.
        QCOMPARE(warning->windowTitle(), RecordingTranslator::marked(QStringLiteral("Pelkor Tester")));
    }
    verifyAskedUnderDialog(*m_translator, source);
}

void FormTranslationTest::openFailureHelpIsTranslated()
{
    m_translator = std::make_unique<RecordingTranslator>(true);
    QVERIFY(QCoreApplication::installTranslator(m_translator.get()));
    PseudoTerminal device;
    QVERIFY(device.isValid());
    // A second QSerialPort holds the device first, so the window's attempt fails although the
    // device exists.
    QSerialPort holder(device.devicePath());
    QVERIFY(holder.open(QIODevice::ReadWrite));
    TesterWindow window;

    window.open(device.devicePath());

    QTRY_COMPARE(window.warnings().size(), 1);
    const QByteArray source = "Another program may hold it: another terminal program, a second tester or, on Linux, "
                              "ModemManager (which probes /dev/ttyACM* devices) or brltty (which grabs some USB "
                              "serial adapters).";
    // Compares the end alone, which leaves room for a reason before the help.
    QVERIFY(window.warnings().constFirst()->informativeText().endsWith(
            RecordingTranslator::marked(QString::fromUtf8(source))));
    verifyAskedUnderDialog(*m_translator, source);
}

void FormTranslationTest::warningReasonIsTranslated_data()
{
    QTest::addColumn<QString>("name"); // %1: the device's path; %2: a directory of the test's own
    QTest::addColumn<QByteArray>("source");

    QTest::newRow("device vanishes") << QStringLiteral("%1")
                                     << QByteArray("The device was disconnected or switched off.");
    // Up to the null character this is the path of a working device, so a name cut off there would
    // open the port and no warning would come.
    QTest::newRow("control character in the name")
            << QStringLiteral("%1") + QChar(0) + QStringLiteral("junk")
            << QByteArray("The name holds a control character, shown here as a dot, which no device name can have.");
    // 300 characters exceed the 255 bytes that common file systems allow for one file name.
    QTest::newRow("name too long") << QStringLiteral("%2/") + QString(300, QLatin1Char('x'))
                                   << QByteArray("The name is too long for a device name.");
}

// The reason below a warning, where the words are the window's own and not the library's.
void FormTranslationTest::warningReasonIsTranslated()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, source);

    m_translator = std::make_unique<RecordingTranslator>(true);
    QVERIFY(QCoreApplication::installTranslator(m_translator.get()));
    PseudoTerminal device;
    QVERIFY(device.isValid());
    const QTemporaryDir directory;
    QVERIFY(directory.isValid());
    TesterWindow window;

    // replace() leaves a name without the marker as it is, where arg() would warn about it.
    // Working on a copy keeps the fetched name unchanged.
    const QString portName = QString(name)
                                     .replace(QLatin1String("%1"), device.devicePath())
                                     .replace(QLatin1String("%2"), directory.path());
    window.open(portName);
    // True for the "device vanishes" row alone, whose name is the bare path. The other names have
    // to fail on opening, so there is no device to take away.
    if (portName == device.devicePath()) {
        QVERIFY(window.isShownOpen());
        device.closeMaster();
    }

    QTRY_COMPARE(window.warnings().size(), 1);
    // Compares the beginning alone, as further help may follow the reason.
    QVERIFY(window.warnings().constFirst()->informativeText().startsWith(
            RecordingTranslator::marked(QString::fromUtf8(source))));
    verifyAskedUnderDialog(*m_translator, source);
}

void FormTranslationTest::reportLineIsTranslated_data()
{
    QTest::addColumn<QByteArray>("burst");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("line");

    // In a KISS type byte the high four bits are the port and the low four the command: 0x10 is
    // port 1, command 0, which is data. The label and the port suffix are asked for separately,
    // hence two pairs of braces around the callsign.
    QTest::newRow("TNC port") << Ax25Bytes::kissFrameOnPort(0x10) << QByteArray(" (TNC port %1)") << -1
                              << QStringLiteral("{Packet Received From: }Q0QQ  { (TNC port 1)}");
    // Carriage return and line feed appear as one dot each in the expected line, so "ON\r\ncmd" is
    // shown as "ON..cmd".
    QTest::newRow("text") << QByteArray("cmd:KISS ON\r\ncmd:")
                          << QByteArray("Text from the TNC, which may not be in KISS mode: \"%1\"") << -1
                          << QStringLiteral(
                                     "{Text from the TNC, which may not be in KISS mode: \"cmd:KISS ON..cmd:\"}");
    // The number of bytes results from the conversion, so both the plural count and the expected
    // line take it from the burst's size and not from a fixed number.
    const QByteArray unframed = readAtRate(kissFrameFrom("a260a2a24040").repeated(4), 9600, 1200);
    QTest::newRow("no frame") << unframed
                              << QByteArray("%n bytes with no KISS frame in them: the TNC's line rate may not be %1 "
                                            "baud")
                              << int(unframed.size())
                              << QStringLiteral("{%1 bytes with no KISS frame in them: the TNC's line rate may not be "
                                                "1200 baud}")
                                         .arg(unframed.size());
    // Four command frames in one burst give one line. The command's name is put into the
    // translated text as an argument and gets no braces of its own.
    QTest::newRow("command") << QByteArray::fromHex("c00132c0").repeated(4)
                             << QByteArray("KISS command %1 arrived, not a received frame") << -1
                             << QStringLiteral("{KISS command TXDELAY arrived, not a received frame}");
    // Of the 16 bytes kept, the opening delimiter and the type byte are not part of the frame,
    // which leaves 14. Two AX.25 addresses of seven bytes fill these, with nothing left for the
    // control byte.
    QTest::newRow("not AX.25") << kissFrameFrom("a260a2a24040").left(16)
                               << QByteArray("A frame of %n bytes arrived that is not AX.25") << 14
                               << QStringLiteral("{A frame of 14 bytes arrived that is not AX.25}");
}

void FormTranslationTest::reportLineIsTranslated()
{
    QFETCH(QByteArray, burst);
    QFETCH(QByteArray, source);
    QFETCH(int, n);
    QFETCH(QString, line);

    m_translator = std::make_unique<RecordingTranslator>(true);
    QVERIFY(QCoreApplication::installTranslator(m_translator.get()));
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.open(device.devicePath());
    QVERIFY(window.isShownOpen());

    QVERIFY(device.send(burst));
    // Compares the whole list, so a second line for the same burst would fail as well.
    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines(), QStringList{line}, 5000);
    // The question carries the bare number for a plural text, 14 for the short frame, and -1 for a
    // text without one.
    verifyAskedUnderDialog(*m_translator, source, n);
}

void FormTranslationTest::reportDetailsAreTranslated()
{
    m_translator = std::make_unique<RecordingTranslator>(true);
    QVERIFY(QCoreApplication::installTranslator(m_translator.get()));
    QPlainTextEdit box;
    auto *report = new ReportBox(&box);
    box.show();
    // A fixed time, milliseconds included, so the "Arrived at" line can be compared exactly.
    const QDateTime arrival(QDate(2024, 5, 1), QTime(12, 34, 56, 789));
    const QByteArray longBurst = Kiss::testFrame(QStringLiteral("Q0QQ")) + QByteArray(300, 'x');
    for (int line = 0; line <= ReportBox::KeptDetails; ++line)
        report->report(longBurst, arrival, 1200);

    QCOMPARE(ReportProbe::toolTipOfLine(&box, 0),
             RecordingTranslator::marked(
                     QStringLiteral("The details of this line were dropped: only the last 1000 lines keep theirs.")));
    verifyAskedUnderDialog(*m_translator, "The details of this line were dropped: only the last %1 lines keep theirs.");

    // The newest line still has its details. They are split into lines so that the first and last
    // translated ones can be checked without the bytes between them.
    const QStringList details = ReportProbe::toolTipOfLine(&box, ReportBox::KeptDetails).split(QLatin1Char('\n'));
    QCOMPARE(details.at(1), QStringLiteral("{Arrived at 2024-05-01 12:34:56.789}"));
    QCOMPARE(details.at(2), QStringLiteral("{334 bytes as received:}"));
    // The burst is 334 bytes long and 78 are left over, so 256 of them are listed.
    QCOMPARE(details.last(), QStringLiteral("{and 78 more bytes}"));
    verifyAskedUnderDialog(*m_translator, "Arrived at %1");
    // The question holds %n and passes the count beside it; the number appears only in the text
    // shown.
    verifyAskedUnderDialog(*m_translator, "%n bytes as received:", 334);
    verifyAskedUnderDialog(*m_translator, "and %n more bytes", 78);

    QMenu *menu = ReportProbe::menuOfLine(&box, 0);
    QVERIFY(menu);
    // The label is given with its braces, as the menu shows the translation and not the source
    // text.
    QVERIFY(ReportProbe::copyDetailsIn(menu, QStringLiteral("{Copy Details}")));
    menu->close();
    verifyAskedUnderDialog(*m_translator, "Copy Details");
}

void FormTranslationTest::networkFailureIsTranslated()
{
    m_translator = std::make_unique<RecordingTranslator>(true);
    QVERIFY(QCoreApplication::installTranslator(m_translator.get()));
    const RefusingPort refusing;
    QVERIFY(refusing.isValid());
    // The name is needed twice: to open the port and to fill the %1 of the expected text.
    const QString name = refusing.name();
    TesterWindow window;

    window.open(name);

    // QTRY_COMPARE keeps the event loop running while it waits, so a refusal that arrives later is
    // still seen.
    QTRY_COMPARE(window.warnings().size(), 1);
    // The TNC programs that listen on the machine meanwhile, such as another test's, follow it.
    const QByteArray source = "Nothing listens at %1: start the TNC program, and check the port it listens at.";
    QVERIFY(window.warnings().constFirst()->informativeText().contains(
            RecordingTranslator::marked(QString::fromUtf8(source)).arg(name)));
    verifyAskedUnderDialog(*m_translator, source);
}

void FormTranslationTest::toolTipIsTranslated_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QByteArray>("widget");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("argument");

    // The last column is what replaces %1 in the source, and stays empty for a text without a
    // placeholder.
    QTest::newRow("port box") << QStringLiteral("COM1") << QByteArray("portBox") << QByteArray(portNameRule)
                              << QString();
    // The HOST:PORT form of the name brings up this tooltip, so the row depends on its port name
    // and not just on the widget.
    QTest::newRow("baud box, network name")
            << QStringLiteral("localhost:8001") << QByteArray("baudRateBox")
            << QByteArray("A TNC on the network has no baud rate. The rate chosen here is kept for the next serial "
                          "port.")
            << QString();
    QTest::newRow("report box") << QStringLiteral("COM1") << QByteArray("recvEdit") << QByteArray(reportBoxNote)
                                << QStringLiteral("10000");
}

void FormTranslationTest::toolTipIsTranslated()
{
    QFETCH(QString, portName);
    QFETCH(QByteArray, widget);
    QFETCH(QByteArray, source);
    QFETCH(QString, argument);

    m_translator = std::make_unique<RecordingTranslator>(true);
    QVERIFY(QCoreApplication::installTranslator(m_translator.get()));
    TesterWindow window;
    // Set before the tooltip is read, since the baud box's text depends on the name in the port
    // box.
    window.portBox->setEditText(portName);

    const auto *shown = window.dialog.findChild<QWidget *>(QString::fromLatin1(widget));
    QVERIFY(shown);
    QString translated = RecordingTranslator::marked(QString::fromUtf8(source));
    // The argument goes in after the marking, as in the window, so the number stands inside the
    // braces: "the last 10000 lines".
    if (!argument.isEmpty())
        translated = translated.arg(argument);
    // Compares the end, because the port box's tooltip has the name above the rule.
    QVERIFY2(shownText(shown->toolTip()).endsWith(translated), qPrintable(shown->toolTip()));
    verifyAskedUnderDialog(*m_translator, source);
}

// Supplies main() with the application object that the widgets and the installed translators need.
// The moc output is included after it because the Q_OBJECT class is declared in a source file and
// not in a header.
QTEST_MAIN(FormTranslationTest)
#include "tst_formtranslation.moc"
