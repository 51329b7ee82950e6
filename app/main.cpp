// SPDX-License-Identifier: GPL-3.0-or-later

#include "dialog.h"
#include "terminationsignals.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// Whether Qt would find nothing to show the window on: no X display and no Wayland compositor
// named, and no platform chosen. Qt itself would abort with a message about reinstalling, which
// misleads someone logged in over SSH or on a machine without a desktop.
bool noDisplay(int argc, char *argv[])
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return false;
    }
    // Qt reads these options with one dash or two, each followed by its value.
    for (int i = 1; i + 1 < argc; ++i) {
        const char *option = argv[i][0] == '-' && argv[i][1] == '-' ? argv[i] + 1 : argv[i];
        if (std::strcmp(option, "-platform") == 0 || std::strcmp(option, "-display") == 0)
            return false;
    }
    return true;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (noDisplay(argc, argv)) {
        const QString text = QCoreApplication::translate(
                "Dialog",
                "Pelkor Tester needs a desktop session to show its window, and none was found (DISPLAY and "
                "WAYLAND_DISPLAY are unset). Start it on the desktop, or over SSH log in with \"ssh -X\".");
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return EXIT_FAILURE;
    }
#endif
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(PELKOR_APP_ID));
    endOnTerminationSignals();
    Dialog dialog;
    dialog.show();
    return app.exec();
}
