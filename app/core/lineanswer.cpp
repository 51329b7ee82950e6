// SPDX-License-Identifier: GPL-3.0-or-later

#include "lineanswer.h"

#include "kissframe.h"
#include "printable.h"

namespace LineAnswer {

namespace {

// A stray printable byte or two is no answer: a word has at least two letters or digits.
bool hasWord(const QByteArray &bytes)
{
    qsizetype alphanumeric = 0;
    for (const char byte : bytes) {
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'))
            ++alphanumeric;
    }
    return alphanumeric >= 2;
}

// TNC2 clones, Kantronics and Kenwood end with cmd:, others answer an unknown command with ?EH.
bool endsInPrompt(const QByteArray &trimmed)
{
    const QByteArray upper = trimmed.toUpper();
    return upper.endsWith("CMD:") || upper.endsWith("?EH");
}

// The bytes without the white space and control characters at either end, such as the line ends
// before a prompt and an echoed ^C.
QByteArray trimmedOfControls(const QByteArray &bytes)
{
    const auto blank = [](char byte) {
        return uchar(byte) <= 0x20 || byte == 0x7F;
    };
    qsizetype start = 0;
    qsizetype end = bytes.size();
    while (start < end && blank(bytes.at(start)))
        ++start;
    while (end > start && blank(bytes.at(end - 1)))
        --end;
    return bytes.mid(start, end - start);
}

Answer quoted(Kind kind, const QByteArray &trimmed)
{
    Answer answer;
    answer.kind = kind;
    answer.quoteCut = trimmed.size() > QuotedLength;
    // Bytes past ASCII come from garbage around the text, not from the TNC's own words.
    QByteArray ascii = trimmed.right(QuotedLength);
    for (char &byte : ascii) {
        if (uchar(byte) >= 0x80)
            byte = '.';
    }
    answer.quote = Printable::shown(QString::fromLatin1(ascii));
    return answer;
}

} // namespace

Answer classify(const QByteArray &bytes)
{
    Answer answer;
    if (bytes.isEmpty())
        return answer;
    const QByteArray trimmed = trimmedOfControls(bytes);
    // A TNC in KISS mode speaks in frames from the first byte to the last.
    if (trimmed.size() >= 2 && trimmed.startsWith(Kiss::Fend) && trimmed.endsWith(Kiss::Fend)) {
        answer.kind = Kind::Kiss;
        return answer;
    }
    // The request may come readable amid the garbage of the other rates it is sent at.
    if (bytes.toUpper().contains("PRESS (*)"))
        return quoted(Kind::AutobaudRequest, trimmed);
    if (Printable::isMostlyText(bytes) && hasWord(trimmed)) {
        if (endsInPrompt(trimmed))
            return quoted(Kind::Prompt, trimmed);
        if (bytes.contains('\r') || bytes.contains('\n'))
            return quoted(Kind::Text, trimmed);
    }
    answer.kind = Kind::Garbage;
    return answer;
}

bool isClear(Kind kind)
{
    return kind == Kind::Text || kind == Kind::Prompt || kind == Kind::Kiss;
}

} // namespace LineAnswer
