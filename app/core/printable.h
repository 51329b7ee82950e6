// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PRINTABLE_H
#define PRINTABLE_H

#include <QString>

// How text that came from a device or a user is shown in one line: device names, report lines,
// frames in monitor form.
namespace Printable {

// text with each control character (C0, DEL and C1) shown as '.', so that a report stays one
// readable line.
QString shown(const QString &text);

} // namespace Printable

#endif // PRINTABLE_H
