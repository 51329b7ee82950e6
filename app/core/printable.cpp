// SPDX-License-Identifier: GPL-3.0-or-later

#include "printable.h"

namespace Printable {

QString shown(const QString &text)
{
    QString dotted = text;
    for (QChar &c : dotted) {
        // C0, DEL and C1: a terminal or font shows none of them as a character of its own.
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            c = QLatin1Char('.');
    }
    return dotted;
}

bool isMostlyText(const QByteArray &bytes)
{
    qsizetype text = 0;
    for (const char byte : bytes) {
        if ((byte >= 0x20 && byte < 0x7F) || byte == '\r' || byte == '\n' || byte == '\t')
            ++text;
    }
    return !bytes.isEmpty() && 4 * text >= 3 * bytes.size();
}

} // namespace Printable
