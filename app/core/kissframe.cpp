// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissframe.h"

namespace Kiss {

namespace {

// FEND, data frame on port 0, destination TEST and its SSID octet.
constexpr char FrameHead[] = {
        Fend, 0x00, char(0xA8), char(0x8A), char(0xA6), char(0xA8), 0x40, 0x40, 0x60,
};

// Source SSID octet (last address), UI control, no layer 3, the text, FEND.
constexpr char FrameTail[] = "\x61\x03\xF0"
                             "This is a test."
                             "\xC0";

// The sender field starts here, counted from the frame's opening FEND.
constexpr int SenderOffset = 9;

} // namespace

QByteArray testFrame(const QString &callsign)
{
    QString padded = callsign;
    while (padded.size() < CallsignLength)
        padded.append(QLatin1Char(' '));

    QByteArray frame(FrameHead, sizeof FrameHead);
    for (int i = 0; i < CallsignLength; ++i) {
        const char byte = char(uchar(padded.at(i).toLatin1()) << 1);
        // A FEND inside the address would end the frame at the TNC.
        if (byte == Fend)
            frame.append(Fesc).append(Tfend);
        else
            frame.append(byte);
    }
    frame.append(FrameTail, sizeof FrameTail - 1);
    return frame;
}

QByteArray unescaped(const QByteArray &data)
{
    QByteArray plain;
    plain.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        char byte = data.at(i);
        if (byte == Fesc && i + 1 < data.size() && (data.at(i + 1) == Tfend || data.at(i + 1) == Tfesc)) {
            byte = data.at(i + 1) == Tfend ? Fend : Fesc;
            ++i;
        }
        plain.append(byte);
    }
    return plain;
}

std::optional<QString> sender(const QByteArray &data)
{
    // A TNC may send several FENDs between frames; the frame opens at the last of them.
    qsizetype start = 0;
    if (data.size() > 1 && data.at(0) == Fend && data.at(1) == Fend) {
        while (start + 1 < data.size() && data.at(start + 1) == Fend)
            ++start;
    }

    // The offsets are those of the frame as sent: a transposed byte before the field would move it.
    const QByteArray frame = unescaped(data.mid(start));
    if (frame.size() < SenderOffset + CallsignLength)
        return std::nullopt;

    QString callsign;
    for (qsizetype i = SenderOffset; i < SenderOffset + CallsignLength; ++i)
        callsign.append(QChar(uchar(frame.at(i)) >> 1));
    return callsign;
}

} // namespace Kiss
