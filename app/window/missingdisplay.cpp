// SPDX-License-Identifier: GPL-3.0-or-later

#include "missingdisplay.h"

#include <QCoreApplication>

// Works without an application object: translate() then returns the English source text, as main()
// calls it before creating one.
QString missingDisplayText()
{
    return QCoreApplication::translate(
            "Dialog",
            "Pelkor Tester needs a desktop session to show its window, and none was found (DISPLAY and "
            "WAYLAND_DISPLAY are unset). Start it on the desktop, or over SSH log in with \"ssh -X\".");
}
