// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef AX25BYTES_H
#define AX25BYTES_H

#include <QByteArray>
#include <QByteArrayList>

// AX.25 frames and their KISS frames in bytes, built field by field, for the frames a test needs
// beside the tester's own.
namespace Ax25Bytes {

// One address: the callsign padded to six, the SSID, the top bit (command/response, or repeated
// for a digipeater), and the extension bit that ends the address field.
inline QByteArray address(const char *callsign, int ssid = 0, bool topBit = false, bool last = false)
{
    QByteArray octets = QByteArray(callsign).leftJustified(6, ' ', true);
    for (char &octet : octets)
        octet = char(uchar(octet) << 1);
    octets.append(char((topBit ? 0x80 : 0x00) | 0x60 | (ssid << 1) | (last ? 0x01 : 0x00)));
    return octets;
}

// Addresses in the order the frame holds them, the last one marked as such.
inline QByteArray addressField(QByteArrayList addresses)
{
    addresses.last().back() = char(addresses.last().back() | 0x01);
    return addresses.join();
}

// A UI frame with no layer 3 from source to destination.
inline QByteArray uiFrame(const QByteArray &addresses, const QByteArray &text)
{
    return addresses + QByteArray::fromHex("03f0") + text;
}

// FEND, the command byte, the bytes transposed as KISS sends them, FEND.
inline QByteArray kissFrame(const QByteArray &bytes, int command = 0x00)
{
    QByteArray kiss(1, char(0xc0));
    kiss.append(char(command));
    for (const char byte : bytes) {
        if (byte == char(0xc0))
            kiss.append(QByteArray::fromHex("dbdc"));
        else if (byte == char(0xdb))
            kiss.append(QByteArray::fromHex("dbdd"));
        else
            kiss.append(byte);
    }
    kiss.append(char(0xc0));
    return kiss;
}

// A UI frame from Q0QQ to TEST on the TNC port the high nibble of the command byte names.
inline QByteArray kissFrameOnPort(int command)
{
    return kissFrame(uiFrame(addressField({address("TEST"), address("Q0QQ")}), "x"), command);
}

// A frame with SSIDs and a path: the first of its two digipeaters has repeated it, the second not yet.
inline QByteArray kissFrameViaTwo()
{
    return kissFrame(uiFrame(
            addressField({address("APRS"), address("W1ABC", 7), address("RELAY", 0, true), address("WIDE2", 2)}),
            "Hello"));
}

} // namespace Ax25Bytes

#endif // AX25BYTES_H
