// SPDX-License-Identifier: GPL-3.0-or-later

#include "dialog.h"
#include "missingdisplay.h"
#include "runningmark.h"
#include "terminationsignals.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (displayIsMissing(argc, argv)) {
        std::fprintf(stderr, "%s\n", missingDisplayText().toLocal8Bit().constData());
        return EXIT_FAILURE;
    }
    const RunningMark running;
    UnreachableDisplayWatch watch(namedDisplay(argc, argv));
    QApplication app(argc, argv);
    watch.end();
    QGuiApplication::setDesktopFileName(QStringLiteral(PELKOR_APP_ID));
    endOnTerminationSignals();
    Dialog dialog;
    dialog.show();
    return app.exec();
}
