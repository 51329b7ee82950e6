// SPDX-License-Identifier: GPL-3.0-or-later

#include "outputdrain.h"

#include "devicequeue.h"

#include <QSerialPort>

#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

// What the drain and its thread share; the thread may outlive the drain.
struct OutputDrain::DeviceWait
{
    std::atomic_bool abandoned{false};
    std::atomic<qint64> held{0};
    // The drain to tell, until it goes.
    std::mutex lock;
    OutputDrain *drain = nullptr;
};

namespace {

// How often the thread asks the driver what it still holds.
constexpr std::chrono::milliseconds QueuePollInterval(5);

} // namespace

OutputDrain::OutputDrain(QSerialPort &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    // The port writes out its own buffer as the event loop runs.
    connect(&m_port, &QIODevice::bytesWritten, this, &OutputDrain::onBytesWritten);
    onBytesWritten();
}

OutputDrain::~OutputDrain()
{
    if (!m_deviceWait)
        return;
    m_deviceWait->abandoned = true;
    const std::lock_guard<std::mutex> guard(m_deviceWait->lock);
    m_deviceWait->drain = nullptr;
}

qint64 OutputDrain::heldByDevice() const
{
    return m_deviceWait ? m_deviceWait->held.load() : 0;
}

void OutputDrain::onBytesWritten()
{
    if (m_port.bytesToWrite() > 0 || m_deviceWait)
        return;
    m_deviceWait = std::make_shared<DeviceWait>();
    m_deviceWait->drain = this;
    const PortHandle handle = DeviceQueue::duplicate(m_port.handle());
    if (DeviceQueue::isValid(handle)) {
        try {
            std::thread(&OutputDrain::waitForDevice, handle, m_deviceWait).detach();
            return;
        } catch (const std::system_error &) {
            DeviceQueue::release(handle);
        }
    }
    // Out of handles or threads, the drain cannot wait for the device: the port's close does.
    QMetaObject::invokeMethod(this, &OutputDrain::sent, Qt::QueuedConnection);
}

void OutputDrain::waitForDevice(PortHandle handle, const std::shared_ptr<DeviceWait> &wait)
{
    bool sent = false;
    while (!wait->abandoned) {
        const std::optional<qint64> held = DeviceQueue::queued(handle);
        if (!held)
            break;
        wait->held = *held;
        if (*held == 0) {
            sent = DeviceQueue::waitForTransmitter(handle);
            break;
        }
        std::this_thread::sleep_for(QueuePollInterval);
    }
    // Let go before telling: the port's own close is then the device's last, with nothing left
    // for it to wait for. An abandoned drain's port is closed already, so that this close, which
    // a stalled device can hold up, is the thread's.
    DeviceQueue::release(handle);
    const std::lock_guard<std::mutex> guard(wait->lock);
    if (wait->drain)
        QMetaObject::invokeMethod(wait->drain, sent ? &OutputDrain::sent : &OutputDrain::failed, Qt::QueuedConnection);
}
