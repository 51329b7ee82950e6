// SPDX-License-Identifier: GPL-3.0-or-later

#include "devicewatch.h"

// Ends the watch on destruction, and on activation before it emits vanished().
DeviceWatch::DeviceWatch(QObject *parent)
    : QObject(parent)
{
}

DeviceWatch::~DeviceWatch()
{
    stop();
}

void DeviceWatch::onActivated()
{
    stop();
    emit vanished();
}
