// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FRAMEBYTES_H
#define FRAMEBYTES_H

#include <QByteArray>

// A KISS data frame laid out as the tester's own: FEND, data on port 0, destination TEST, the
// source field given in hex, UI control and no layer 3, "This is a test.", FEND.
inline QByteArray kissFrameFrom(const char *sourceHex)
{
    return QByteArray::fromHex("c000a88aa6a8404060") + QByteArray::fromHex(sourceHex) + QByteArray::fromHex("6103f0")
            + QByteArray("This is a test.") + QByteArray::fromHex("c0");
}

#endif // FRAMEBYTES_H
