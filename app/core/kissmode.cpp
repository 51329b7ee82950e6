// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissmode.h"

#include "burst.h"
#include "kissframe.h"

namespace KissMode {

QByteArrayList commands(Family family)
{
    switch (family) {
    case Family::KissOn:
        // The TNC changes mode as it restarts.
        return {QByteArrayLiteral("KISS ON"), QByteArrayLiteral("RESTART")};
    case Family::Kantronics:
        return {QByteArrayLiteral("INTFACE KISS"), QByteArrayLiteral("RESET")};
    }
    // Reached only by a value that is none of the enumerators, which gets an empty list.
    return {};
}

QByteArray emptyingOfLine()
{
    return QByteArrayLiteral("\x03\r");
}

QByteArray written(const QByteArray &command)
{
    // RESET, for example, becomes six bytes, the last 0D.
    return command + '\r';
}

QByteArray returnFrame()
{
    // Starting from a QByteArray makes each + join bytes; two plain chars would be added as
    // integers.
    return QByteArray(1, Kiss::Fend) + char(Burst::ReturnCommand) + Kiss::Fend;
}

} // namespace KissMode
