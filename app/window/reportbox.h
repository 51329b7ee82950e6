// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef REPORTBOX_H
#define REPORTBOX_H

#include "burst.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <optional>

class QAction;
class QDateTime;
class QMenu;
class QPlainTextEdit;
class QPoint;
class QTextCursor;
class QWidget;
class RateSearch;

// The report box's lines, one for each burst from the TNC, and what each burst held: shown as
// the line's tooltip and copied by the box's "Copy Details", for the last KeptDetails lines only.
// The box itself keeps the last KeptLines lines, typed ones among them, and drops the oldest:
// a TNC that never stops sending cannot make either grow without bound. Text the user types into
// the box has no details. The box's context menu also offers to take the TNC into KISS mode, on
// a line of its command-mode text, and out of it, on any line, to find the TNC's line rate, and to
// clear the box.
class ReportBox : public QObject
{
    Q_OBJECT

public:
    static constexpr int KeptDetails = 1000;
    static constexpr int KeptLines = 10000;

    // Becomes the box's child.
    explicit ReportBox(QPlainTextEdit *box);

    // Returns what the burst was, after adding its line.
    Burst::Kind report(const QByteArray &burst, const QDateTime &arrival, int baudRate);
    // Whether the menu's commands for the TNC can be chosen: only while a serial port is open,
    // since a TNC program on the network speaks KISS alone.
    void setTncCommandsAllowed(bool allowed);
    // The box says how the search goes, and its menu item the rate it tries.
    void followRateSearch(const RateSearch &search);
    // Whether the menu's ways to transmit the test frame can be chosen: while any port is open.
    void setTransmitAllowed(bool allowed);
    // The tester has sent the test frame from callsign: a copy of it from now on is its own.
    void setSentCallsign(const QString &callsign);
    // The path last typed for "Transmit via…", offered again the next time; empty at first.
    QString typedPath() const { return m_typedPath; }
    void setTypedPath(const QString &path) { m_typedPath = path; }
    // Adds a line of the tester's own, with no details: marked as such in its text, for screen
    // readers and copies, and in a colour of its own.
    void note(const QString &text);

signals:
    // The user chose to write these bytes to the TNC; the box then says what went in a line.
    void tncWriteRequested(const QByteArray &bytes);
    // The user picked the line rate's item: to start the search, or to stop the one that runs.
    void rateSearchRequested();
    // The user chose to transmit the test frame through the digipeaters the text names, as typed.
    void transmitViaRequested(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The place in the text at the point of the box's viewport; a null cursor off the lines.
    QTextCursor placeAt(const QPoint &point) const;
    std::optional<QString> detailsOf(const QTextCursor &place) const;
    // The details of the report line at the place, that they were dropped, or nothing for text
    // the user typed.
    QString toolTip(const QTextCursor &place) const;
    bool showToolTip(const QPoint &point, const QPoint &globalPoint);
    void openMenu(const QTextCursor &place, const QPoint &globalPoint);
    void openMenuAtTextCursor();
    void addClearItem(QMenu &menu);
    void addKissModeItems(QMenu &menu, const QTextCursor &place);
    void addLineRateItem(QMenu &menu, const QTextCursor &place);
    void showRateTried(int rate);
    // A line of the box's own about the search, through which its look can be set apart; a line
    // that quotes the TNC's command mode offers the way into KISS mode.
    void searchNote(const QString &text, bool commandModeText = false);
    void addTransmitItems(QMenu &menu);
    // Asks for the path, the last one typed offered again, without waiting for the answer.
    void askForPath();

    QPlainTextEdit *m_box;
    // Held apart from the box: the viewport tells its filters of its end when the box is half gone.
    QWidget *m_viewport;
    // Of the lines numbered from m_firstKept on.
    std::deque<QString> m_details;
    int m_firstKept = 0;
    QPointer<QMenu> m_menu;
    bool m_tncCommandsAllowed = false;
    // The rate the search tries, while one runs.
    std::optional<int> m_rateTried;
    QPointer<QAction> m_lineRateItem;
    bool m_transmitAllowed = false;
    // The source field of the frame last sent, or empty before the first.
    QString m_sentSource;
    QString m_typedPath;
};

#endif // REPORTBOX_H
