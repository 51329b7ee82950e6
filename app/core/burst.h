// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef BURST_H
#define BURST_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// What one burst from the TNC, the bytes that waited once the line went quiet, turned out to be.
namespace Burst {

enum class Kind {
    // A KISS data frame holding an AX.25 frame: what a working TNC passes on.
    DataFrame,
    // Mostly printable text and no frame: a TNC still in its command mode.
    Text,
    // Neither frame nor text: what a line rate other than the TNC's makes of its bytes.
    Unframed,
    // A KISS frame carrying a command for a TNC, not a frame received over the air.
    Command,
    // A KISS data frame too short for AX.25, or with a broken address field.
    NotAx25,
};

// How the frame a burst was read as ended.
enum class FrameEnd {
    // With its FEND, or no frame was read.
    Closed,
    // The burst ended first: the TNC stopped in the middle of it, as when it resets.
    Missing,
    // The burst filled the receive buffer first: whatever came after was dropped.
    CutAtCap,
};

// A text is quoted by its last this many characters: a TNC's prompt ends what it says.
constexpr int QuotedLength = 40;
// The command byte of the one KISS command that addresses no TNC port.
constexpr int ReturnCommand = 0xFF;

// Bytes beyond this many are counted, not shown.
constexpr qsizetype HexShownLength = 256;
constexpr qsizetype HexRowLength = 16;

struct HexDump
{
    // Rows of HexRowLength bytes, two lower-case digits a byte, a space between bytes.
    QStringList rows;
    qsizetype leftOut = 0;
};

struct Reading
{
    Kind kind = Kind::Unframed;
    // As received, transpositions included.
    qsizetype byteCount = 0;
    // DataFrame and Command: the high nibble of the command byte, 0 for Return.
    int tncPort = 0;
    // Command: the low nibble of the command byte, or ReturnCommand.
    int command = 0;
    // Command: the KISS protocol's name for the command, or an empty string for a command it does
    // not define.
    QString commandName;
    // DataFrame: the six characters of the sender field, control characters shown as dots.
    QString sender;
    // DataFrame: the frame in monitor form.
    QString monitor;
    // DataFrame from the tester's own source: the digipeaters marked as having repeated it, as its
    // path names them, control characters shown as dots; empty for any other frame.
    QStringList repeatedBy;
    // Text: the last characters, control characters shown as dots.
    QString quote;
    // NotAx25: the frame's bytes after the command byte, transpositions undone.
    qsizetype frameLength = 0;
    // DataFrame, Command and NotAx25.
    FrameEnd frameEnd = FrameEnd::Closed;
    // Every kind: the burst's bytes as received, the first HexShownLength of them shown. Only these
    // are kept, not the burst, whatever its size.
    HexDump hexDump;
};

// Returns what the burst is. A burst holding a data frame anywhere is read as its first one,
// however much else came with it. Otherwise a burst that starts with a FEND is read as its first
// frame; any other is text or not, by how much of it is printable. A frame whose source field is
// ownSource with SSID 0 is the tester's own: which digipeaters repeated it is read as well. An empty
// ownSource, while the tester has sent nothing, matches no frame.
Reading read(const QByteArray &burst, const QString &ownSource = QString());

} // namespace Burst

#endif // BURST_H
