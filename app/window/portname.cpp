// SPDX-License-Identifier: GPL-3.0-or-later

#include "portname.h"

#include "printable.h"

#include <QTextBoundaryFinder>

namespace {

// Longer than any device path, short enough for one line of a message box.
constexpr int MaxShownLength = 60;

} // namespace

QString shownPortName(const QString &given)
{
    const QString name = Printable::shown(given);
    if (name.size() <= MaxShownLength)
        return keptOnOneLine(name);

    const QChar ellipsis(0x2026);
    int head = MaxShownLength / 2;
    int tail = MaxShownLength - 1 - head;
    // A character outside the Basic Multilingual Plane is kept or dropped whole.
    if (name.at(head - 1).isHighSurrogate())
        --head;
    if (name.at(name.size() - tail).isLowSurrogate())
        --tail;
    return keptOnOneLine(name.left(head) + ellipsis + name.right(tail));
}

QString keptOnOneLine(const QString &text)
{
    const QChar wordJoiner(0x2060);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QString kept;
    // Where the finder starts: the text's beginning, in the type its positions have.
    auto from = breaks.position();
    while (breaks.toNextBoundary() > 0 && breaks.position() < text.size()) {
        kept += text.mid(from, breaks.position() - from) + wordJoiner;
        from = breaks.position();
    }
    return kept + text.mid(from);
}
