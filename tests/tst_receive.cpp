// SPDX-License-Identifier: GPL-3.0-or-later

#include "pseudoterminal.h"
#include "testerwindow.h"

#include "framebytes.h"

#include <QTest>
#include <QTimer>

#include <functional>

// What the window reports for the bytes a TNC passes back, and when.
class ReceiveTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup by name around each test function and again for each data
    // row, so every row starts with its own device, its own window and no received lines.
    void init();
    void cleanup();

    void burst_data();
    void burst();
    void fifteenBytesWaitForMore();
    void reportConsumesEverything_data();
    void reportConsumesEverything();
    void streamIsReportedAfterItEnds_data();
    void streamIsReportedAfterItEnds();
    void closingWhileSettlingReportsNothing();
    void closingDropsWhatWaits();
    void vanishingDeviceReportsWhatCame_data();
    void vanishingDeviceReportsWhatCame();

private:
    // Returns false as soon as a send fails. The caller wraps it in QVERIFY, because that macro
    // returns from the function it stands in and could not end the test from here.
    bool sendInPieces(const QByteArray &bytes, int pieceSize, int gapMs);

    // The device is declared before the window so that, destroyed in reverse order, the window
    // goes first even without cleanup.
    std::unique_ptr<PseudoTerminal> m_device;
    std::unique_ptr<TesterWindow> m_window;
};

namespace {

// Comfortably past the window's settle time, even on a loaded machine.
constexpr int QuietMs = 1500;
// Only an upper limit: the waiting macros go on as soon as the lines match, so the length costs
// time only in a failing test.
constexpr int ReportTimeoutMs = 5000;

// AX.25 holds each callsign character shifted left by one bit: a2 is 'Q' (0x51) doubled, 60 is
// '0', and 40 is the space that pads the sender to six characters.
const QByteArray q0qq = kissFrameFrom("a260a2a24040");
// The destination, then a sender field whose FEND comes transposed, as a TNC passes it on.
const QByteArray backQuote0qq = kissFrameFrom("dbdc60a2a24040");

// Calls back whenever the widget is enabled or disabled.
class EnabledChangeWatch : public QObject
{
public:
    EnabledChangeWatch(QWidget *widget, std::function<void()> changed)
        : m_changed(std::move(changed))
    {
        // The filter runs inside the call that changes the widget, so the callback sees the window
        // as it stands at that moment, not an event loop turn later.
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Sent once the state has already changed, for enabling and disabling alike; the callback
        // has to ask the widget which it was.
        if (event->type() == QEvent::EnabledChange)
            m_changed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
};

QString report(const QString &sender)
{
    return QStringLiteral("Packet Received From: ") + sender;
}

// The length counts what follows the opening FEND and the KISS command byte, transpositions
// undone: 16 raw bytes are reported as 14.
QString notAx25(int length)
{
    return QStringLiteral("A frame of %1 byte(s) arrived that is not AX.25").arg(length);
}

} // namespace

void ReceiveTest::init()
{
    m_device = std::make_unique<PseudoTerminal>();
    QVERIFY(m_device->isValid());
    m_window = std::make_unique<TesterWindow>();
    m_window->open(m_device->devicePath());
    QVERIFY(m_window->isShownOpen());
}

void ReceiveTest::cleanup()
{
    // The window goes before the device it has open; the other way round it would see its device
    // vanish, which is a case with a test of its own.
    m_window.reset();
    m_device.reset();
}

// Gaps well inside the settle time, so that every piece restarts it.
bool ReceiveTest::sendInPieces(const QByteArray &bytes, int pieceSize, int gapMs)
{
    // The last piece may be shorter, as mid() stops at the end of the data. The wait comes before
    // every piece but the first, so none follows the last one.
    for (qsizetype offset = 0; offset < bytes.size(); offset += pieceSize) {
        if (offset > 0)
            QTest::qWait(gapMs);
        // The wait above runs the event loop, which lets the window read one piece before the next
        // is sent.
        if (!m_device->send(bytes.mid(offset, pieceSize)))
            return false;
    }
    return true;
}

void ReceiveTest::burst_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("test frame") << q0qq << QStringList{report(QStringLiteral("Q0QQ  "))};
    // Two address fields of seven bytes fill the 14 that remain, leaving no control byte; the
    // seventeenth byte in the next row supplies it.
    QTest::newRow("sixteen bytes, no control: not AX.25") << q0qq.left(16) << QStringList{notAx25(14)};
    QTest::newRow("seventeen bytes: the shortest frame")
            << q0qq.left(17) << QStringList{report(QStringLiteral("Q0QQ  "))};
    QTest::newRow("two frames: one line, first sender")
            << q0qq + kissFrameFrom("9c6e8a9c6264") << QStringList{report(QStringLiteral("Q0QQ  "))};
    // A set low bit marks the end of the AX.25 address field, and here 61, a3 and 41 carry it
    // before the sender is complete.
    QTest::newRow("low bit set inside the sender: not AX.25")
            << kissFrameFrom("a261a2a34041") << QStringList{notAx25(31)};
    // The sender starts at offset 9, after FEND, command and seven destination bytes. A FEND there
    // leaves just those seven.
    QTest::newRow("raw FEND at offset 9 ends the frame") << kissFrameFrom("c060a2a24040") << QStringList{notAx25(7)};
    QTest::newRow("double FEND") << QByteArray(1, '\xc0') + kissFrameFrom("9c6e8a9c6264")
                                 << QStringList{report(QStringLiteral("N7EN12"))};
    // 17 bytes arrive, enough to be looked at, but the extra FENDs do not count: 13 less FEND and
    // command is 11.
    QTest::newRow("FENDs leaving too few") << QByteArray(4, '\xc0') + q0qq.left(13) << QStringList{notAx25(11)};
    // Halved, the bytes are 41, 0a, 42, 00, 7f and 20: 'A', a line feed, 'B', NUL, DEL and a
    // space. The three unprintable ones become dots.
    QTest::newRow("control characters shown as dots")
            << kissFrameFrom("82148400fe40") << QStringList{report(QStringLiteral("A.B.. "))};
    // db dc stands for c0, which halves to 60, the back quote.
    QTest::newRow("transposed FEND in the sender") << backQuote0qq << QStringList{report(QStringLiteral("`0QQ  "))};
    // Seven destination bytes, c0 from the transposition, a2 three times and 40 make 12; the FESC
    // with nothing after it counts as one more.
    QTest::newRow("sixteen bytes ending in a lone FESC")
            << q0qq.left(9) + QByteArray::fromHex("dbdca2a2a240db") << QStringList{notAx25(13)};
    QTest::newRow("not a frame, not text")
            << QByteArray("012345678\x82\x84\x86\x88\x8a\x8c!!!!")
            << QStringList{QStringLiteral(
                       "19 byte(s) with no KISS frame in them: the TNC's line rate may not be 1200 baud")};
}

void ReceiveTest::burst()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, lines);

    QVERIFY(m_device->send(data));

    if (lines.isEmpty()) {
        QTest::qWait(QuietMs);
        QVERIFY(m_window->receivedLines().isEmpty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_window->receivedLines(), lines, ReportTimeoutMs);
        // Waits on after the match, since a second report for the same burst would come only
        // later.
        QTest::qWait(QuietMs);
        QCOMPARE(m_window->receivedLines(), lines);
    }
}

void ReceiveTest::fifteenBytesWaitForMore()
{
    // One byte short of the sixteen from which the window reports.
    QVERIFY(m_device->send(q0qq.left(15)));
    QTest::qWait(QuietMs);
    QVERIFY(m_window->receivedLines().isEmpty());

    // The fifteen stayed buffered: the next arrival completes the frame.
    QVERIFY(m_device->send(q0qq.mid(15)));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->receivedLines(), QStringList{report(QStringLiteral("Q0QQ  "))},
                              ReportTimeoutMs);
}

void ReceiveTest::reportConsumesEverything_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("line");

    QTest::newRow("test frame") << q0qq << report(QStringLiteral("Q0QQ  "));
    QTest::newRow("exactly sixteen bytes") << q0qq.left(16) << notAx25(14);
    // Nineteen bytes wait, but only fourteen are left once the transpositions are undone.
    QTest::newRow("transpositions leaving too few")
            << q0qq.left(9) + QByteArray::fromHex("dbdcdbdcdbdcdbdcdbdc") << notAx25(12);
    // Goes out in 101 pieces of at most 1024 bytes. The sender stands at the front, so it must
    // still be named after all the filler.
    QTest::newRow("longer than the window keeps")
            << q0qq + QByteArray(100 * 1024, 'x') << report(QStringLiteral("Q0QQ  "));
}

void ReceiveTest::reportConsumesEverything()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, line);

    QVERIFY(sendInPieces(data, 1024, 5));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->receivedLines(), QStringList{line}, ReportTimeoutMs);

    // Had anything of the first burst stayed behind, these would push it over the threshold.
    QVERIFY(m_device->send(q0qq.left(15)));
    QTest::qWait(QuietMs);
    QCOMPARE(m_window->receivedLines(), QStringList{line});
}

void ReceiveTest::streamIsReportedAfterItEnds_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QString>("sender");

    // Each gap is shorter than the settle time, while the whole transfer takes longer than one gap
    // many times over: a timer that was not restarted would report too early.
    QTest::newRow("three bytes at a time") << q0qq << 3 << 120 << QStringLiteral("Q0QQ  ");
    QTest::newRow("two frames in separate arrivals: the first is named")
            << q0qq + kissFrameFrom("9c6e8a9c6264") << int(q0qq.size()) << 200 << QStringLiteral("Q0QQ  ");
    // The first piece ends with the FESC, the second begins with its TFEND.
    QTest::newRow("transposition split between arrivals") << backQuote0qq << 10 << 200 << QStringLiteral("`0QQ  ");
}

void ReceiveTest::streamIsReportedAfterItEnds()
{
    QFETCH(QByteArray, data);
    QFETCH(int, pieceSize);
    QFETCH(int, gapMs);
    QFETCH(QString, sender);

    QVERIFY(sendInPieces(data, pieceSize, gapMs));
    // Lets the last piece arrive, still within the settle time.
    QTest::qWait(gapMs);
    // Lines stay, so none now means none while the pieces came.
    QVERIFY2(m_window->receivedLines().isEmpty(), "reported before the stream ended");
    QTRY_COMPARE_WITH_TIMEOUT(m_window->receivedLines(), QStringList{report(sender)}, ReportTimeoutMs);
    QTest::qWait(QuietMs);
    QCOMPARE(m_window->receivedLines(), QStringList{report(sender)});
}

void ReceiveTest::closingWhileSettlingReportsNothing()
{
    auto *settle = m_window->dialog.findChild<QTimer *>();
    QVERIFY(settle);
    QVERIFY(m_device->send(q0qq));
    // The running timer proves that the bytes have reached the window. Closing earlier would pass
    // the test without anything having been there to drop.
    QTRY_VERIFY(settle->isActive());

    QTest::mouseClick(m_window->closeButton, Qt::LeftButton);
    QTest::qWait(QuietMs);

    QVERIFY(m_window->receivedLines().isEmpty());
}

void ReceiveTest::closingDropsWhatWaits()
{
    QVERIFY(m_device->send(q0qq.left(15)));
    QTest::qWait(QuietMs);
    QTest::mouseClick(m_window->closeButton, Qt::LeftButton);
    QTest::mouseClick(m_window->openButton, Qt::LeftButton);
    QVERIFY(m_window->isShownOpen());

    // Joined to the fifteen from before the close, this would make a report.
    QVERIFY(m_device->send(q0qq.mid(15, 1)));
    QTest::qWait(QuietMs);
    QVERIFY(m_window->receivedLines().isEmpty());
}

void ReceiveTest::vanishingDeviceReportsWhatCame_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("queuedFrames");

    QTest::newRow("a frame") << q0qq << QStringList{report(QStringLiteral("Q0QQ  "))} << 0;
    QTest::newRow("fifteen bytes") << q0qq.left(15) << QStringList() << 0;
    // More than the device holds: the port has frames to write when the device goes.
    QTest::newRow("a frame, frames queued") << q0qq << QStringList{report(QStringLiteral("Q0QQ  "))} << 1000;
}

void ReceiveTest::vanishingDeviceReportsWhatCame()
{
    QFETCH(QByteArray, received);
    QFETCH(QStringList, lines);
    QFETCH(int, queuedFrames);

    auto *settle = m_window->dialog.findChild<QTimer *>();
    QVERIFY(settle);
    m_window->callsign->setText(QStringLiteral("Q0QQ"));
    // Queued before the device sends anything, so the port is still busy writing when the device
    // goes.
    for (int i = 0; i < queuedFrames; ++i)
        m_window->sendButton->click();
    QVERIFY(m_device->send(received));
    QTRY_VERIFY(settle->isActive());

    // The lines the window shows at the moment "Open Port" comes back.
    QStringList linesWhenShownClosed{QStringLiteral("never shown closed")};
    // Installed before the device is closed, so the change cannot be missed. It is declared after
    // the list it writes to, and so is destroyed before it.
    EnabledChangeWatch openButtonWatch(m_window->openButton, [&] {
        if (m_window->openButton->isEnabled())
            linesWhenShownClosed = m_window->receivedLines();
    });
    m_device->closeMaster();

    QTRY_VERIFY(m_window->isShownClosed());
    QCOMPARE(m_window->receivedLines(), lines);
    // The earlier comparison sees only the final state; this one shows that the report was already
    // there when the button was enabled.
    QCOMPARE(linesWhenShownClosed, lines);
    // Told after the report, once, and nothing more once the settle time has passed.
    QTRY_COMPARE(m_window->warnings().size(), 1);
    QTest::qWait(QuietMs);
    QCOMPARE(m_window->warnings().size(), 1);
    QCOMPARE(m_window->receivedLines(), lines);
}

QTEST_MAIN(ReceiveTest)
#include "tst_receive.moc"
