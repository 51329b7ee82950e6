// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef REPORTWORDS_H
#define REPORTWORDS_H

#include "burst.h"
#include "kissmode.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

// The report box's words for what came from the TNC, in the window's translation context.
class ReportWords
{
    Q_DECLARE_TR_FUNCTIONS(Dialog)

public:
    // One line for the burst; for a data frame, the report line the tester has always shown.
    static QString line(const Burst::Reading &reading, int baudRate);
    // What the line's tooltip shows and "Copy Details" copies: the frame in monitor form, when
    // the burst held one, whether the frame had no end, the time it came, and its bytes.
    static QString details(const Burst::Reading &reading, const QDateTime &arrival);
    static QString detailsDropped(int kept);
    // The box's own tooltip: what its lines are, and that only the last ones stay.
    static QString boxNote(int keptLines);
    static QString copyDetails();
    // Empties the box, and forgets the details of its lines.
    static QString clear();

    // The context menu's ways into and out of KISS mode, and the report box's line for what went.
    static QString intoKissMode();
    static QString family(KissMode::Family family);
    static QString familyTip();
    static QString outOfKissMode();
    static QString outOfKissModeTip();
    static QString commandsSent(const QByteArrayList &commands);
    static QString returnSent();
};

#endif // REPORTWORDS_H
