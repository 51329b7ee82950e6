// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef AX25FRAME_H
#define AX25FRAME_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Ax25 {

// Destination and source, then at most eight digipeaters.
constexpr int MinAddresses = 2;
constexpr int MaxAddresses = 10;
constexpr int AddressLength = 7;
// UI: the one frame that needs no connection, as beacons and test frames are sent.
constexpr uchar UiControl = 0x03;
// The PID of a frame whose text is for people, with no network layer.
constexpr uchar NoLayer3 = 0xF0;
// Past this many bytes, the monitor form cuts the text: AX.25 frames hold no more by default.
constexpr qsizetype MonitoredTextLength = 256;

struct Address
{
    // The six characters as sent, trailing spaces included.
    QString field;
    int ssid = 0;
    // The octet's top bit: for the destination and source the command/response bit, for a
    // digipeater whether it has repeated the frame.
    bool topBit = false;

    // As operators write it: W1ABC-7, or W1ABC when the SSID is 0.
    QString text() const;
};

struct Frame
{
    // Destination, source, then the digipeaters in the order the frame takes them.
    QList<Address> addresses;
    uchar control = 0;
    // Only I and UI frames carry one.
    std::optional<uchar> pid;
    QByteArray text;
};

// The frame in bytes as KISS carries it: no flags and no checksum. Nothing when the address field
// does not end, with its extension bit, after two to ten addresses, or no control byte follows.
std::optional<Frame> parsed(const QByteArray &bytes);

// One line as TNC2-style monitors show frames: W1ABC-7>TEST,WIDE1-1*:Hello. The star follows the
// last digipeater that has repeated the frame; the control and the PID are named in angle
// brackets before the colon unless the frame is UI with no layer 3. Control characters are shown
// as dots.
QString monitorForm(const Frame &frame);

} // namespace Ax25

#endif // AX25FRAME_H
