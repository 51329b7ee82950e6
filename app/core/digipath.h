// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DIGIPATH_H
#define DIGIPATH_H

#include "ax25frame.h"

#include <QList>
#include <QString>

#include <optional>

// The digipeaters a test frame is to go through, as the user types them: WIDE1-1, or
// N0STB, WIDE2-1.
namespace DigiPath {

// AX.25 leaves room for no more.
constexpr int MaxDigipeaters = Ax25::MaxAddresses - Ax25::MinAddresses;
constexpr int MaxSsid = 15;

// Why a typed path was refused.
enum class Failure {
    // The text names no digipeater at all.
    Empty,
    // The entry is the first one past MaxDigipeaters.
    TooMany,
    // Nothing stands before the entry's dash.
    NoCall,
    // More than six characters stand before the dash.
    TooLong,
    // A character other than a letter from A to Z or a digit stands before the dash.
    BadCharacter,
    // After the dash comes no number from 0 to MaxSsid.
    BadSsid,
};

struct Parsed
{
    // In the order the frame takes them, upper-cased, every repeated bit clear.
    QList<Ax25::Address> path;
    // Set when the text is refused; the path is then empty.
    std::optional<Failure> failure;
    // The entry refused, as typed.
    QString entry;
};

// Returns the digipeaters the text names, separated by commas or white space, each CALL or CALL-N;
// on error, no path, the failure and the first entry refused.
Parsed parsed(const QString &text);

} // namespace DigiPath

#endif // DIGIPATH_H
