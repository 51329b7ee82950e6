// SPDX-License-Identifier: GPL-3.0-or-later

#include "pseudoterminal.h"
#include "reportbox.h"
#include "reportprobe.h"
#include "reportwords.h"
#include "testerwindow.h"

#include "ax25bytes.h"
#include "framebytes.h"
#include "kissframe.h"
#include "uartsampling.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>

#include <memory>

// The line the window shows for each kind of burst, and what each line holds for whoever wants
// more: its tooltip and "Copy Details", from the pointer and from the keyboard.
class ReportBoxTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data before the test it is named after, then calls that test
    // once for each row, so the column names and types here must match the QFETCH lines there.
    void linePerKind_data();
    void linePerKind();
    void lineOfACopy_data();
    void lineOfACopy();
    void detailsOfAFrameWithAPath();
    void detailsOfAFrameWithNoEnd_data();
    void detailsOfAFrameWithNoEnd();

    void detailsOfTheLastThousandLines();
    void detailsFromTheAirAreNoMarkup();
    void longBurstIsCounted();
    void typedTextHasNoDetails();
    void keepsTheLastLines();
    void menuFromTheKeyboard_data();
    void menuFromTheKeyboard();
    void menuUnderThePointer_data();
    void menuUnderThePointer();
    void clearForgetsTheLines();
};

namespace {

using namespace ReportProbe;

// Comfortably past the window's settle time, even on a loaded machine.
constexpr int QuietMs = 1500;
// An upper limit, not a fixed wait: the QTRY macros poll and go on as soon as the expected line is
// there, so a passing test rarely comes near it. QuietMs, by contrast, is waited out in full.
constexpr int ReportTimeoutMs = 5000;

// An AX.25 address holds each character shifted left by one bit: a2 is Q (0x51), 60 is the digit 0
// (0x30) and 40 is a space. The six bytes thus read Q0QQ and two spaces, which is why the expected
// lines end in two spaces.
const QByteArray q0qq = kissFrameFrom("a260a2a24040");
const QByteArray viaTwo = Ax25Bytes::kissFrameViaTwo();

// A box alone, shown, with lines for the tester's frame from each callsign.
struct Box
{
    // Reports go straight to the ReportBox, with no port and no settle time in between. Line n of
    // the box therefore holds the frame of callsigns[n], and the tests rely on that order.
    explicit Box(const QStringList &callsigns = {})
    {
        // The tests look lines up by their position in the viewport and send keys to the box, so
        // it is shown before anything else happens.
        edit.show();
        for (const QString &callsign : callsigns)
            report->report(Kiss::testFrame(callsign), arrival, 1200);
    }

    // Members are initialised in the order they are declared: edit has to come before report,
    // which takes its address. The arrival time is fixed, so the details can be compared character
    // for character.
    QPlainTextEdit edit;
    ReportBox *const report = new ReportBox(&edit);
    const QDateTime arrival = QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56, 789));
};

// The tooltip where no reported line is meant: on typed lines and below the last line. It is
// compared as a whole, so a change to the box's wording or to its limit of 10000 has to be
// repeated here.
const QString boxNote
        = QStringLiteral("One line for each burst from the TNC: rest the pointer on a line for its details. "
                         "The box keeps the last 10000 lines; older lines are dropped, the oldest first.");

// The details expected for a tester's frame that arrived at Box::arrival. The address field has a
// fixed width, so the frame has 34 bytes whatever the callsign of up to six characters, and the
// dump has rows of 16, 16 and 2 bytes. The sender stands here without the padding that the report
// line keeps.
QString detailsOfTestFrame(const QString &callsign)
{
    return callsign
            + QStringLiteral(">TEST:This is a test.\nArrived at 2024-05-01 12:34:56.789\n"
                             "34 bytes as received:\n")
            + QString::fromLatin1(Kiss::testFrame(callsign).left(16).toHex(' ')) + QLatin1Char('\n')
            + QString::fromLatin1(Kiss::testFrame(callsign).mid(16, 16).toHex(' ')) + QLatin1Char('\n')
            + QString::fromLatin1(Kiss::testFrame(callsign).mid(32).toHex(' '));
}

// The callsign of line n is the number n, so the details a line should have follow from its
// position alone.
QStringList callsigns(int count)
{
    QStringList calls;
    for (int i = 0; i < count; ++i)
        calls.append(QString::number(i));
    return calls;
}

} // namespace

void ReportBoxTest::linePerKind_data()
{
    // An empty line in a row means that the burst must leave the box empty, and linePerKind()
    // takes another branch for it.
    QTest::addColumn<QByteArray>("burst");
    QTest::addColumn<int>("baudRate");
    QTest::addColumn<QString>("line");

    QTest::newRow("frame") << q0qq << 1200 << QStringLiteral("Packet Received From: Q0QQ  ");
    // The high half of a KISS command byte is the TNC port: 0x10 is port 1 and 0xf0 is port 15.
    // Port 0 gets no suffix, as the row above shows.
    QTest::newRow("frame on TNC port 1") << Ax25Bytes::kissFrameOnPort(0x10) << 1200
                                         << QStringLiteral("Packet Received From: Q0QQ   (TNC port 1)");
    QTest::newRow("frame on TNC port 15")
            << Ax25Bytes::kissFrameOnPort(0xf0) << 1200 << QStringLiteral("Packet Received From: Q0QQ   (TNC port 15)");
    // The sender is W1ABC-7, but the line leaves the SSID out; the one space pads the call to six
    // characters. SSID and path are checked in detailsOfAFrameWithAPath().
    QTest::newRow("SSIDs and a path") << viaTwo << 1200 << QStringLiteral("Packet Received From: W1ABC ");
    QTest::newRow("command mode") << QByteArray("cmd:KISS ON\r\ncmd:") << 1200
                                  << QStringLiteral(
                                             "Text from the TNC, which may not be in KISS mode: \"cmd:KISS ON..cmd:\"");
    // The quote holds the last 40 characters. The burst has 46, so "cmd:IN" is cut off and an
    // ellipsis takes its place; CR and LF count as one dot each.
    QTest::newRow("command mode, more than is quoted")
            << QByteArray("cmd:INTFACE KISS\r\ncmd:RESET\r\ncmd:KISS ON\r\ncmd:") << 1200
            << QStringLiteral("Text from the TNC, which may not be in KISS mode: "
                              "\"\u2026TFACE KISS..cmd:RESET..cmd:KISS ON..cmd:\"");
    QTest::newRow("a long echo: the prompt stays in view")
            << QByteArray("This is a test. ").repeated(5) + "?EH\r\ncmd:" << 1200
            << QStringLiteral("Text from the TNC, which may not be in KISS mode: "
                              "\"\u2026his is a test. This is a test. ?EH..cmd:\"");
    // Five bytes become five dots: 8a, 9b, 7f, CR and LF. They are replaced one for one, not
    // merged.
    QTest::newRow("C1 controls and DEL as dots")
            << QByteArray("cmd:OK\x8a\x9b\x7f\r\ncmd:KISS") << 1200
            << QStringLiteral("Text from the TNC, which may not be in KISS mode: \"cmd:OK.....cmd:KISS\"");
    // Four frames are sampled at the wrong rate, so what arrives has other bytes and another
    // length. The expected count is taken from the sampled burst, not worked out from the 136
    // bytes sent.
    const QByteArray fromFaster = readAtRate(q0qq.repeated(4), 9600, 1200);
    QTest::newRow("frames at 9600, read at 1200")
            << fromFaster << 1200
            << QStringLiteral("%1 bytes with no KISS frame in them: the TNC's line rate may not be 1200 baud")
                       .arg(fromFaster.size());
    const QByteArray fromSlower = readAtRate(q0qq, 1200, 9600);
    QTest::newRow("a frame at 1200, read at 9600")
            << fromSlower << 9600
            << QStringLiteral("%1 bytes with no KISS frame in them: the TNC's line rate may not be 9600 baud")
                       .arg(fromSlower.size());
    // The command is the low half of the byte after the FEND, here 1. One such frame has 4 bytes;
    // the repeats make 16, enough for the window to report, while the 13 bytes of the last row are
    // not.
    QTest::newRow("TXDELAY") << QByteArray::fromHex("c00132c0").repeated(4) << 1200
                             << QStringLiteral("KISS command TXDELAY arrived, not a received frame");
    // Return is the whole byte ff, not command 15 on port 15, so no TNC port is named.
    QTest::newRow("Return") << QByteArray::fromHex("c0ffc0").repeated(6) << 1200
                            << QStringLiteral("KISS command Return arrived, not a received frame");
    QTest::newRow("undefined command") << QByteArray::fromHex("c00a00c0").repeated(4) << 1200
                                       << QStringLiteral("KISS command 0x0A arrived, not a received frame");
    // 0x13 is split into port 1 and command 3, and the line names both.
    QTest::newRow("SlotTime for TNC port 1")
            << QByteArray::fromHex("c0130ac0").repeated(4) << 1200
            << QStringLiteral("KISS command SlotTime arrived, not a received frame (TNC port 1)");
    // Of the 16 bytes the FEND and the command byte are not counted, which leaves 14. These are
    // just the two addresses, with no control byte after them.
    QTest::newRow("not AX.25") << q0qq.left(16) << 1200
                               << QStringLiteral("A frame of 14 bytes arrived that is not AX.25");
    QTest::newRow("text below the threshold: no line") << QByteArray("KISS ON\r\ncmd:") << 1200 << QString();
}

void ReportBoxTest::linePerKind()
{
    QFETCH(QByteArray, burst);
    QFETCH(int, baudRate);
    QFETCH(QString, line);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    // The rate is chosen before the port is opened. The pseudo-terminal hands the bytes over
    // unchanged at any rate, so here the rate matters for the words of the line, not for what
    // arrives.
    window.baudRateBox->setCurrentIndex(window.baudRateBox->findData(baudRate));
    window.open(device.devicePath());
    QVERIFY(window.isShownOpen());

    QVERIFY(device.send(burst));
    if (line.isEmpty()) {
        // That nothing appears can't be polled for: the test waits until a line would have been
        // there, then looks once.
        QTest::qWait(QuietMs);
        QCOMPARE(window.receivedLines(), QStringList());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines(), QStringList{line}, ReportTimeoutMs);
        // The line has its details, the bytes as they came last among them.
        QVERIFY(toolTipOfLine(window.recvEdit, 0).endsWith(QString::fromLatin1(burst.right(1).toHex())));
    }
}

void ReportBoxTest::lineOfACopy_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QByteArray>("burst");
    QTest::addColumn<QString>("line");

    using namespace Ax25Bytes;
    // The addresses go in the order AX.25 has them: destination, source, then the digipeaters of
    // the path. The true given to address() marks a digipeater as having repeated the frame.
    const auto copy = [](const QByteArrayList &addresses) {
        return kissFrame(uiFrame(addressField(addresses), "This is a test."));
    };
    const QByteArray test = address("TEST");
    const QByteArray w2tst = address("W2TST");
    const QString usual = QStringLiteral("Packet Received From: W2TST ");
    QTest::newRow("repeated by a digipeater that traces its call")
            << QStringLiteral("W2TST") << copy({test, w2tst, address("N0STB", 0, true)})
            << usual + QStringLiteral(" (repeated by N0STB)");
    QTest::newRow("an alias alone marked repeated")
            << QStringLiteral("W2TST") << copy({test, w2tst, address("WIDE1", 0, true)})
            << usual + QStringLiteral(" (repeated by WIDE1)");
    // The two marked digipeaters are named in path order, and WIDE2-1, still unused, is not. An
    // SSID is written when it is not 0: N0STB, but N0XYZ-2.
    QTest::newRow("two hops, one to go") << QStringLiteral(
            "W2TST") << copy({test, w2tst, address("N0STB", 0, true), address("N0XYZ", 2, true), address("WIDE2", 1)})
                                         << usual + QStringLiteral(" (repeated by N0STB, N0XYZ-2)");
    QTest::newRow("heard with no repeated bit")
            << QStringLiteral("W2TST") << copy({test, w2tst, address("WIDE1", 1)}) << usual;
    // The source is not the call that was sent, so the frame proves nothing about the tester's own
    // and gets no suffix.
    QTest::newRow("another station's frame, repeated")
            << QStringLiteral("W2TST") << copy({test, address("K1ABC"), address("N0STB", 0, true)})
            << QStringLiteral("Packet Received From: K1ABC ");
    // W2TST-1 is another station than W2TST. The line shows both without an SSID, so the missing
    // suffix is the sole sign that they were told apart.
    QTest::newRow("the same call with an SSID, repeated")
            << QStringLiteral("W2TST") << copy({test, address("W2TST", 1), address("N0STB", 0, true)}) << usual;
    // The same frame as in the first row. With nothing transmitted there is no own frame it could
    // be a copy of.
    QTest::newRow("nothing sent yet") << QString() << copy({test, w2tst, address("N0STB", 0, true)}) << usual;
}

// A copy of the tester's own frame is named by the digipeaters that repeated it: the one proof,
// with one radio, that the frame went on the air.
void ReportBoxTest::lineOfACopy()
{
    QFETCH(QString, sent);
    QFETCH(QByteArray, burst);
    QFETCH(QString, line);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.open(device.devicePath());
    QVERIFY(window.isShownOpen());
    if (!sent.isEmpty()) {
        window.transmit(sent);
        // Reading the frame at the device's end shows that it has left the window before the copy
        // comes back. The order matters, as the window compares the copy with what it has sent.
        QCOMPARE(device.receive(Kiss::testFrame(sent).size()), Kiss::testFrame(sent));
    }

    QVERIFY(device.send(burst));
    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines(), QStringList{line}, ReportTimeoutMs);
}

void ReportBoxTest::detailsOfAFrameWithAPath()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.open(device.devicePath());
    QVERIFY(window.isShownOpen());

    // Milliseconds are all the details show.
    const QDateTime sent = QDateTime::currentDateTime().addMSecs(-1);
    QVERIFY(device.send(viaTwo));
    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines(), QStringList{QStringLiteral("Packet Received From: W1ABC ")},
                              ReportTimeoutMs);
    const QDateTime reported = QDateTime::currentDateTime();

    const QString details = toolTipOfLine(window.recvEdit, 0);
    // The star after RELAY marks the digipeater that repeated the frame. The first group catches
    // the arrival time and the second the whole dump, which may hold nothing but hex digits,
    // spaces and line breaks up to the end of the text.
    const QRegularExpression form(QStringLiteral("^W1ABC-7>APRS,RELAY\\*,WIDE2-2:Hello\n"
                                                 "Arrived at (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3})\n"
                                                 "%1 bytes as received:\n"
                                                 "([0-9a-f \n]+)$")
                                          .arg(viaTwo.size()));
    const QRegularExpressionMatch match = form.match(details);
    QVERIFY2(match.hasMatch(), qPrintable(details));
    const QDateTime arrival = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The arrival has to lie between the moment before the burst was sent and the moment its line
    // was seen, both ends included.
    QVERIFY2(sent <= arrival && arrival <= reported, qPrintable(match.captured(1)));
    // Sixteen bytes a row, as they came.
    const QStringList rows = match.captured(2).split(QLatin1Char('\n'));
    // Division rounded up: 16 bytes need one row, 17 need two.
    QCOMPARE(rows.size(), (viaTwo.size() + 15) / 16);
    // Rows joined by single spaces must give the hex of the whole burst, so a byte lost or doubled
    // at the end of a row would show, as would a space left there.
    QCOMPARE(rows.join(QLatin1Char(' ')), QString::fromLatin1(viaTwo.toHex(' ')));

    QCOMPARE(copiedDetailsOfLine(window.recvEdit, 0), details);
}

void ReportBoxTest::detailsOfAFrameWithNoEnd_data()
{
    QTest::addColumn<QByteArray>("burst");
    QTest::addColumn<QString>("monitor");
    QTest::addColumn<QString>("told");

    // Eighteen bytes are the FEND, the command byte, two addresses of 7 bytes, control and PID.
    // Twenty bytes therefore end after the first two letters of the text, "Th".
    QTest::newRow("the TNC resets after 20 bytes")
            << q0qq.left(20) << QStringLiteral("Q0QQ>TEST:Th")
            << QStringLiteral("The frame has no end: the bytes stopped before its closing FEND, as when the TNC "
                              "resets in the middle of a frame.");
    // More than the tester keeps of a burst, and no FEND in it: the rest is dropped.
    QTest::newRow("a frame that never ends")
            << q0qq.left(18) + QByteArray(70000, 'x')
            << QStringLiteral("Q0QQ>TEST:") + QString(256, QLatin1Char('x')) + QChar(0x2026)
            << QStringLiteral("The frame was cut at 64 KiB, as much of a burst as the "
                              "tester keeps: the rest was dropped.");
}

// A sender is still a sender: the line is the one a whole frame gets, the details tell the rest.
void ReportBoxTest::detailsOfAFrameWithNoEnd()
{
    QFETCH(QByteArray, burst);
    QFETCH(QString, monitor);
    QFETCH(QString, told);

    PseudoTerminal device;
    QVERIFY(device.isValid());
    TesterWindow window;
    window.open(device.devicePath());
    QVERIFY(window.isShownOpen());

    QVERIFY(device.send(burst));
    QTRY_COMPARE_WITH_TIMEOUT(window.receivedLines(), QStringList{QStringLiteral("Packet Received From: Q0QQ  ")},
                              ReportTimeoutMs);
    const QStringList details = toolTipOfLine(window.recvEdit, 0).split(QLatin1Char('\n'));
    // Checked first because at() must not be called past the end of the list.
    QVERIFY(details.size() > 3);
    QCOMPARE(details.at(0), monitor);
    // The remark on the missing end comes between the monitor line and the arrival time, so the
    // arrival is the third line here, where a whole frame has it as the second.
    QCOMPARE(details.at(1), told);
    QVERIFY2(details.at(2).startsWith(QStringLiteral("Arrived at ")), qPrintable(details.at(2)));
}

void ReportBoxTest::detailsOfTheLastThousandLines()
{
    Box box(callsigns(ReportBox::KeptDetails + 2));
    const QString dropped(
            QStringLiteral("The details of this line were dropped: only the last 1000 lines keep theirs."));

    for (const int line : {0, 1})
        QCOMPARE(toolTipOfLine(&box.edit, line), dropped);
    for (const int line : {2, 500})
        QCOMPARE(toolTipOfLine(&box.edit, line), detailsOfTestFrame(QString::number(line)));
    // The notice of dropped details is for the tooltip alone: nothing of it may be copied.
    QCOMPARE(copiedDetailsOfLine(&box.edit, 0), QString());
    const int last = ReportBox::KeptDetails + 1;
    QCOMPARE(toolTipOfLine(&box.edit, last), detailsOfTestFrame(QString::number(last)));
    QCOMPARE(copiedDetailsOfLine(&box.edit, last), detailsOfTestFrame(QString::number(last)));
}

// Anyone on the channel may send from a callsign that begins like markup, which Qt would take for
// it and show as a headline with the sender and the line breaks gone.
void ReportBoxTest::detailsFromTheAirAreNoMarkup()
{
    const QStringList senders{QStringLiteral("<qt>"), QStringLiteral("<B>")};
    Box box(senders);
    // The expected text has the angle brackets and line breaks as they are, so a tooltip taken for
    // markup would not match.
    for (int line = 0; line < senders.size(); ++line)
        QCOMPARE(toolTipOfLine(&box.edit, line), detailsOfTestFrame(senders.at(line)));
}

void ReportBoxTest::longBurstIsCounted()
{
    Box box;
    // 34 bytes and 300 more make 334, of which 256 are shown in 16 rows, leaving 78. Above the
    // rows stand the monitor line, the arrival and the count of bytes, and below them the line on
    // the rest.
    box.report->report(q0qq + QByteArray(300, 'x'), box.arrival, 1200);

    const QStringList details = toolTipOfLine(&box.edit, 0).split(QLatin1Char('\n'));
    QCOMPARE(details.at(2), QStringLiteral("334 bytes as received:"));
    QCOMPARE(details.size(), 3 + 16 + 1);
    QCOMPARE(details.last(), QStringLiteral("and 78 more bytes"));
}

void ReportBoxTest::typedTextHasNoDetails()
{
    Box box({QStringLiteral("A"), QStringLiteral("B")});
    box.edit.setFocus();
    box.edit.moveCursor(QTextCursor::End);
    QTest::keyClick(&box.edit, Qt::Key_Return);
    QTest::keyClicks(&box.edit, QStringLiteral("notes"));
    // A line typed above the reports moves them down; their details go with them.
    box.edit.moveCursor(QTextCursor::Start);
    // The word first goes into the line of A itself, and Return then splits that line. The details
    // have to stay with the text of the report, not with the part that now reads "top".
    QTest::keyClicks(&box.edit, QStringLiteral("top"));
    QTest::keyClick(&box.edit, Qt::Key_Return);
    // The text cursor is still near the top, at the start of A's line. The report must be added at
    // the end all the same.
    box.report->report(Kiss::testFrame(QStringLiteral("C")), box.arrival, 1200);

    QCOMPARE(box.edit.toPlainText().split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("top"), QStringLiteral("Packet Received From: A     "),
                          QStringLiteral("Packet Received From: B     "), QStringLiteral("notes"),
                          QStringLiteral("Packet Received From: C     ")}));
    // A typed line shows the box's own tooltip.
    QCOMPARE(toolTipOfLine(&box.edit, 0), boxNote);
    QCOMPARE(toolTipOfLine(&box.edit, 1), detailsOfTestFrame(QStringLiteral("A")));
    QCOMPARE(toolTipOfLine(&box.edit, 2), detailsOfTestFrame(QStringLiteral("B")));
    QCOMPARE(toolTipOfLine(&box.edit, 3), boxNote);
    QCOMPARE(toolTipOfLine(&box.edit, 4), detailsOfTestFrame(QStringLiteral("C")));
    QCOMPARE(copiedDetailsOfLine(&box.edit, 3), QString());

    // With the line of A taken out, that of B takes its place and keeps its own details.
    QTextCursor lineOfA(box.edit.document()->findBlockByNumber(1));
    // The selection runs to the start of the next line and so takes the line break along. Without
    // it an empty line would stay behind and B would not move up.
    lineOfA.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    lineOfA.removeSelectedText();
    QCOMPARE(box.edit.document()->findBlockByNumber(1).text(), QStringLiteral("Packet Received From: B     "));
    QCOMPARE(toolTipOfLine(&box.edit, 1), detailsOfTestFrame(QStringLiteral("B")));
    // Below the last line there is no line.
    QCOMPARE(toolTipAt(&box.edit, pointOfLine(&box.edit, 3) + QPoint(0, 3 * box.edit.fontMetrics().height())), boxNote);
}

// The window's box keeps the last lines and drops the oldest, typed ones among them, and stays
// open to the user's editing.
void ReportBoxTest::keepsTheLastLines()
{
    TesterWindow window;
    // Reports are handed to the window's own ReportBox, so that thousands of lines need neither a
    // port nor a settle time for each.
    auto *report = window.dialog.findChild<ReportBox *>();
    QVERIFY(report);
    QPlainTextEdit *box = window.recvEdit;
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("notes"));
    const QDateTime arrival = QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56, 789));
    // The typed line and these reports are three more than the box keeps. "notes" and reports 0
    // and 1 go, which leaves report 2 on top.
    const int reports = ReportBox::KeptLines + 2;
    for (int i = 0; i < reports; ++i)
        report->report(Kiss::testFrame(QString::number(i)), arrival, 1200);

    // The typed line went first, then the two oldest reports.
    QCOMPARE(box->document()->blockCount(), ReportBox::KeptLines);
    QCOMPARE(box->document()->firstBlock().text(), QStringLiteral("Packet Received From: 2     "));
    const QString lastCall = QString::number(reports - 1);
    // A negative field width pads on the right, to the six characters of a callsign.
    QCOMPARE(box->document()->lastBlock().text(), QStringLiteral("Packet Received From: %1").arg(lastCall, -6));
    QCOMPARE(toolTipOfLine(box, ReportBox::KeptLines - 1), detailsOfTestFrame(lastCall));
    // Far more lines are kept than details: the oldest line is still there, but what it held is
    // not.
    QCOMPARE(toolTipOfLine(box, 0), ReportWords::detailsDropped(ReportBox::KeptDetails));

    // A line typed at the end takes the place of the oldest.
    QVERIFY(!box->isReadOnly());
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("more notes"));
    QCOMPARE(box->document()->blockCount(), ReportBox::KeptLines);
    QCOMPARE(box->document()->firstBlock().text(), QStringLiteral("Packet Received From: 3     "));
    QCOMPARE(box->document()->lastBlock().text(), QStringLiteral("more notes"));
    QCOMPARE(toolTipOfLine(box, ReportBox::KeptLines - 1), boxNote);
    // The typed line is now the last, so the newest report has moved up by one and must have kept
    // its details.
    QCOMPARE(toolTipOfLine(box, ReportBox::KeptLines - 2), detailsOfTestFrame(lastCall));
}

void ReportBoxTest::menuFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    // As the platform asks for it when it turns the key into a request of its own.
    QTest::newRow("the platform's keyboard request") << 0 << 0;
    QTest::newRow("F10 alone: no menu") << int(Qt::Key_F10) << int(Qt::NoModifier);
}

void ReportBoxTest::menuFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);

    Box box({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    box.edit.setFocus();
    // The text cursor on the middle line, the pointer nowhere near it.
    box.edit.setTextCursor(QTextCursor(box.edit.document()->findBlockByNumber(1)));
    // The clipboard is shared by the whole run. Emptied here, it can't hold the text of an earlier
    // row and let this one pass by mistake.
    QApplication::clipboard()->clear();

    // Key 0 stands for no key at all: the row sends the context menu event itself, placed at the
    // text cursor and marked as coming from the keyboard.
    if (key == 0) {
        const QPoint center = box.edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, center, box.edit.mapToGlobal(center));
        QCoreApplication::sendEvent(&box.edit, &request);
    } else {
        QTest::keyClick(&box.edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }

    // This line is reached while the menu is open, so the box must show it without waiting for the
    // choice. A menu run with exec() would hold up the key click until it was closed.
    QMenu *menu = openMenu();
    if (key == Qt::Key_F10 && modifiers == Qt::NoModifier) {
        QVERIFY(!menu);
        return;
    }
    QVERIFY(menu);
    // The box's own entries stay.
    QVERIFY(menu->actions().size() > 2);
    QAction *copy = copyDetailsIn(menu);
    QVERIFY(copy && copy->isEnabled());
    copy->trigger();
    menu->close();
    // The text cursor was on the second line, so B's details are copied, wherever the pointer is.
    QCOMPARE(QApplication::clipboard()->text(), detailsOfTestFrame(QStringLiteral("B")));
}

void ReportBoxTest::menuUnderThePointer_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("copied");

    QTest::newRow("first line") << 0 << detailsOfTestFrame(QStringLiteral("A"));
    QTest::newRow("last line") << 2 << detailsOfTestFrame(QStringLiteral("C"));
    // Line -1 stands for a point three line heights below the last line.
    QTest::newRow("below the lines") << -1 << QString();
}

void ReportBoxTest::menuUnderThePointer()
{
    QFETCH(int, line);
    QFETCH(QString, copied);

    Box box({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // The text cursor elsewhere: the pointer decides.
    box.edit.setTextCursor(QTextCursor(box.edit.document()->findBlockByNumber(1)));
    const QPoint point = line >= 0 ? pointOfLine(&box.edit, line)
                                   : pointOfLine(&box.edit, 2) + QPoint(0, 3 * box.edit.fontMetrics().height());
    QApplication::clipboard()->clear();

    QContextMenuEvent request(QContextMenuEvent::Mouse, point, box.edit.viewport()->mapToGlobal(point));
    // Mouse positions are relative to the viewport, so the event goes there and not to the box
    // around it, as the keyboard request does.
    QCoreApplication::sendEvent(box.edit.viewport(), &request);

    QMenu *menu = openMenu();
    QVERIFY(menu);
    QAction *copy = copyDetailsIn(menu);
    QVERIFY(copy);
    // Where no line is under the pointer the entry is still in the menu, but greyed out. The
    // clipboard then has to stay empty.
    QCOMPARE(copy->isEnabled(), !copied.isEmpty());
    copy->trigger();
    menu->close();
    QCOMPARE(QApplication::clipboard()->text(), copied);
}

// "Clear", from the box's own keyboard access, empties the box and forgets what its lines held:
// the next line is the first again, with its own details, and the box still keeps a bounded
// number of lines.
void ReportBoxTest::clearForgetsTheLines()
{
    Box box({QStringLiteral("A"), QStringLiteral("B")});
    box.edit.setFocus();
    QTest::keyClick(&box.edit, Qt::Key_Menu);
    QMenu *menu = openMenu();
    QVERIFY(menu);
    // Despite its name the helper finds any entry by the text it is given.
    QAction *clear = copyDetailsIn(menu, QStringLiteral("Clear"));
    QVERIFY(clear && clear->isEnabled());
    clear->trigger();
    menu->close();

    QCOMPARE(box.edit.toPlainText(), QString());
    // Clearing must not lift the limit on lines. Qt turns undo off where such a limit is set, so
    // undo being on again would be a sign that the document's settings were lost.
    QCOMPARE(box.edit.document()->maximumBlockCount(), ReportBox::KeptLines);
    QVERIFY(!box.edit.document()->isUndoRedoEnabled());
    box.report->report(Kiss::testFrame(QStringLiteral("C")), box.arrival, 1200);
    QCOMPARE(box.edit.toPlainText(), QStringLiteral("Packet Received From: C     "));
    // If the details of A had outlived the clearing, they could turn up here, since the line of C
    // now has A's old place.
    QCOMPARE(toolTipOfLine(&box.edit, 0), detailsOfTestFrame(QStringLiteral("C")));
    QCOMPARE(copiedDetailsOfLine(&box.edit, 0), detailsOfTestFrame(QStringLiteral("C")));

    // Nothing to clear: greyed out.
    Box empty;
    empty.edit.setFocus();
    QTest::keyClick(&empty.edit, Qt::Key_F10, Qt::ShiftModifier);
    menu = openMenu();
    QVERIFY(menu);
    clear = copyDetailsIn(menu, QStringLiteral("Clear"));
    QVERIFY(clear && !clear->isEnabled());
    menu->close();
}

QTEST_MAIN(ReportBoxTest)
#include "tst_reportbox.moc"
