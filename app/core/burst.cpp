// SPDX-License-Identifier: GPL-3.0-or-later

#include "burst.h"

#include "ax25frame.h"
#include "kissframe.h"
#include "printable.h"
#include "receivebuffer.h"

#include <iterator>
#include <optional>

namespace Burst {

namespace {

constexpr int DataCommand = 0x00;

// The digipeaters of the frame's path that have repeated it; a digipeater that traces its call
// puts it in the path in place of the alias it used, or before it.
QStringList repeatedBy(const Ax25::Frame &frame)
{
    QStringList digipeaters;
    for (qsizetype i = Ax25::MinAddresses; i < frame.addresses.size(); ++i) {
        if (frame.addresses.at(i).topBit)
            digipeaters.append(Printable::shown(frame.addresses.at(i).text()));
    }
    return digipeaters;
}

Reading dataFrame(const QByteArray &sent, const Ax25::Frame &frame, int tncPort, const QString &ownSource)
{
    Reading reading;
    reading.kind = Kind::DataFrame;
    reading.tncPort = tncPort;
    // Read as the report has always read it; a frame that parses is long enough for it.
    reading.sender = Printable::shown(Kiss::sender(sent).value_or(QString()));
    reading.monitor = Ax25::monitorForm(frame);
    const Ax25::Address &source = frame.addresses.at(1);
    if (!ownSource.isEmpty() && source.field == ownSource && source.ssid == 0)
        reading.repeatedBy = repeatedBy(frame);
    return reading;
}

// The KISS protocol's name for the command, or an empty string for a command it does not define.
QString commandName(int command)
{
    // By command byte, from 0x01.
    static const char *const names[] = {"TXDELAY", "P", "SlotTime", "TXtail", "FullDuplex", "SetHardware"};
    if (command == ReturnCommand)
        return QStringLiteral("Return");
    if (command < 1 || command > int(std::size(names)))
        return QString();
    return QString::fromLatin1(names[command - 1]);
}

HexDump hexDump(const QByteArray &burst)
{
    HexDump dump;
    const QByteArray shown = burst.left(HexShownLength);
    for (qsizetype row = 0; row < shown.size(); row += HexRowLength)
        dump.rows.append(QString::fromLatin1(shown.mid(row, HexRowLength).toHex(' ')));
    dump.leftOut = qMax<qsizetype>(0, burst.size() - HexShownLength);
    return dump;
}

// A frame that is not a data frame holding AX.25; plain holds its bytes after the opening FEND.
Reading otherFrame(const QByteArray &plain)
{
    Reading reading;
    const int command = uchar(plain.at(0));
    if (command == ReturnCommand || (command & 0x0F) != DataCommand) {
        reading.kind = Kind::Command;
        reading.command = command == ReturnCommand ? command : command & 0x0F;
        reading.tncPort = command == ReturnCommand ? 0 : command >> 4;
        reading.commandName = commandName(reading.command);
    } else {
        reading.kind = Kind::NotAx25;
        reading.frameLength = plain.size() - 1;
    }
    return reading;
}

} // namespace

Reading read(const QByteArray &burst, const QString &ownSource)
{
    std::optional<QByteArray> firstFrame;
    FrameEnd firstFrameEnd = FrameEnd::Closed;
    std::optional<Reading> reading;
    for (qsizetype open = burst.indexOf(Kiss::Fend); open >= 0 && !reading;) {
        const qsizetype close = burst.indexOf(Kiss::Fend, open + 1);
        const qsizetype end = close < 0 ? burst.size() : close;
        // FENDs in a row close no frame: a TNC may send them to flush the line.
        if (end > open + 1) {
            const QByteArray sent = burst.mid(open, end - open);
            const QByteArray plain = Kiss::unescaped(sent.mid(1));
            const int command = uchar(plain.at(0));
            // The buffer keeps no more than its capacity: a burst that fills it was cut there.
            const FrameEnd frameEnd = close >= 0              ? FrameEnd::Closed
                    : burst.size() >= ReceiveBuffer::Capacity ? FrameEnd::CutAtCap
                                                              : FrameEnd::Missing;
            if ((command & 0x0F) == DataCommand) {
                if (const std::optional<Ax25::Frame> frame = Ax25::parsed(plain.mid(1))) {
                    reading = dataFrame(sent, *frame, command >> 4, ownSource);
                    reading->frameEnd = frameEnd;
                }
            }
            if (!firstFrame) {
                firstFrame = plain;
                firstFrameEnd = frameEnd;
            }
        }
        open = close;
    }

    if (!reading && firstFrame && burst.startsWith(Kiss::Fend)) {
        reading = otherFrame(*firstFrame);
        reading->frameEnd = firstFrameEnd;
    }
    if (!reading) {
        reading = Reading();
        if (Printable::isMostlyText(burst)) {
            reading->kind = Kind::Text;
            reading->quote = Printable::shown(QString::fromLatin1(burst.right(QuotedLength)));
        }
    }
    reading->byteCount = burst.size();
    reading->hexDump = hexDump(burst);
    return *reading;
}

} // namespace Burst
