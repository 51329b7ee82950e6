// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PRINTABLE_H
#define PRINTABLE_H

#include <QByteArray>
#include <QString>

// How text that came from a device or a user is shown in one line: device names, report lines,
// frames in monitor form.
namespace Printable {

// text with each control character (C0, DEL and C1) shown as '.', so that a report stays one
// readable line.
QString shown(const QString &text);

// Returns whether at least three quarters of the bytes are printable ASCII, line breaks or tabs,
// as a TNC's command mode writes them; false for none. Bytes read at the wrong line rate are
// printable by chance only: roughly a third of them.
bool isMostlyText(const QByteArray &bytes);

} // namespace Printable

#endif // PRINTABLE_H
