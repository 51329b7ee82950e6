#include "pseudoterminal.h"
#include "testerwindow.h"

#include "framebytes.h"

#include <QTest>
#include <QTimer>

// What the window reports for the bytes a TNC passes back, and when.
class ReceiveTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void burst_data();
    void burst();
    void fifteenBytesWaitForMore();
    void reportConsumesEverything();
    void streamIsReportedAfterItEnds();
    void closingWhileSettlingReportsNothing();

private:
    std::unique_ptr<PseudoTerminal> m_device;
    std::unique_ptr<TesterWindow> m_window;
};

namespace {

// Comfortably past the window's settle time, even on a loaded machine.
constexpr int QuietMs = 1500;
constexpr int ReportTimeoutMs = 5000;

const QByteArray q0qq = kissFrameFrom("a260a2a24040");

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
    QTest::newRow("sixteen bytes") << q0qq.left(16) << QStringList{report(QStringLiteral("Q0QQ  "))};
    QTest::newRow("two frames: one line, first sender")
            << q0qq + kissFrameFrom("9c6e8a9c6264") << QStringList{report(QStringLiteral("Q0QQ  "))};
    QTest::newRow("low bit ignored") << kissFrameFrom("a261a2a34041") << QStringList{report(QStringLiteral("Q0QQ  "))};
    QTest::newRow("FEND at offset 9") << kissFrameFrom("c060a2a24040") << QStringList{report(QStringLiteral("`0QQ  "))};
    QTest::newRow("double FEND") << QByteArray(1, '\xc0') + kissFrameFrom("9c6e8a9c6264")
                                 << QStringList{report(QStringLiteral("N7EN12"))};
    QTest::newRow("FENDs leaving too few") << QByteArray(4, '\xc0') + q0qq.left(13) << QStringList();
    QTest::newRow("not a frame: whatever stands there")
            << QByteArray("012345678\x82\x84\x86\x88\x8a\x8c!!!!") << QStringList{report(QStringLiteral("ABCDEF"))};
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

void ReceiveTest::fifteenBytesWaitForMore()
{
    QVERIFY(m_device->send(q0qq.left(15)));
    QTest::qWait(QuietMs);
    QVERIFY(m_window->receivedLines().isEmpty());

    // The fifteen stayed buffered: the next arrival completes them.
    QVERIFY(m_device->send(q0qq.mid(15, 1)));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->receivedLines(), QStringList{report(QStringLiteral("Q0QQ  "))},
                              ReportTimeoutMs);
}

void ReceiveTest::reportConsumesEverything()
{
    QVERIFY(m_device->send(q0qq));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->receivedLines().size(), 1, ReportTimeoutMs);

    // Had anything of the first burst stayed behind, these would push it over the threshold.
    QVERIFY(m_device->send(q0qq.left(15)));
    QTest::qWait(QuietMs);
    QCOMPARE(m_window->receivedLines().size(), 1);
}

void ReceiveTest::streamIsReportedAfterItEnds()
{
    // A gap well inside the settle time, so each arrival restarts it.
    constexpr int GapMs = 120;
    for (int offset = 0; offset < q0qq.size(); offset += 3) {
        QVERIFY(m_device->send(q0qq.mid(offset, 3)));
        QTest::qWait(GapMs);
        QVERIFY2(m_window->receivedLines().isEmpty(), "reported before the stream ended");
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_window->receivedLines(), QStringList{report(QStringLiteral("Q0QQ  "))},
                              ReportTimeoutMs);
}

void ReceiveTest::closingWhileSettlingReportsNothing()
{
    auto *settle = m_window->dialog.findChild<QTimer *>();
    QVERIFY(settle);
    QVERIFY(m_device->send(q0qq));
    QTRY_VERIFY(settle->isActive());

    QTest::mouseClick(m_window->closeButton, Qt::LeftButton);
    QTest::qWait(QuietMs);

    QVERIFY(m_window->receivedLines().isEmpty());
}

QTEST_MAIN(ReceiveTest)
#include "tst_receive.moc"
