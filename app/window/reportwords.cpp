// SPDX-License-Identifier: GPL-3.0-or-later

#include "reportwords.h"

#include "kissframe.h"
#include "printable.h"
#include "receivebuffer.h"

#include <QStringList>

namespace {

// Marks a quote or an entry that was cut. It goes in front where the end of a longer text is
// quoted, as in line() and lineRateFound(), and behind where pathRefused() quotes the start of an
// entry.
const QChar ellipsis(0x2026);

// A command without a name is shown as two hexadecimal digits: 10 becomes "0x0A". Only the digits
// pass through toUpper(), so the x of the prefix stays small.
QString commandShown(const Burst::Reading &reading)
{
    return reading.commandName.isEmpty()
            ? QStringLiteral("0x") + QStringLiteral("%1").arg(reading.command, 2, 16, QLatin1Char('0')).toUpper()
            : reading.commandName;
}

} // namespace

// The kind alone picks the sentence. The baud rate matters for Text and Unframed only, where 0
// chooses the words for a network port, since no line rate can be at fault there.
QString ReportWords::line(const Burst::Reading &reading, int baudRate)
{
    // Port 0 goes unnamed. The text carries its own leading space, so that it can be appended
    // whether it is empty or not.
    const QString onPort = reading.tncPort == 0 ? QString() : tr(" (TNC port %1)").arg(reading.tncPort);
    switch (reading.kind) {
    case Burst::Kind::DataFrame: {
        const QString repeated = reading.repeatedBy.isEmpty()
                ? QString()
                : tr(" (repeated by %1)").arg(reading.repeatedBy.join(QStringLiteral(", ")));
        // With every part present this reads "Packet Received From: N0CALL (TNC port 1) (repeated
        // by WIDE1-1)". The parts are joined with +, not put in by arg(), so a percent sign in
        // them is never taken for a place marker.
        return tr("Packet Received From: ") + reading.sender + onPort + repeated;
    }
    case Burst::Kind::Text: {
        // A burst of exactly QuotedLength bytes gets no ellipsis; one byte more does.
        const QString quote = reading.byteCount > Burst::QuotedLength ? ellipsis + reading.quote : reading.quote;
        // A TNC program on the network speaks KISS alone: text there comes from something else.
        if (baudRate == 0)
            return tr("Text from a port that may be no KISS port, but an AGW port, a web server or another program: "
                      "\"%1\"")
                    .arg(quote);
        return tr("Text from the TNC, which may not be in KISS mode: \"%1\"").arg(quote);
    }
    case Burst::Kind::Unframed: {
        const int count = int(reading.byteCount);
        // Singular and plural are separate texts, because without a loaded translation tr() only
        // puts the number in for %n and would write "1 bytes".
        if (baudRate == 0)
            return count == 1 ? tr("%n byte with no KISS frame in it: this may be no KISS port, but an AGW port, a web "
                                   "server or another program",
                                   nullptr, count)
                              : tr("%n bytes with no KISS frame in them: this may be no KISS port, but an AGW port, a "
                                   "web server or another program",
                                   nullptr, count);
        // tr() fills in %n and leaves %1 standing for arg(), which adds the rate to whichever of
        // the two texts was chosen.
        return (count == 1
                        ? tr("%n byte with no KISS frame in it: the TNC's line rate may not be %1 baud", nullptr, count)
                        : tr("%n bytes with no KISS frame in them: the TNC's line rate may not be %1 baud", nullptr,
                             count))
                .arg(baudRate);
    }
    case Burst::Kind::Command:
        return tr("KISS command %1 arrived, not a received frame").arg(commandShown(reading)) + onPort;
    case Burst::Kind::NotAx25: {
        const int length = int(reading.frameLength);
        return length == 1 ? tr("A frame of %n byte arrived that is not AX.25", nullptr, length)
                           : tr("A frame of %n bytes arrived that is not AX.25", nullptr, length);
    }
    }
    // Each kind returns from within the switch, which has no default, so a compiler can warn when
    // a new kind is left out. A value that matches no case ends here with an empty line.
    return QString();
}

// Builds the text as a list and joins it at the end, so parts that do not apply leave no blank
// line behind. The time and the byte count are there for every kind of burst.
QString ReportWords::details(const Burst::Reading &reading, const QDateTime &arrival)
{
    QStringList lines;
    if (reading.kind == Burst::Kind::DataFrame)
        lines.append(reading.monitor);
    // frameEnd holds one value, so at most one of this remark and the next is added. Neither
    // depends on the kind of the burst.
    if (reading.frameEnd == Burst::FrameEnd::Missing)
        lines.append(tr("The frame has no end: the bytes stopped before its closing FEND, as when the TNC resets in "
                        "the middle of a frame."));
    if (reading.frameEnd == Burst::FrameEnd::CutAtCap)
        lines.append(tr("The frame was cut at %1 KiB, as much of a burst as the tester keeps: the rest was dropped.")
                             .arg(ReceiveBuffer::Capacity / 1024));
    // The format is fixed and does not follow the user's locale. It goes down to the millisecond,
    // which tells apart bursts that came within the same second.
    lines.append(tr("Arrived at %1").arg(arrival.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))));
    const int count = int(reading.byteCount);
    lines.append(count == 1 ? tr("%n byte as received:", nullptr, count) : tr("%n bytes as received:", nullptr, count));
    lines.append(reading.hexDump.rows);
    // The heading above counts the whole burst, not just the bytes the dump shows. When none are
    // left out, no closing line is added.
    const int leftOut = int(reading.hexDump.leftOut);
    if (leftOut == 1)
        lines.append(tr("and %n more byte", nullptr, leftOut));
    else if (leftOut > 1)
        lines.append(tr("and %n more bytes", nullptr, leftOut));
    return lines.join(QLatin1Char('\n'));
}

// Stands in for details() on a line that outlived them: ReportBox keeps 10000 lines but the
// details of only 1000.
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

// Labels a family with the very commands KissMode::commands() returns for it, so the label follows
// a change to that list.
QString ReportWords::family(KissMode::Family family)
{
    const QString commands = QString::fromLatin1(KissMode::commands(family).join(", "));
    switch (family) {
    case KissMode::Family::KissOn:
        return tr("TNC2 clones, MFJ, Kenwood and many others: %1").arg(commands);
    case KissMode::Family::Kantronics:
        return tr("Kantronics: %1").arg(commands);
    }
    // A family with no case above is still told apart by its commands, instead of getting an empty
    // label.
    return commands;
}

QString ReportWords::familyTip()
{
    return tr("Writes ^C and a carriage return, so that the TNC's input line is empty, then these commands, each "
              "ended by a carriage return, as if typed at its prompt.");
}

QString ReportWords::outOfKissMode()
{
    return tr("Take the TNC out of KISS Mode");
}

QString ReportWords::outOfKissModeTip()
{
    return tr("Writes the KISS Return frame, C0 FF C0: a TNC in KISS mode goes back to its command mode.");
}

// Joins the commands the same way as family(), so the line in the box matches what the menu
// offered.
QString ReportWords::commandsSent(const QByteArrayList &commands)
{
    return tr("Sent to the TNC: %1. It may take a few seconds to restart.")
            .arg(QString::fromLatin1(commands.join(", ")));
}

QString ReportWords::returnSent()
{
    return tr("Sent to the TNC: the KISS Return frame C0 FF C0, which takes it out of KISS mode.");
}

QString ReportWords::findLineRate()
{
    return tr("Find the TNC's Line Rate");
}

// The rate is part of the text, so an item already on show needs the text set again when the
// search moves to another rate.
QString ReportWords::stopFindingLineRate(int tryingRate)
{
    return tr("Stop Finding the Line Rate (trying %1 baud)").arg(tryingRate);
}

QString ReportWords::findLineRateTip()
{
    return tr("Listens at this rate, then writes ^C and a carriage return at one rate after another until the TNC "
              "answers. It sends no frame, so the radio is not keyed. Picked again while it runs, it stops and puts "
              "this rate back.");
}

QString ReportWords::lineRateSearchStarted(int userRate)
{
    return tr("Finding the TNC's line rate: listening at %1 baud, then trying one rate after another.").arg(userRate);
}

QString ReportWords::lineRateFound(int rate, const LineAnswer::Answer &answer)
{
    if (answer.kind == LineAnswer::Kind::Kiss)
        return tr("The TNC answers at %1 baud with a KISS frame: it is in KISS mode.").arg(rate);
    // The rate goes in first and the quote last. The other way round, a "%1" within the TNC's own
    // text would be taken for a place marker and replaced by the rate.
    return tr("The TNC answers at %1 baud: %2").arg(rate).arg(answer.quoteCut ? ellipsis + answer.quote : answer.quote);
}

QString ReportWords::lineRateNotFound(int userRate)
{
    return tr("The TNC answered at no line rate; the line is back at %1 baud. A TNC in KISS mode answers nothing "
              "outside a frame: transmit and watch the radio's transmit light. Otherwise check the cable and the "
              "TNC's power.")
            .arg(userRate);
}

QString ReportWords::lineRateSearchStopped(int userRate)
{
    return tr("Stopped finding the TNC's line rate; the line is back at %1 baud.").arg(userRate);
}

QString ReportWords::transmitViaWide()
{
    return tr("Transmit via WIDE1-1");
}

QString ReportWords::transmitViaWideTip()
{
    return tr("Transmits the test frame with the path WIDE1-1, the usual first hop: a digipeater in range repeats "
              "it, and its copy comes back named by the digipeater that repeated it.");
}

QString ReportWords::transmitVia()
{
    // The ellipsis is written into the literal, not added from the constant above: translations
    // are looked up by the whole source text, and the tools that collect the texts read literals.
    return tr("Transmit via\u2026");
}

QString ReportWords::transmitViaTip()
{
    return tr("Asks for the digipeaters to go through, then transmits the test frame with that path.");
}

// The limit comes from DigiPath, so the prompt and the TooMany message of pathRefused() name the
// same number.
QString ReportWords::pathPrompt()
{
    return tr("Digipeaters to transmit via, in order, up to %1, separated by commas or spaces: calls or aliases "
              "such as WIDE1-1 or N0CALL-3.")
            .arg(DigiPath::MaxDigipeaters);
}

// The entry is the part of the path at fault; for TooMany it is the first one beyond the limit,
// and for Empty it is not used. Each message says that nothing was sent, so it suits only a path
// refused before transmission.
QString ReportWords::pathRefused(DigiPath::Failure failure, const QString &entry)
{
    // An entry pasted from elsewhere may be long: the message names its start.
    constexpr qsizetype ShownEntryLength = 24;
    // An entry of 24 characters is quoted whole; one of 25 becomes its first 23 and the ellipsis,
    // 24 again. The cut counts characters as typed, before Printable::shown() gets them, and the
    // ellipsis is added after that call.
    const QString quoted = entry.size() > ShownEntryLength
            ? Printable::shown(entry.left(ShownEntryLength - 1)) + ellipsis
            : Printable::shown(entry);
    switch (failure) {
    case DigiPath::Failure::Empty:
        return tr("No digipeater was given: the test frame was not sent.");
    case DigiPath::Failure::TooMany:
        return tr("The path names more than %1 digipeaters, \"%2\" the first one too many: the test frame was not "
                  "sent.")
                .arg(DigiPath::MaxDigipeaters)
                .arg(quoted);
    case DigiPath::Failure::NoCall:
        return tr("\"%1\" has no call before its dash: the test frame was not sent.").arg(quoted);
    case DigiPath::Failure::TooLong:
        return tr("\"%1\" is longer than a call of %2 characters: the test frame was not sent.")
                .arg(quoted)
                .arg(Kiss::CallsignLength);
    case DigiPath::Failure::BadCharacter:
        return tr("\"%1\" holds a character that no call has: the test frame was not sent.").arg(quoted);
    case DigiPath::Failure::BadSsid:
        return tr("\"%1\" has no SSID from 0 to %2 after its dash: the test frame was not sent.")
                .arg(quoted)
                .arg(DigiPath::MaxSsid);
    }
    return QString();
}

// Names its limits from the same constants as pathRefused(), so the rule and the refusal agree
// when a limit changes.
QString ReportWords::pathRule()
{
    return tr("Name each digipeater as CALL or CALL-N, with letters from A to Z and digits, at most %1 before the "
              "dash and N from 0 to %2, such as WIDE1-1 or N0CALL; separate them by commas or spaces.")
            .arg(Kiss::CallsignLength)
            .arg(DigiPath::MaxSsid);
}

// The text goes in with the only arg() call, so percent signs in a note that is already composed
// stay as they are.
QString ReportWords::ownNote(const QString &text)
{
    return tr("[Tester] %1").arg(text);
}
