#include "portname.h"

namespace {

// Longer than any device path, short enough for one line of a message box.
constexpr int MaxShownLength = 60;

} // namespace

QString shownPortName(const QString &name)
{
    if (name.size() <= MaxShownLength)
        return name;

    const QChar ellipsis(0x2026);
    int head = MaxShownLength / 2;
    int tail = MaxShownLength - 1 - head;
    // A character outside the Basic Multilingual Plane is kept or dropped whole.
    if (name.at(head - 1).isHighSurrogate())
        --head;
    if (name.at(name.size() - tail).isLowSurrogate())
        --tail;
    return name.left(head) + ellipsis + name.right(tail);
}
