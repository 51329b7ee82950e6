// SPDX-License-Identifier: GPL-3.0-or-later

#include "missingdisplay.h"

// Windows and macOS always have a desktop to show the window on.

bool displayIsMissing(int argc, char *argv[])
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return false;
}

QString namedDisplay(int argc, char *argv[])
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return QString();
}
