// SPDX-License-Identifier: GPL-3.0-or-later

#include "dialog.h"
#include "terminationsignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(PELKOR_APP_ID));
    endOnTerminationSignals();
    Dialog dialog;
    dialog.show();
    return app.exec();
}
