// SPDX-License-Identifier: GPL-3.0-or-later

#include "reportprobe.h"

#include "showntext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

namespace ReportProbe {

QPoint pointOfLine(QPlainTextEdit *box, int line)
{
    const QTextCursor start(box->document()->findBlockByNumber(line));
    // The box counts its scrolling in lines; the text cursor stays where it is.
    if (!box->viewport()->rect().contains(box->cursorRect(start)))
        box->verticalScrollBar()->setValue(line);
    // Two pixels right of the cursor's centre, to land on the line's first character rather than
    // on its edge.
    return box->cursorRect(start).center() + QPoint(2, 0);
}

QString toolTipAt(QPlainTextEdit *box, const QPoint &point)
{
    // A tooltip that is asked to go lingers a moment, still holding its text.
    QToolTip::hideText();
    // A tooltip still up would be taken for the answer to the event below, so a lingering one is
    // reported by a text of its own.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("a tooltip stayed");
    // Sent straight to the viewport, so neither the real pointer nor the hover delay plays a part.
    QHelpEvent help(QEvent::ToolTip, point, box->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(box->viewport(), &help);
    return QToolTip::isVisible() ? shownText(QToolTip::text()) : QString();
}

QString toolTipOfLine(QPlainTextEdit *box, int line)
{
    return toolTipAt(box, pointOfLine(box, line));
}

QMenu *openMenu()
{
    // Null when no popup is open, and also when the open one is not a menu.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QMenu *menuOfLine(QPlainTextEdit *box, int line)
{
    // The menu key opens the menu for the text cursor's place, so the cursor must be moved first.
    box->setFocus();
    box->setTextCursor(QTextCursor(box->document()->findBlockByNumber(line)));
    QTest::keyClick(box, Qt::Key_Menu);
    return openMenu();
}

QAction *copyDetailsIn(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QString copiedDetailsOfLine(QPlainTextEdit *box, int line)
{
    // Emptied first, so that text left by an earlier copy cannot pass for this line's.
    QApplication::clipboard()->clear();
    QMenu *menu = menuOfLine(box, line);
    if (!menu)
        return QString();
    QAction *copy = copyDetailsIn(menu);
    if (copy && copy->isEnabled())
        copy->trigger();
    // Closed whether or not anything was copied; a popup left open would be found by the next
    // openMenu().
    menu->close();
    return QApplication::clipboard()->text();
}

} // namespace ReportProbe
