#ifndef KISSFRAME_H
#define KISSFRAME_H

#include <QByteArray>
#include <QString>

#include <optional>

namespace Kiss {

constexpr char Fend = char(0xC0);
constexpr char Fesc = char(0xDB);
constexpr char Tfend = char(0xDC);

// Length of a sender's field: AX.25 callsigns are six characters.
constexpr int CallsignLength = 6;

// The KISS data frame for TNC port 0 carrying a UI frame from callsign to TEST, "This is a test.".
QByteArray testFrame(const QString &callsign);

// The six characters of the sender field of received KISS data, or nothing when too few bytes.
std::optional<QString> sender(const QByteArray &data);

} // namespace Kiss

#endif // KISSFRAME_H
