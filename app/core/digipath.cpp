// SPDX-License-Identifier: GPL-3.0-or-later

#include "digipath.h"

#include "kissframe.h"

#include <QRegularExpression>

namespace DigiPath {

namespace {

// Lower case is taken as upper case, which digipeaters match; checked before the case changes, since
// some letters become two ASCII ones (the German sharp s becomes SS).
bool isCallCharacter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Returns why the entry cannot be a digipeater, or nothing and the address in digipeater.
std::optional<Failure> refusal(const QString &entry, Ax25::Address &digipeater)
{
    const qsizetype dash = entry.indexOf(QLatin1Char('-'));
    const QString call = entry.left(dash);
    if (call.isEmpty())
        return Failure::NoCall;
    for (const QChar c : call) {
        if (!isCallCharacter(c))
            return Failure::BadCharacter;
    }
    if (call.size() > Kiss::CallsignLength)
        return Failure::TooLong;

    int ssid = 0;
    if (dash >= 0) {
        const QString number = entry.mid(dash + 1);
        // Digits alone: toInt() would also take a sign or spaces.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,2}$"));
        if (!digits.match(number).hasMatch() || number.toInt() > MaxSsid)
            return Failure::BadSsid;
        ssid = number.toInt();
    }
    digipeater.field = call.toUpper().leftJustified(Kiss::CallsignLength);
    digipeater.ssid = ssid;
    digipeater.topBit = false;
    return std::nullopt;
}

} // namespace

Parsed parsed(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList entries = text.split(separators, Qt::SkipEmptyParts);
    Parsed result;
    if (entries.isEmpty()) {
        result.failure = Failure::Empty;
        return result;
    }
    for (const QString &entry : entries) {
        Ax25::Address digipeater;
        const std::optional<Failure> failure
                = result.path.size() == MaxDigipeaters ? Failure::TooMany : refusal(entry, digipeater);
        if (failure) {
            result.path.clear();
            result.failure = failure;
            result.entry = entry;
            return result;
        }
        result.path.append(digipeater);
    }
    return result;
}

} // namespace DigiPath
