// SPDX-License-Identifier: GPL-3.0-or-later

#include "ax25frame.h"

#include "printable.h"

#include <cstddef>

namespace Ax25 {

namespace {

// Bit 0 of every address octet: set on the last octet of the address field only.
constexpr uchar ExtensionBit = 0x01;
constexpr uchar TopBit = 0x80;
constexpr uchar PollFinalBit = 0x10;
// The callsign's characters before the SSID octet.
constexpr int FieldLength = AddressLength - 1;

// Reads AddressLength octets without checking that they are there; parsed() has checked the length
// and the extension bits before it calls this.
Address address(const char *octets)
{
    Address address;
    // AX.25 sends each character shifted left by one, which keeps bit 0 free: 0xAE gives 0x57,
    // 'W'. Without the uchar cast, an octet above 0x7F could be sign-extended before the shift.
    for (int i = 0; i < FieldLength; ++i)
        address.field.append(QChar(uchar(octets[i]) >> 1));
    const uchar ssidOctet = uchar(octets[FieldLength]);
    // The SSID sits in bits 1 to 4, so 0x6E gives 0x37, then 7.
    address.ssid = (ssidOctet >> 1) & 0x0F;
    address.topBit = ssidOctet & TopBit;
    return address;
}

bool isInformation(uchar control)
{
    return (control & 0x01) == 0;
}

bool isSupervisory(uchar control)
{
    // The low bits 01 mark a supervisory frame; 11 is left to the unnumbered ones.
    return (control & 0x03) == 0x01;
}

bool carriesPid(uchar control)
{
    // The poll/final bit is masked out, so 0x13 counts as UI just as 0x03 does.
    return isInformation(control) || (control & ~PollFinalBit) == UiControl;
}

QString hexByte(uchar byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

struct Name
{
    uchar code;
    const char *name;
};

// Unnumbered frames by their control byte without the poll/final bit.
constexpr Name unnumberedNames[] = {
        {0x03, "UI"},    {0x0F, "DM"},   {0x2F, "SABM"}, {0x43, "DISC"}, {0x63, "UA"},
        {0x6F, "SABME"}, {0x87, "FRMR"}, {0xAF, "XID"},  {0xE3, "TEST"},
};

constexpr Name pidNames[] = {
        {0x01, "X.25"}, {0x06, "compressed TCP/IP"}, {0x07, "uncompressed TCP/IP"}, {0x08, "segment"}, {0xCC, "IP"},
        {0xCD, "ARP"},  {0xCF, "NET/ROM"},
};

template<std::size_t Count>
const char *nameOf(const Name (&names)[Count], uchar code)
{
    for (const Name &known : names) {
        if (known.code == code)
            return known.name;
    }
    return nullptr;
}

QString unnumberedName(uchar control)
{
    // 0x3F loses its poll/final bit and is found as SABM; a code not in the table, such as 0x23,
    // reads "U 23".
    const uchar code = control & ~PollFinalBit;
    const char *name = nameOf(unnumberedNames, code);
    return name ? QString::fromLatin1(name) : QStringLiteral("U ") + hexByte(code);
}

// The poll/final bit means poll in a command and final in a response; AX.25 2.0 tells the two
// apart by the command/response bits of destination and source, which older frames leave equal.
QString pollFinal(const Frame &frame)
{
    // Needs destination and source both present, which parsed() ensures.
    const bool destinationBit = frame.addresses.at(0).topBit;
    const bool sourceBit = frame.addresses.at(1).topBit;
    if (destinationBit == sourceBit)
        return QStringLiteral(" P/F");
    return destinationBit ? QStringLiteral(" P") : QStringLiteral(" F");
}

// Modulo 8 numbering: modulo 128 needs the connection's state to be read at all.
QString controlName(const Frame &frame)
{
    const uchar control = frame.control;
    // The top three bits hold the receive number; an unnumbered frame has none, and its branch
    // ignores this value.
    const int received = control >> 5;
    QString name;
    if (isInformation(control)) {
        // 0x74 reads "I R3 S2" and has the poll/final bit set, so a suffix follows.
        name = QStringLiteral("I R%1 S%2").arg(received).arg((control >> 1) & 0x07);
    } else if (isSupervisory(control)) {
        static const char *const kinds[] = {"RR", "RNR", "REJ", "SREJ"};
        // Bits 2 and 3 choose the kind: 0x49 gives index 2, "REJ R2".
        name = QStringLiteral("%1 R%2").arg(QLatin1String(kinds[(control >> 2) & 0x03])).arg(received);
    } else {
        name = unnumberedName(control);
    }
    if (control & PollFinalBit)
        name += pollFinal(frame);
    return name;
}

QString pidName(uchar pid)
{
    const QString code = QStringLiteral("PID ") + hexByte(pid);
    const char *name = nameOf(pidNames, pid);
    return name ? code + QLatin1Char(' ') + QLatin1String(name) : code;
}

} // namespace

QString Address::text() const
{
    QString call = field;
    while (call.endsWith(QLatin1Char(' ')))
        call.chop(1);
    return ssid == 0 ? call : call + QLatin1Char('-') + QString::number(ssid);
}

std::optional<Frame> parsed(const QByteArray &bytes)
{
    Frame frame;
    qsizetype pos = 0;
    bool lastAddress = false;
    while (!lastAddress) {
        // Tested before each address is read: an eleventh address, or one cut short, ends the
        // parse, so the reads below stay within the bytes.
        if (frame.addresses.size() == MaxAddresses || pos + AddressLength > bytes.size())
            return std::nullopt;
        // The extension bit ends the field only at the end of an address.
        for (qsizetype i = pos; i < pos + AddressLength - 1; ++i) {
            if (bytes.at(i) & ExtensionBit)
                return std::nullopt;
        }
        frame.addresses.append(address(bytes.constData() + pos));
        lastAddress = bytes.at(pos + AddressLength - 1) & ExtensionBit;
        pos += AddressLength;
    }
    if (frame.addresses.size() < MinAddresses || pos >= bytes.size())
        return std::nullopt;

    frame.control = uchar(bytes.at(pos++));
    if (carriesPid(frame.control) && pos < bytes.size())
        frame.pid = uchar(bytes.at(pos++));
    frame.text = bytes.mid(pos);
    return frame;
}

QString monitorForm(const Frame &frame)
{
    QString line = frame.addresses.at(1).text() + QLatin1Char('>') + frame.addresses.at(0).text();
    // Only the last marked digipeater gets the star, so the path is scanned once before it is
    // written; -1 matches no index when none is marked.
    qsizetype lastRepeated = -1;
    for (qsizetype i = 2; i < frame.addresses.size(); ++i) {
        if (frame.addresses.at(i).topBit)
            lastRepeated = i;
    }
    for (qsizetype i = 2; i < frame.addresses.size(); ++i) {
        line += QLatin1Char(',') + frame.addresses.at(i).text();
        if (i == lastRepeated)
            line += QLatin1Char('*');
    }

    // An empty pid also differs from NoLayer3, so a UI frame without one is named in brackets, as
    // is one with the poll/final bit set, 0x13.
    if (frame.control != UiControl || frame.pid != NoLayer3) {
        line += QStringLiteral(" <") + controlName(frame);
        if (frame.pid && *frame.pid != NoLayer3)
            line += QStringLiteral(", ") + pidName(*frame.pid);
        line += QLatin1Char('>');
    }

    line += QLatin1Char(':') + QString::fromLatin1(frame.text.left(MonitoredTextLength));
    if (frame.text.size() > MonitoredTextLength)
        line += QChar(0x2026);
    // Runs over the whole line, as callsign fields may hold control characters too.
    return Printable::shown(line);
}

} // namespace Ax25
