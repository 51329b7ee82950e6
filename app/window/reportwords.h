// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef REPORTWORDS_H
#define REPORTWORDS_H

#include "burst.h"
#include "digipath.h"
#include "kissmode.h"
#include "lineanswer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

// The report box's words for what came from the TNC, in the window's translation context.
class ReportWords
{
    Q_DECLARE_TR_FUNCTIONS(Dialog)

public:
    // Returns one line for the burst; for a data frame, the report line the tester has always
    // shown. The baud rate is the serial line's; 0 for a TNC program on the network, which has no
    // line rate and speaks KISS alone.
    static QString line(const Burst::Reading &reading, int baudRate);
    // Returns what the line's tooltip shows and "Copy Details" copies: the frame in monitor form,
    // when the burst held one, whether the frame had no end, the time it came, and its bytes.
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

    // The menu's search for the TNC's line rate, and the report box's lines for how it went.
    static QString findLineRate();
    static QString stopFindingLineRate(int tryingRate);
    static QString findLineRateTip();
    static QString lineRateSearchStarted(int userRate);
    static QString lineRateFound(int rate, const LineAnswer::Answer &answer);
    static QString lineRateNotFound(int userRate);
    static QString lineRateSearchStopped(int userRate);
    // The context menu's ways to transmit the test frame through digipeaters, the question for
    // the path, and why a typed path was refused and how one is written.
    static QString transmitViaWide();
    static QString transmitViaWideTip();
    static QString transmitVia();
    static QString transmitViaTip();
    static QString pathPrompt();
    static QString pathRefused(DigiPath::Failure failure, const QString &entry);
    static QString pathRule();

    // A line of the tester's own in the report box, told apart from what the TNC sent.
    static QString ownNote(const QString &text);
};

#endif // REPORTWORDS_H
