// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef REPORTBOX_H
#define REPORTBOX_H

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <optional>

class QDateTime;
class QMenu;
class QPlainTextEdit;
class QPoint;
class QTextCursor;
class QWidget;

// The report box's lines, one for each burst from the TNC, and what each burst held: shown as
// the line's tooltip and copied by the box's "Copy Details", for the last KeptDetails lines only.
// The box itself keeps the last KeptLines lines, typed ones among them, and drops the oldest:
// a TNC that never stops sending cannot make either grow without bound. Text the user types into
// the box has no details. The box's context menu also offers to take the TNC into KISS mode, on
// a line of its command-mode text, and out of it, on any line, and to clear the box.
class ReportBox : public QObject
{
    Q_OBJECT

public:
    static constexpr int KeptDetails = 1000;
    static constexpr int KeptLines = 10000;

    // Becomes the box's child.
    explicit ReportBox(QPlainTextEdit *box);

    void report(const QByteArray &burst, const QDateTime &arrival, int baudRate);
    // Whether the menu's commands for the TNC can be chosen: only while a serial port is open,
    // since a TNC program on the network speaks KISS alone.
    void setTncCommandsAllowed(bool allowed);

signals:
    // The user chose to write these bytes to the TNC; the box then says what went in a line.
    void tncWriteRequested(const QByteArray &bytes);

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
    // A line of the box's own, with no details.
    void note(const QString &text);

    QPlainTextEdit *m_box;
    // Held apart from the box: the viewport tells its filters of its end when the box is half gone.
    QWidget *m_viewport;
    // Of the lines numbered from m_firstKept on.
    std::deque<QString> m_details;
    int m_firstKept = 0;
    QPointer<QMenu> m_menu;
    bool m_tncCommandsAllowed = false;
};

#endif // REPORTBOX_H
