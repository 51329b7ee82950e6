// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SHOWNTEXT_H
#define SHOWNTEXT_H

#include <QString>
#include <QTextDocument>
#include <QTextDocumentFragment>

// Returns the characters a label or tooltip shows of the text: those of its markup where Qt takes
// it for rich text, else the text itself.
inline QString shownText(const QString &text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

#endif // SHOWNTEXT_H
