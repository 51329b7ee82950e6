/*
 * Opens the device end of a pseudo terminal, hands its descriptor to the watch, and counts the
 * vanished signals with a spy that is attached before the watch starts. Closing the master end
 * stands in for unplugging the device. The tests differ in what happens after start: a hang-up,
 * plain incoming data, or a stop followed by a hang-up.
 */
#include "devicewatch.h"
#include "pseudoterminal.h"

#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

class DeviceWatchTest : public QObject
{
    Q_OBJECT

private slots:
    void toldOnceWhenTheDeviceGoesAway();
    void quietWhileTheDeviceWorks();
    void quietAfterStop();
};

namespace {

// The device opened as the serial library opens it.
class OpenDevice
{
public:
    explicit OpenDevice(const QString &path)
        : m_handle(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~OpenDevice()
    {
        // A failed open leaves -1 here, which must not reach close.
        if (m_handle >= 0)
            ::close(m_handle);
    }
    // A copy would close the same descriptor a second time.
    OpenDevice(const OpenDevice &) = delete;
    OpenDevice &operator=(const OpenDevice &) = delete;

    int handle() const { return m_handle; }

private:
    int m_handle;
};

} // namespace

void DeviceWatchTest::toldOnceWhenTheDeviceGoesAway()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    OpenDevice port(device.devicePath());
    QVERIFY(port.handle() >= 0);
    DeviceWatch watch;
    QSignalSpy vanished(&watch, &DeviceWatch::vanished);
    watch.start(port.handle());
    QVERIFY(!DeviceWatch::hasHungUp(port.handle()));

    device.closeMaster();

    QTRY_COMPARE(vanished.size(), 1);
    QVERIFY(DeviceWatch::hasHungUp(port.handle()));
    // The dead device stays hung up: nothing more may come of it.
    QTest::qWait(500);
    QCOMPARE(vanished.size(), 1);
}

void DeviceWatchTest::quietWhileTheDeviceWorks()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    OpenDevice port(device.devicePath());
    DeviceWatch watch;
    QSignalSpy vanished(&watch, &DeviceWatch::vanished);
    watch.start(port.handle());

    // Data waiting unread on the device is no sign of its end.
    QVERIFY(device.send(QByteArray(100, 'x')));
    // Turns the event loop, so that a signal sent wrongly has time to reach the spy before the
    // count.
    QTest::qWait(500);

    QCOMPARE(vanished.size(), 0);
    QVERIFY(!DeviceWatch::hasHungUp(port.handle()));
}

void DeviceWatchTest::quietAfterStop()
{
    PseudoTerminal device;
    QVERIFY(device.isValid());
    OpenDevice port(device.devicePath());
    DeviceWatch watch;
    QSignalSpy vanished(&watch, &DeviceWatch::vanished);
    watch.start(port.handle());
    watch.stop();

    // The hang-up comes only after stop, so a signal now could come only from a watch still
    // running.
    device.closeMaster();
    QTest::qWait(500);

    QCOMPARE(vanished.size(), 0);
}

QTEST_GUILESS_MAIN(DeviceWatchTest)
#include "tst_devicewatch.moc"
