// SPDX-License-Identifier: GPL-3.0-or-later

#include "ax25frame.h"
#include "burst.h"
#include "kissframe.h"
#include "printable.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// Each input is read five ways: as received KISS data, as a whole burst to be told apart, as a
// typed callsign of any text, as text to be shown in a report, and as a printable callsign that
// must survive a round trip through testFrame, sender and the burst's reading.

namespace {

constexpr uchar FendByte = 0xC0;
constexpr uchar FescByte = 0xDB;
constexpr uchar TfendByte = 0xDC;
constexpr uchar TfescByte = 0xDD;

constexpr uchar Head[] = {0xC0, 0x00, 0xA8, 0x8A, 0xA6, 0xA8, 0x40, 0x40, 0x60};
constexpr char Tail[] = "\x61\x03\xF0"
                        "This is a test."
                        "\xC0";
constexpr int TailLength = sizeof Tail - 1;
constexpr int FrameLength = int(sizeof Head) + Kiss::CallsignLength + TailLength;

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

uchar byteAt(const QByteArray &bytes, qsizetype i)
{
    return uchar(bytes.at(i));
}

// The KISS transposition undone, worked out apart from the code under test.
QByteArray expectedUnescaped(const uint8_t *data, size_t size)
{
    QByteArray plain;
    bool afterFesc = false;
    for (size_t i = 0; i < size; ++i) {
        if (afterFesc && (data[i] == TfendByte || data[i] == TfescByte)) {
            plain.back() = char(data[i] == TfendByte ? FendByte : FescByte);
            afterFesc = false;
            continue;
        }
        plain.append(char(data[i]));
        afterFesc = data[i] == FescByte;
    }
    return plain;
}

// The received frame from its opening FEND on, as its sender meant it.
QByteArray expectedFrame(const uint8_t *data, size_t size)
{
    size_t start = 0;
    if (size > 1 && data[0] == FendByte && data[1] == FendByte) {
        while (start + 1 < size && data[start + 1] == FendByte)
            ++start;
    }
    return expectedUnescaped(data + start, size - start);
}

void checkSender(const uint8_t *data, size_t size)
{
    // A buffer of exactly size bytes, unlike QByteArray's own copy with its spare capacity and
    // terminator, so that AddressSanitizer reports any read past the end.
    std::unique_ptr<char[]> exact(new char[size ? size : 1]);
    if (size)
        std::memcpy(exact.get(), data, size);
    const QByteArray bytes = QByteArray::fromRawData(exact.get(), qsizetype(size));

    check(Kiss::unescaped(bytes) == expectedUnescaped(data, size));

    constexpr qsizetype Field = 9;
    const QByteArray frame = expectedFrame(data, size);
    const std::optional<QString> sender = Kiss::sender(bytes);
    check(sender.has_value() == (frame.size() >= Field + Kiss::CallsignLength));
    if (!sender)
        return;
    check(sender->size() == Kiss::CallsignLength);
    for (int i = 0; i < Kiss::CallsignLength; ++i) {
        const char16_t c = sender->at(i).unicode();
        check(c < 0x80);
        check(c == byteAt(frame, Field + i) >> 1);
    }
}

bool hasControl(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// What a reading holds fits its kind, and a data frame after any bytes is always found.
void checkBurst(const uint8_t *data, size_t size)
{
    std::unique_ptr<char[]> exact(new char[size ? size : 1]);
    if (size)
        std::memcpy(exact.get(), data, size);
    const QByteArray bytes = QByteArray::fromRawData(exact.get(), qsizetype(size));

    const Burst::Reading reading = Burst::read(bytes);
    check(reading.byteCount == qsizetype(size));
    switch (reading.kind) {
    case Burst::Kind::DataFrame:
        check(reading.sender.size() == Kiss::CallsignLength && !hasControl(reading.sender));
        check(reading.tncPort >= 0 && reading.tncPort <= 15);
        check(reading.monitor.contains(u'>') && reading.monitor.contains(u':') && !hasControl(reading.monitor));
        break;
    case Burst::Kind::Text:
        check(reading.quote.size() == qMin<qsizetype>(qsizetype(size), Burst::QuotedLength));
        check(!hasControl(reading.quote));
        break;
    case Burst::Kind::Command:
        check(size > 1 && data[0] == FendByte);
        check((reading.command >= 0x01 && reading.command <= 0x0F) || reading.command == Burst::ReturnCommand);
        check(reading.tncPort >= 0 && reading.tncPort <= 15);
        break;
    case Burst::Kind::NotAx25:
        check(size > 1 && data[0] == FendByte);
        check(reading.frameLength >= 0 && reading.frameLength < qsizetype(size));
        break;
    case Burst::Kind::Unframed:
        break;
    }
    check(reading.kind == Burst::Kind::Command || reading.commandName.isEmpty());

    const Burst::HexDump &dump = reading.hexDump;
    const qsizetype shown = qMin<qsizetype>(qsizetype(size), Burst::HexShownLength);
    check(dump.rows.size() == (shown + Burst::HexRowLength - 1) / Burst::HexRowLength);
    check(dump.rows.join(u' ').size() == (shown ? 3 * shown - 1 : 0));
    check(dump.leftOut == qsizetype(size) - shown);

    // Nothing before a frame can hide it: a raw FEND always opens one.
    const Burst::Reading after = Burst::read(bytes + Kiss::testFrame(QStringLiteral("Q0QQ")));
    check(after.kind == Burst::Kind::DataFrame);
}

// One character shown for each, the same one unless it is a control character: C0, DEL or C1.
void checkPrintable(const QString &text)
{
    const QString shown = Printable::shown(text);
    check(shown.size() == text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        check(shown.at(i).unicode() == (control ? u'.' : c));
    }
}

// Parses the frame strictly and compares each address byte with the callsign's character.
void checkFrame(const QString &callsign)
{
    const QByteArray frame = Kiss::testFrame(callsign);
    check(frame.size() >= FrameLength);
    check(std::memcmp(frame.constData(), Head, sizeof Head) == 0);
    check(byteAt(frame, frame.size() - 1) == FendByte);
    check(std::memcmp(frame.constData() + frame.size() - TailLength, Tail, TailLength) == 0);

    int expectedEscapes = 0;
    qsizetype pos = sizeof Head;
    for (int i = 0; i < Kiss::CallsignLength; ++i) {
        check(pos < frame.size() - TailLength);
        uchar value = byteAt(frame, pos++);
        // Shifted bytes are even, so a FESC here can only be the start of a transposed FEND.
        check(value != FendByte);
        if (value == FescByte) {
            check(pos < frame.size() - TailLength);
            check(byteAt(frame, pos++) == TfendByte);
            value = FendByte;
        }
        check((value & 1) == 0);

        const char16_t c = i < callsign.size() ? callsign.at(i).unicode() : u' ';
        if (c <= 0xFF) {
            check(value == uchar(c << 1));
            if (uchar(c << 1) == FendByte)
                ++expectedEscapes;
        }
    }
    check(pos == frame.size() - TailLength);

    // Non-Latin-1 characters have no known byte, so their escapes are counted from the frame.
    int escapes = 0;
    for (qsizetype i = sizeof Head; i < frame.size() - TailLength; ++i) {
        if (byteAt(frame, i) == FescByte)
            ++escapes;
    }
    check(escapes >= expectedEscapes);
    check(frame.size() == FrameLength + escapes);
    check(frame.count(char(FendByte)) == 2);
}

// Callsigns of printable ASCII come back as typed, the back-quote among them, whose shifted byte
// goes out transposed.
void checkRoundTrip(const uint8_t *data, size_t size)
{
    constexpr int FirstPrintable = 0x20;
    constexpr int PrintableCount = 0x7F - FirstPrintable;
    if (size == 0)
        return;

    const size_t length = data[0] % 11;
    QString callsign;
    for (size_t i = 0; i < length && 1 + i < size; ++i)
        callsign.append(QLatin1Char(char(FirstPrintable + data[1 + i] % PrintableCount)));

    const QString expected = callsign.leftJustified(Kiss::CallsignLength, u' ', true);
    const QByteArray frame = Kiss::testFrame(callsign);
    check(Kiss::sender(frame) == std::optional<QString>(expected));

    // The same frame after a run of FENDs, as a TNC may send it.
    const int extraFends = 1 + (data[size - 1] & 3);
    check(Kiss::sender(QByteArray(extraFends, Kiss::Fend) + frame) == std::optional<QString>(expected));

    const Burst::Reading reading = Burst::read(frame);
    check(reading.kind == Burst::Kind::DataFrame && reading.sender == expected && reading.tncPort == 0);
    QString call = expected;
    while (call.endsWith(u' '))
        call.chop(1);
    check(reading.monitor == call + QStringLiteral(">TEST:This is a test."));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkSender(data, size);
    checkBurst(data, size);

    // Every byte value as a character, back-quote and 0xE0 among them.
    checkFrame(QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Characters beyond Latin-1, lone surrogates included; copied, as data need not be aligned for UTF-16.
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    if (!utf16.isEmpty())
        std::memcpy(utf16.data(), data, size_t(utf16.size()) * sizeof(QChar));
    checkFrame(utf16);
    checkFrame(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));

    checkPrintable(QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)));
    checkPrintable(utf16);

    checkRoundTrip(data, size);
    return 0;
}
