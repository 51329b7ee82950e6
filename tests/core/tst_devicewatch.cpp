// SPDX-License-Identifier: GPL-3.0-or-later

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

// A pseudo-terminal opened as the serial library opens it, watched from the start.
struct WatchedDevice
{
    PseudoTerminal device;
    const int handle = ::open(device.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    DeviceWatch watch;
    QSignalSpy vanished{&watch, &DeviceWatch::vanished};

    WatchedDevice() { watch.start(handle); }
    ~WatchedDevice()
    {
        if (handle >= 0)
            ::close(handle);
    }
    WatchedDevice(const WatchedDevice &) = delete;
    WatchedDevice &operator=(const WatchedDevice &) = delete;

    bool isValid() const { return device.isValid() && handle >= 0; }
};

} // namespace

void DeviceWatchTest::toldOnceWhenTheDeviceGoesAway()
{
    WatchedDevice port;
    QVERIFY(port.isValid());
    QVERIFY(!DeviceWatch::hasHungUp(port.handle));

    port.device.closeMaster();

    QTRY_COMPARE(port.vanished.size(), 1);
    QVERIFY(DeviceWatch::hasHungUp(port.handle));
    // The dead device stays hung up: nothing more may come of it.
    QTest::qWait(500);
    QCOMPARE(port.vanished.size(), 1);
}

void DeviceWatchTest::quietWhileTheDeviceWorks()
{
    WatchedDevice port;
    QVERIFY(port.isValid());

    // Data waiting unread on the device is no sign of its end.
    QVERIFY(port.device.send(QByteArray(100, 'x')));
    QTest::qWait(500);

    QCOMPARE(port.vanished.size(), 0);
    QVERIFY(!DeviceWatch::hasHungUp(port.handle));
}

void DeviceWatchTest::quietAfterStop()
{
    WatchedDevice port;
    QVERIFY(port.isValid());
    port.watch.stop();

    port.device.closeMaster();
    QTest::qWait(500);

    QCOMPARE(port.vanished.size(), 0);
}

QTEST_GUILESS_MAIN(DeviceWatchTest)
#include "tst_devicewatch.moc"
