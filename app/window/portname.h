// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTNAME_H
#define PORTNAME_H

#include <QString>

// A port name as a message shows it: a long one (a paste into the wrong box, say) keeps its
// beginning and end around an ellipsis, so that the message still fits on the screen; its control
// characters are shown as dots, as in the report lines; and it is kept on one line, as
// keptOnOneLine() does.
QString shownPortName(const QString &given);

// The text with a word joiner (U+2060) at each place where a line could break inside it: Qt would
// otherwise break a path after any of its slashes or hyphens. A text wider than its line still
// breaks, wherever it has to. Rich text cannot do this: Qt's "white-space: nowrap" and <nobr> keep
// only spaces from breaking.
QString keptOnOneLine(const QString &text);

#endif // PORTNAME_H
