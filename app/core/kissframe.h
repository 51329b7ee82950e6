// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef KISSFRAME_H
#define KISSFRAME_H

#include <QByteArray>
#include <QString>

#include <optional>

namespace Kiss {

constexpr char Fend = char(0xC0);
constexpr char Fesc = char(0xDB);
constexpr char Tfend = char(0xDC);
constexpr char Tfesc = char(0xDD);

// Length of a sender's field: AX.25 callsigns are six characters.
constexpr int CallsignLength = 6;

// The KISS data frame for TNC port 0 carrying a UI frame from callsign to TEST, "This is a test.".
QByteArray testFrame(const QString &callsign);

// data with the KISS transposition undone: FESC TFEND is a FEND, FESC TFESC a FESC. A FESC before
// any other byte, or at the end, is kept as it came.
QByteArray unescaped(const QByteArray &data);

// The six characters of the sender field of received KISS data, read with the transposition
// undone, or nothing when too few bytes remain.
std::optional<QString> sender(const QByteArray &data);

} // namespace Kiss

#endif // KISSFRAME_H
