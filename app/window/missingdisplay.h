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

// Returns the X display that Qt will try to reach: the -display option's value, else DISPLAY's;
// empty where a platform is chosen (-platform, QT_QPA_PLATFORM), where no X display is named, and
// on Windows.
QString namedDisplay(int argc, char *argv[]);

// Returns the one line that tells that the display could not be reached, and what to check.
QString unreachableDisplayText(const QString &display);

// While the application object is made, Qt's messages are held back. Should Qt fail to reach the
// named display and give up, as it does with an abort and words about reinstalling, the program
// prints unreachableDisplayText's line instead and ends with 1; on any other failure it hands on
// what Qt said and lets Qt end it. Once end() is called, what was held goes out as Qt would have
// printed it. Nothing is held where no display is named.
class UnreachableDisplayWatch
{
public:
    explicit UnreachableDisplayWatch(const QString &display);
    ~UnreachableDisplayWatch();
    UnreachableDisplayWatch(const UnreachableDisplayWatch &) = delete;
    UnreachableDisplayWatch &operator=(const UnreachableDisplayWatch &) = delete;

    void end();

private:
    bool m_watching = false;
};

#endif // MISSINGDISPLAY_H
