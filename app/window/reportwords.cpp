// SPDX-License-Identifier: GPL-3.0-or-later

#include "reportwords.h"

#include "receivebuffer.h"

#include <QStringList>

namespace {

const QChar ellipsis(0x2026);

QString commandShown(const Burst::Reading &reading)
{
    return reading.commandName.isEmpty()
            ? QStringLiteral("0x") + QStringLiteral("%1").arg(reading.command, 2, 16, QLatin1Char('0')).toUpper()
            : reading.commandName;
}

} // namespace

QString ReportWords::line(const Burst::Reading &reading, int baudRate)
{
    const QString onPort = reading.tncPort == 0 ? QString() : tr(" (TNC port %1)").arg(reading.tncPort);
    switch (reading.kind) {
    case Burst::Kind::DataFrame:
        return tr("Packet Received From: ") + reading.sender + onPort;
    case Burst::Kind::Text: {
        const bool cut = reading.byteCount > Burst::QuotedLength;
        return tr("Text from the TNC, which may not be in KISS mode: \"%1\"")
                .arg(cut ? ellipsis + reading.quote : reading.quote);
    }
    case Burst::Kind::Unframed:
        return tr("%n byte(s) with no KISS frame in them: the TNC's line rate may not be %1 baud", nullptr,
                  int(reading.byteCount))
                .arg(baudRate);
    case Burst::Kind::Command:
        return tr("KISS command %1 arrived, not a received frame").arg(commandShown(reading)) + onPort;
    case Burst::Kind::NotAx25:
        return tr("A frame of %n byte(s) arrived that is not AX.25", nullptr, int(reading.frameLength));
    }
    return QString();
}

QString ReportWords::details(const Burst::Reading &reading, const QDateTime &arrival)
{
    QStringList lines;
    if (reading.kind == Burst::Kind::DataFrame)
        lines.append(reading.monitor);
    if (reading.frameEnd == Burst::FrameEnd::Missing)
        lines.append(tr("The frame has no end: the bytes stopped before its closing FEND, as when the TNC resets in "
                        "the middle of a frame."));
    if (reading.frameEnd == Burst::FrameEnd::CutAtCap)
        lines.append(tr("The frame was cut at %1 KiB, as much of a burst as the tester keeps: the rest was dropped.")
                             .arg(ReceiveBuffer::Capacity / 1024));
    lines.append(tr("Arrived at %1").arg(arrival.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))));
    lines.append(tr("%n byte(s) as received:", nullptr, int(reading.byteCount)));
    lines.append(reading.hexDump.rows);
    if (reading.hexDump.leftOut > 0)
        lines.append(tr("and %n more byte(s)", nullptr, int(reading.hexDump.leftOut)));
    return lines.join(QLatin1Char('\n'));
}

QString ReportWords::detailsDropped(int kept)
{
    return tr("The details of this line were dropped: only the last %1 lines keep theirs.").arg(kept);
}

QString ReportWords::boxNote(int keptLines)
{
    return tr("One line for each burst from the TNC: rest the pointer on a line for its details. The box keeps "
              "the last %1 lines; older lines are dropped, the oldest first.")
            .arg(keptLines);
}

QString ReportWords::copyDetails()
{
    return tr("Copy Details");
}

QString ReportWords::clear()
{
    return tr("Clear");
}

QString ReportWords::intoKissMode()
{
    return tr("Put the TNC into KISS Mode");
}

QString ReportWords::family(KissMode::Family family)
{
    const QString commands = QString::fromLatin1(KissMode::commands(family).join(", "));
    switch (family) {
    case KissMode::Family::KissOn:
        return tr("TNC2 clones, MFJ, Kenwood and many others: %1").arg(commands);
    case KissMode::Family::Kantronics:
        return tr("Kantronics: %1").arg(commands);
    }
    return commands;
}

QString ReportWords::familyTip()
{
    return tr("Writes these commands to the TNC, each ended by a carriage return, as if typed at its prompt.");
}

QString ReportWords::outOfKissMode()
{
    return tr("Take the TNC out of KISS Mode");
}

QString ReportWords::outOfKissModeTip()
{
    return tr("Writes the KISS Return frame, C0 FF C0: a TNC in KISS mode goes back to its command mode.");
}

QString ReportWords::commandsSent(const QByteArrayList &commands)
{
    return tr("Sent to the TNC: %1. It may take a few seconds to restart.")
            .arg(QString::fromLatin1(commands.join(", ")));
}

QString ReportWords::returnSent()
{
    return tr("Sent to the TNC: the KISS Return frame C0 FF C0, which takes it out of KISS mode.");
}
