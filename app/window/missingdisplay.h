// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef MISSINGDISPLAY_H
#define MISSINGDISPLAY_H

#include <QString>

// Whether Qt would find nothing to show the window on: no X display and no Wayland compositor
// named, and no platform chosen. Qt itself would abort with a message about reinstalling, which
// misleads someone logged in over SSH or on a machine without a desktop. Asked before the
// application object is made; Windows always has a desktop.
bool displayIsMissing(int argc, char *argv[]);

// The one line that says so.
QString missingDisplayText();

#endif // MISSINGDISPLAY_H
