// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissframe.h"

namespace Kiss {

namespace {

// FEND, data frame on port 0, destination TEST and its SSID octet.
constexpr char FrameHead[] = {
        Fend, 0x00, char(0xA8), char(0x8A), char(0xA6), char(0xA8), 0x40, 0x40, 0x60,
};

// UI control, no layer 3, the text, FEND.
constexpr char FrameTail[] = "\x03\xF0"
                             "This is a test."
                             "\xC0";

// An SSID octet's reserved bits, set as in the frame's destination address.
constexpr char SsidReserved = 0x60;
// Set in the SSID octet of the address field's last address only.
constexpr char LastAddress = 0x01;

// The sender field starts here, counted from the frame's opening FEND.
constexpr int SenderOffset = 9;

// The first six characters of the callsign, padded with spaces, each shifted as AX.25 sends it.
QByteArray shiftedField(const QString &callsign)
{
    const QString padded = callsign.leftJustified(CallsignLength, QLatin1Char(' '), true);
    QByteArray field;
    for (const QChar c : padded)
        field.append(char(uchar(c.toLatin1()) << 1));
    return field;
}

// A FEND inside the address would end the frame at the TNC; a shifted byte is even, never a FESC.
void appendTransposed(QByteArray &frame, const QByteArray &field)
{
    for (const char byte : field) {
        if (byte == Fend)
            frame.append(Fesc).append(Tfend);
        else
            frame.append(byte);
    }
}

} // namespace

QByteArray testFrame(const QString &callsign, const QList<Ax25::Address> &path)
{
    QByteArray frame(FrameHead, sizeof FrameHead);
    appendTransposed(frame, shiftedField(callsign));
    frame.append(char(SsidReserved | (path.isEmpty() ? LastAddress : 0)));
    for (qsizetype i = 0; i < path.size(); ++i) {
        const Ax25::Address &digipeater = path.at(i);
        appendTransposed(frame, shiftedField(digipeater.field));
        frame.append(char(SsidReserved | ((digipeater.ssid & 0x0F) << 1) | (i == path.size() - 1 ? LastAddress : 0)));
    }
    frame.append(FrameTail, sizeof FrameTail - 1);
    return frame;
}

QString sentSource(const QString &callsign)
{
    QString field;
    const QByteArray shifted = shiftedField(callsign);
    for (const char byte : shifted)
        field.append(QChar(uchar(byte) >> 1));
    return field;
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
