// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PLAINTEXT_H
#define PLAINTEXT_H

#include <QString>

// Text from outside (a frame from the air, a process's name, a typed name) shown where Qt guesses
// whether a text is markup, as tooltips are: a text that begins like markup would be taken for it.
namespace PlainText {

// Returns the text as rich text that shows each of its characters and its lines as they are, and
// wraps no line; an empty text stays empty.
QString asRichText(const QString &text);

} // namespace PlainText

#endif // PLAINTEXT_H
