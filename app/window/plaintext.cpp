// SPDX-License-Identifier: GPL-3.0-or-later

#include "plaintext.h"

namespace PlainText {

// Escapes the text before adding its own paragraph tag, so that only that tag is markup.
QString asRichText(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace PlainText
