// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LINEANSWER_H
#define LINEANSWER_H

#include <QByteArray>
#include <QMetaType>
#include <QString>

// What a TNC sent back while its line rate is looked for: at the TNC's own rate its command mode
// answers a carriage return with text and a prompt, a TNC in KISS mode sends whole frames, and at
// any other rate the bytes are neither.
namespace LineAnswer {

enum class Kind {
    // Nothing came.
    Silence,
    // Bytes with no text and no frame in them: a line rate other than the TNC's.
    Garbage,
    // Mostly printable text with line ends: a sign-on or a command's answer.
    Text,
    // Text that ends with a prompt the TNC's command mode shows, such as cmd: or ?EH.
    Prompt,
    // A whole KISS frame, or the two FENDs Dire Wolf sends as it restarts.
    Kiss,
    // A Kantronics TNC asking for a * to find the computer's rate.
    AutobaudRequest,
};

struct Answer
{
    Kind kind = Kind::Silence;
    // Text and Prompt: the last characters of the text, white space at either end left out,
    // control characters shown as dots.
    QString quote;
    // Whether the quote leaves out text before it.
    bool quoteCut = false;
};

// The quote keeps this many characters: a TNC's prompt ends what it says.
constexpr int QuotedLength = 40;

// Returns what the bytes are; every input has an answer, the empty one Silence.
Answer classify(const QByteArray &bytes);

// Returns whether the answer shows that the TNC speaks at the rate it came at.
bool isClear(Kind kind);

} // namespace LineAnswer

Q_DECLARE_METATYPE(LineAnswer::Answer)

#endif // LINEANSWER_H
