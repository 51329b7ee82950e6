// SPDX-License-Identifier: GPL-3.0-or-later

#include "portsession.h"

#include "framebytes.h"
#include "kissframe.h"
#include "sessionlog.h"
#include "winepeer.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>
#include <qt_windows.h>

// The port's life on Windows, under Wine, against a device on a pseudo-terminal linked as a COM
// port (tests/system/wine/ptypeer): the close with frames queued, the close cut by its time limit, the
// port opened again after each, and what Wine itself makes of a pseudo-terminal.
class WindowsSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void closeWaitsForASlowReader_data();
    void closeWaitsForASlowReader();
    void closeOutOfTimeWritesWholeFramesOnly();
    void wineShowsNothingOfWhatAPseudoTerminalHolds();

private:
    void reopenSends(PortSession &session, qint32 rate);

    WinePeer m_peer;
};

namespace {

constexpr qsizetype FrameSize = 34;
// A pseudo-terminal carries any rate, and the device reads at the rate the test gives it. Under
// Wine the tester hands the device about 5,000 bytes a second at most, one frame at a time, so
// the slow reader keeps to a rate below that, and the close runs out of time on a line six
// times as fast.
constexpr qint32 ReaderRate = 38400;
constexpr qint32 CutRate = 921600;
constexpr int bytesPerSecond(qint32 rate)
{
    return rate / 10;
}
// More than a pseudo-terminal holds, about 21,000 bytes.
constexpr int ManyFrames = 700;
constexpr int CutFrames = 3000;

const QByteArray q0qq = kissFrameFrom("a260a2a24040");

// As a user presses Transmit: a few frames at a time, the event loop running in between, so that
// the port hands them on to the device while more come.
void pressTransmit(PortSession &session, int count)
{
    for (int i = 0; i < count; ++i) {
        session.writeFrame(Kiss::testFrame(QStringLiteral("Q0QQ")));
        if (i % 20 == 19)
            QTest::qWait(1);
    }
}

// Whether the bytes are the test frame, whole, so many times over, and nothing else.
bool areWholeFrames(const QByteArray &bytes)
{
    return bytes.size() % FrameSize == 0 && bytes == q0qq.repeated(int(bytes.size() / FrameSize));
}

QByteArray describe(const QByteArray &bytes)
{
    return QByteArray::number(bytes.size()) + " bytes, " + QByteArray::number(bytes.size() / FrameSize) + " frames and "
            + QByteArray::number(bytes.size() % FrameSize) + " bytes more, ending " + bytes.right(4).toHex(' ');
}

} // namespace

// The port opens again after a close as a new one: the next frame reaches the device.
void WindowsSessionTest::reopenSends(PortSession &session, qint32 rate)
{
    session.setBaudRate(rate);
    QVERIFY(session.open(m_peer.portName()));
    session.writeFrame(q0qq);
    QTest::qWait(500);
    session.close();
    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    QCOMPARE(m_peer.take(), std::optional<QByteArray>(q0qq));
}

void WindowsSessionTest::initTestCase()
{
    qRegisterMetaType<PortSession::State>();
    QVERIFY2(m_peer.isValid(), "PELKOR_PEER_DIR and PELKOR_PEER_PORT name the peer");
}

void WindowsSessionTest::init()
{
    // Whatever an earlier test left on the line is not this one's.
    QVERIFY(m_peer.take());
}

void WindowsSessionTest::closeWaitsForASlowReader_data()
{
    QTest::addColumn<int>("frames");
    QTest::newRow("fewer than the device holds") << 100;
    QTest::newRow("more than the device holds") << ManyFrames;
}

// A device that reads at the line's rate gets every frame, whole and in order, before the port
// closes; the port then opens again and sends the next.
void WindowsSessionTest::closeWaitsForASlowReader()
{
    QFETCH(int, frames);
    PortSession session;
    SessionLog log(session);
    QVERIFY(m_peer.setReadRate(bytesPerSecond(ReaderRate)));
    session.setBaudRate(ReaderRate);
    QVERIFY(session.open(m_peer.portName()));
    pressTransmit(session, frames);
    QElapsedTimer closing;
    closing.start();
    session.close();
    QTRY_COMPARE_WITH_TIMEOUT(session.state(), PortSession::State::Closed, 60000);
    qInfo("%d frames: closed after %lld ms", frames, closing.elapsed());

    // What the device has not read yet stays on the line for it.
    const std::optional<QByteArray> received = m_peer.take();
    QVERIFY(received);
    qInfo("The device received %s", describe(*received).constData());
    QCOMPARE(log.notSent, 0);
    QCOMPARE(received->size(), frames * FrameSize);
    QVERIFY(areWholeFrames(*received));

    reopenSends(session, ReaderRate);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(log.causes, QList<PortSession::BreakCause>());
}

// A line faster than the tester can hand frames to the device under Wine, so that the close runs
// out of time with frames still queued while the device reads everything: it gets whole frames
// only, and the frames left out are counted. The port then opens again and sends.
void WindowsSessionTest::closeOutOfTimeWritesWholeFramesOnly()
{
    PortSession session;
    SessionLog log(session);
    QVERIFY(m_peer.setReadRate(bytesPerSecond(CutRate)));
    session.setBaudRate(CutRate);
    QVERIFY(session.open(m_peer.portName()));
    pressTransmit(session, CutFrames);
    QElapsedTimer closing;
    closing.start();
    session.close();
    QTRY_COMPARE_WITH_TIMEOUT(session.state(), PortSession::State::Closed, 60000);
    qInfo("Closed after %lld ms, %d frames told as not sent", closing.elapsed(), log.notSent);

    const std::optional<QByteArray> received = m_peer.take();
    QVERIFY(received);
    qInfo("The device received %s", describe(*received).constData());
    QVERIFY(log.notSent > 0);
    QVERIFY2(areWholeFrames(*received), describe(*received).constData());
    QCOMPARE(int(received->size() / FrameSize) + log.notSent, CutFrames);

    reopenSends(session, CutRate);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(log.events, QStringList({"Open", "Closing", "not sent", "Closed", "Open", "Closed"}));
}

// What the README's Windows notes say of Wine: a pseudo-terminal's queue is not what a Windows
// driver's is. Wine asks the pseudo-terminal how much it holds for the device and is told none,
// while the pseudo-terminal holds some 20,000 bytes and a write waits for room. That write may be
// in the pseudo-terminal in part already: Wine writes what fits, where a writer on Linux waits
// for room for all of it; a close that cancels it then leaves part of a frame on the line.
void WindowsSessionTest::wineShowsNothingOfWhatAPseudoTerminalHolds()
{
    QVERIFY(m_peer.setReadRate(0));
    QSerialPort port(m_peer.portName());
    QVERIFY(port.open(QIODevice::ReadWrite));
    qint64 written = 0;
    connect(&port, &QSerialPort::bytesWritten, &port, [&](qint64 bytes) {
        written += bytes;
        port.write(q0qq);
    });
    port.write(q0qq);
    // The writes go on until one is left waiting for room.
    qint64 before = -1;
    while (written != before) {
        before = written;
        QTest::qWait(500);
    }
    COMSTAT status = {};
    QVERIFY(::ClearCommError(port.handle(), nullptr, &status));
    qInfo("Written %lld bytes, %lld waiting; the driver's queue as Wine tells it: %lu bytes", written,
          port.bytesToWrite(), status.cbOutQue);
    QCOMPARE(port.bytesToWrite(), FrameSize);
    QCOMPARE(status.cbOutQue, DWORD(0));

    const std::optional<QByteArray> received = m_peer.take();
    QVERIFY(received);
    qInfo("The pseudo-terminal held %s", describe(*received).constData());
    QVERIFY(received->size() >= written);
}

QTEST_GUILESS_MAIN(WindowsSessionTest)

#include "tst_windowssession.moc"
