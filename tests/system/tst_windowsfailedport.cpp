// SPDX-License-Identifier: GPL-3.0-or-later

#include "portsession.h"

#include "sessionlog.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

// A port that Windows fails under the tester, as it fails a removed USB adapter: told once, and
// the port closed. Run under Wine with a pseudo-terminal linked as the COM port named by
// PELKOR_PEER_PORT, and without tests/system/wine/ptymodemlines.so: Wine then asks the pseudo-terminal for
// modem lines it does not have, and fails the port's requests. (With the shim Wine shows nothing
// when the far end of a pseudo-terminal goes away, so that cannot be tested here.)
class WindowsFailedPortTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void libraryTellsAResourceError();
    void toldOnce();

private:
    const QString m_portName = qEnvironmentVariable("PELKOR_PEER_PORT");
};

void WindowsFailedPortTest::initTestCase()
{
    qRegisterMetaType<PortSession::State>();
    QVERIFY2(!m_portName.isEmpty(), "PELKOR_PEER_PORT names the port");
}

// What the session reads as a device gone away.
void WindowsFailedPortTest::libraryTellsAResourceError()
{
    QSerialPort port(m_portName);
    QSignalSpy errors(&port, &QSerialPort::errorOccurred);
    QVERIFY(port.open(QIODevice::ReadWrite));
    QTRY_VERIFY(errors.contains(QVariantList{QVariant::fromValue(QSerialPort::ResourceError)}));
    qInfo("Wine failed the port with: %s", qPrintable(port.errorString()));
}

void WindowsFailedPortTest::toldOnce()
{
    PortSession session;
    SessionLog log(session);
    QVERIFY(session.open(m_portName));
    // Pending when Windows fails the port, as a frame may be when an adapter is pulled out.
    session.writeFrame(QByteArray(34, 'x'));
    QTRY_COMPARE(session.state(), PortSession::State::Closed);
    QTest::qWait(1000);
    QCOMPARE(log.events, QStringList({"Open", "broke", "Closed"}));
    QCOMPARE(log.causes, QList<PortSession::BreakCause>{PortSession::BreakCause::DeviceGone});
}

QTEST_GUILESS_MAIN(WindowsFailedPortTest)

#include "tst_windowsfailedport.moc"
