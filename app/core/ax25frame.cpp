// SPDX-License-Identifier: GPL-3.0-or-later

#include "ax25frame.h"

#include "kissframe.h"

namespace Ax25 {

namespace {

// Bit 0 of every address octet: set on the last octet of the address field only.
constexpr uchar ExtensionBit = 0x01;
constexpr uchar TopBit = 0x80;
constexpr uchar PollFinalBit = 0x10;

Address address(const char *octets)
{
    Address address;
    for (int i = 0; i < Kiss::CallsignLength; ++i)
        address.field.append(QChar(uchar(octets[i]) >> 1));
    const uchar ssidOctet = uchar(octets[Kiss::CallsignLength]);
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
    return (control & 0x03) == 0x01;
}

bool carriesPid(uchar control)
{
    return isInformation(control) || (control & ~PollFinalBit) == UiControl;
}

QString hexByte(uchar byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

QString unnumberedName(uchar control)
{
    switch (control & ~PollFinalBit) {
    case 0x03:
        return QStringLiteral("UI");
    case 0x0F:
        return QStringLiteral("DM");
    case 0x2F:
        return QStringLiteral("SABM");
    case 0x43:
        return QStringLiteral("DISC");
    case 0x63:
        return QStringLiteral("UA");
    case 0x6F:
        return QStringLiteral("SABME");
    case 0x87:
        return QStringLiteral("FRMR");
    case 0xAF:
        return QStringLiteral("XID");
    case 0xE3:
        return QStringLiteral("TEST");
    default:
        return QStringLiteral("U ") + hexByte(control & ~PollFinalBit);
    }
}

// The poll/final bit means poll in a command and final in a response; AX.25 2.0 tells the two
// apart by the command/response bits of destination and source, which older frames leave equal.
QString pollFinal(const Frame &frame)
{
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
    const int received = control >> 5;
    QString name;
    if (isInformation(control)) {
        name = QStringLiteral("I R%1 S%2").arg(received).arg((control >> 1) & 0x07);
    } else if (isSupervisory(control)) {
        static const char *const kinds[] = {"RR", "RNR", "REJ", "SREJ"};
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
    QString known;
    switch (pid) {
    case 0x01:
        known = QStringLiteral("X.25");
        break;
    case 0x06:
        known = QStringLiteral("compressed TCP/IP");
        break;
    case 0x07:
        known = QStringLiteral("uncompressed TCP/IP");
        break;
    case 0x08:
        known = QStringLiteral("segment");
        break;
    case 0xCC:
        known = QStringLiteral("IP");
        break;
    case 0xCD:
        known = QStringLiteral("ARP");
        break;
    case 0xCF:
        known = QStringLiteral("NET/ROM");
        break;
    default:
        break;
    }
    const QString code = QStringLiteral("PID ") + hexByte(pid);
    return known.isEmpty() ? code : code + QLatin1Char(' ') + known;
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

    if (frame.control != UiControl || frame.pid != NoLayer3) {
        line += QStringLiteral(" <") + controlName(frame);
        if (frame.pid && *frame.pid != NoLayer3)
            line += QStringLiteral(", ") + pidName(*frame.pid);
        line += QLatin1Char('>');
    }

    line += QLatin1Char(':') + QString::fromLatin1(frame.text.left(MonitoredTextLength));
    if (frame.text.size() > MonitoredTextLength)
        line += QChar(0x2026);
    return Kiss::printable(line);
}

} // namespace Ax25
