// SPDX-License-Identifier: GPL-3.0-or-later

#include "dialog.h"
#include "keptsettings.h"
#include "missingdisplay.h"
#include "runningmark.h"
#include "terminationsignals.h"
#include "wine.h"

#include <QApplication>
#include <QSettings>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (displayIsMissing(argc, argv)) {
        std::fprintf(stderr, "%s\n", missingDisplayText().toLocal8Bit().constData());
        return EXIT_FAILURE;
    }
    const RunningMark running;
    // Under Wine, Qt's own font engine loses strokes of Wine's fonts, and draws no text in line
    // edits without them; FreeType draws them whole. A -platform given overrides this, as it does
    // any QT_QPA_PLATFORM, and a QT_QPA_PLATFORM set is left as it is.
    if (runsUnderWine() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
    UnreachableDisplayWatch watch(namedDisplay(argc, argv));
    QApplication app(argc, argv);
    watch.end();
    QGuiApplication::setDesktopFileName(QStringLiteral(PELKOR_APP_ID));
    endOnTerminationSignals();
    // Read once and written at the end: what cannot be read or no longer fits is left out, and the
    // form keeps its own.
    const std::unique_ptr<QSettings> settings = KeptSettings::userSettings();
    Dialog dialog;
    dialog.applyKept(KeptSettings::read(*settings, dialog.baudRates()));
    dialog.show();
    const int status = app.exec();
    KeptSettings::write(*settings, dialog.kept());
    return status;
}
