// SPDX-License-Identifier: GPL-3.0-or-later

#include "callsignfield.h"

QValidator::State CallsignValidator::validate(QString &input, int &pos) const
{
    // A letter may upper-case to two ("ß" to "SS"): the cursor stays after the same ones.
    const QString before = input.left(pos).toUpper();
    input = before + input.mid(pos).toUpper();
    pos = int(before.size());
    return Acceptable;
}
