// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef REPORTPROBE_H
#define REPORTPROBE_H

#include <QString>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPoint;

// The report box's tooltips and context menu, reached as a user reaches them.
namespace ReportProbe {

// Where the line's text starts, in the box's viewport, scrolled into view.
QPoint pointOfLine(QPlainTextEdit *box, int line);
// The text of the tooltip shown with the pointer resting there, as it reads; empty when none is
// shown.
QString toolTipAt(QPlainTextEdit *box, const QPoint &point);
QString toolTipOfLine(QPlainTextEdit *box, int line);
// The menu open, once the text cursor is put on the line and the menu key pressed.
QMenu *menuOfLine(QPlainTextEdit *box, int line);
QMenu *openMenu();
QAction *copyDetailsIn(const QMenu *menu, const QString &text = QStringLiteral("Copy Details"));
// What "Copy Details" put on the clipboard, or an empty string when it could not be chosen.
QString copiedDetailsOfLine(QPlainTextEdit *box, int line);

} // namespace ReportProbe

#endif // REPORTPROBE_H
