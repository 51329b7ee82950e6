// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef KISSFRAME_H
#define KISSFRAME_H

#include "ax25frame.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Kiss {

constexpr char Fend = char(0xC0);
constexpr char Fesc = char(0xDB);
constexpr char Tfend = char(0xDC);
constexpr char Tfesc = char(0xDD);

// Length of a sender's field: AX.25 callsigns are six characters.
constexpr int CallsignLength = 6;

// Returns the KISS data frame for TNC port 0 carrying a UI frame from callsign to TEST, "This is a
// test.", through the digipeaters of the path, whose fields and SSIDs are taken as they are and
// whose repeated bits are sent clear. An empty path gives the tester's 34-byte frame.
QByteArray testFrame(const QString &callsign, const QList<Ax25::Address> &path = {});

// Returns the six characters of the source field that testFrame() sends for callsign, as a copy
// of the frame shows them when it comes back.
QString sentSource(const QString &callsign);

// data with the KISS transposition undone: FESC TFEND is a FEND, FESC TFESC a FESC. A FESC before
// any other byte, or at the end, is kept as it came.
QByteArray unescaped(const QByteArray &data);

// The six characters of the sender field of received KISS data, read with the transposition
// undone, or nothing when too few bytes remain.
std::optional<QString> sender(const QByteArray &data);

} // namespace Kiss

#endif // KISSFRAME_H
