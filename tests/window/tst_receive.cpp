// SPDX-License-Identifier: GPL-3.0-or-later

#include "pseudoterminal.h"
#include "testerwindow.h"

#include "framebytes.h"

#include <QTest>

#include <functional>

// What the user sees of the bytes a TNC passes back: the report line for a burst, and when it comes.
class ReceiveTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void burst_data();
    void burst();
    void streamIsReportedAfterItEnds();
    void vanishingDeviceReportsWhatCame_data();
    void vanishingDeviceReportsWhatCame();

private:
    std::unique_ptr<PseudoTerminal> m_device;
    std::unique_ptr<TesterWindow> m_window;
};

namespace {

// Comfortably past the window's settle time, even on a loaded machine.
constexpr int QuietMs = 1500;
constexpr int ReportTimeoutMs = 5000;

const QByteArray q0qq = kissFrameFrom("a260a2a24040");

// Calls back whenever the widget is enabled or disabled.
class EnabledChangeWatch : public QObject
{
public:
    EnabledChangeWatch(QWidget *widget, std::function<void()> changed)
        : m_changed(std::move(changed))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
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
    m_window.reset();
    m_device.reset();
}

void ReceiveTest::burst_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("test frame") << q0qq << QStringList{report(QStringLiteral("Q0QQ  "))};
    QTest::newRow("fifteen bytes") << q0qq.left(15) << QStringList();
    QTest::newRow("raw FEND at offset 9 ends the frame")
            << kissFrameFrom("c060a2a24040")
            << QStringList{QStringLiteral("A frame of 7 bytes arrived that is not AX.25")};
    QTest::newRow("control characters shown as dots")
            << kissFrameFrom("82148400fe40") << QStringList{report(QStringLiteral("A.B.. "))};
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
        QTest::qWait(QuietMs);
        QCOMPARE(m_window->receivedLines(), lines);
    }
}

// The user's settle time: pieces with gaps well inside it make one burst, reported once it ends.
void ReceiveTest::streamIsReportedAfterItEnds()
{
    constexpr int GapMs = 120;
    for (qsizetype offset = 0; offset < q0qq.size(); offset += 3) {
        if (offset > 0)
            QTest::qWait(GapMs);
        QVERIFY(m_device->send(q0qq.mid(offset, 3)));
    }
    QTest::qWait(GapMs);
    // Lines stay, so none now means none while the pieces came.
    QVERIFY2(m_window->receivedLines().isEmpty(), "reported before the stream ended");
    QTRY_COMPARE_WITH_TIMEOUT(m_window->receivedLines(), QStringList{report(QStringLiteral("Q0QQ  "))},
                              ReportTimeoutMs);
    QTest::qWait(QuietMs);
    QCOMPARE(m_window->receivedLines(), QStringList{report(QStringLiteral("Q0QQ  "))});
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

    auto *receiver = m_window->dialog.findChild<Receiver *>();
    QVERIFY(receiver);
    m_window->callsign->setText(QStringLiteral("Q0QQ"));
    for (int i = 0; i < queuedFrames; ++i)
        m_window->sendButton->click();
    QVERIFY(m_device->send(received));
    // The tester has read them: a pseudo-terminal drops what is unread when its master closes.
    QTRY_VERIFY(receiver->isSettling());

    // The lines the window shows at the moment "Open Port" comes back.
    QStringList linesWhenShownClosed{QStringLiteral("never shown closed")};
    EnabledChangeWatch openButtonWatch(m_window->openButton, [&] {
        if (m_window->openButton->isEnabled())
            linesWhenShownClosed = m_window->receivedLines();
    });
    m_device->closeMaster();

    QTRY_VERIFY(m_window->isShownClosed());
    QCOMPARE(m_window->receivedLines(), lines);
    QCOMPARE(linesWhenShownClosed, lines);
    // Told after the report, once, and nothing more once the settle time has passed.
    QTRY_COMPARE(m_window->warnings().size(), 1);
    QTest::qWait(QuietMs);
    QCOMPARE(m_window->warnings().size(), 1);
    QCOMPARE(m_window->receivedLines(), lines);
}

QTEST_MAIN(ReceiveTest)
#include "tst_receive.moc"
