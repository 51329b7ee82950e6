// SPDX-License-Identifier: GPL-3.0-or-later

#include "reportbox.h"

#include "burst.h"
#include "kissframe.h"
#include "kissmode.h"
#include "plaintext.h"
#include "ratesearch.h"
#include "reportwords.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolTip>

namespace {

// Each report line's characters carry its number, so that they keep it wherever the user's
// editing moves them. A document never frees a text format it has made, so the numbers go round
// a cycle as long as the box: each report line the box still holds has one of its own.
constexpr int LineNumberProperty = QTextFormat::UserProperty;
constexpr int NumberCycle = ReportBox::KeptLines;
// And a line of text from a TNC in its command mode says so.
constexpr int CommandModeTextProperty = QTextFormat::UserProperty + 1;
// And a line of bytes that held no KISS frame offers to find the line rate first.
constexpr int WrongRateProperty = QTextFormat::UserProperty + 2;
// And a line of the tester's own, which is coloured apart.
constexpr int OwnNoteProperty = QTextFormat::UserProperty + 3;

// Returns the format without what marks a line as a report line or a note of the tester's own: a
// new line takes on the format of the line before it.
QTextCharFormat unmarked(QTextCharFormat format)
{
    format.clearProperty(LineNumberProperty);
    format.clearProperty(CommandModeTextProperty);
    format.clearProperty(WrongRateProperty);
    format.clearProperty(OwnNoteProperty);
    format.clearForeground();
    return format;
}

QTextCharFormat formatAt(const QTextCursor &place)
{
    QTextFragment found;
    for (QTextBlock::iterator it = place.block().begin(); !it.atEnd(); ++it) {
        if (it.fragment().position() > place.position())
            break;
        found = it.fragment();
    }
    return found.isValid() ? found.charFormat() : QTextCharFormat();
}

// The place of the report line whose text is at the place in the cycle of numbers, or -1 where
// the user typed.
int cycleNumberAt(const QTextCursor &place)
{
    const QTextCharFormat format = formatAt(place);
    return format.hasProperty(LineNumberProperty) ? format.intProperty(LineNumberProperty) : -1;
}

// The menu key, and Shift+F10 where the platform does not make it a menu request of its own.
bool opensMenu(const QKeyEvent &key)
{
    return (key.key() == Qt::Key_Menu && key.modifiers() == Qt::NoModifier)
            || (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}

} // namespace

ReportBox::ReportBox(QPlainTextEdit *box)
    : QObject(box)
    , m_box(box)
    , m_viewport(box->viewport())
{
    // The document then keeps no undo history either, which would otherwise hold every line.
    box->setMaximumBlockCount(KeptLines);
    // Shown where the pointer rests on no report line.
    box->setToolTip(ReportWords::boxNote(KeptLines));
    box->installEventFilter(this);
    m_viewport->installEventFilter(this);
    // What the user types next to a report line would otherwise take on its number, and next to a
    // note its colour.
    connect(box, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        QTextCharFormat typed = m_box->currentCharFormat();
        if ((typed.hasProperty(LineNumberProperty) || typed.hasProperty(OwnNoteProperty))
            && !m_box->textCursor().hasSelection()) {
            typed.clearProperty(LineNumberProperty);
            if (typed.hasProperty(OwnNoteProperty)) {
                typed.clearProperty(OwnNoteProperty);
                typed.clearForeground();
            }
            m_box->setCurrentCharFormat(typed);
        }
    });
}

Burst::Kind ReportBox::report(const QByteArray &burst, const QDateTime &arrival, int baudRate)
{
    const Burst::Reading reading = Burst::read(burst, m_sentSource);
    m_box->appendPlainText(ReportWords::line(reading, baudRate));
    QTextCursor line(m_box->document()->lastBlock());
    line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat numbered = unmarked(line.charFormat());
    numbered.setProperty(LineNumberProperty, (m_firstKept + int(m_details.size())) % NumberCycle);
    if (reading.kind == Burst::Kind::Text)
        numbered.setProperty(CommandModeTextProperty, true);
    if (reading.kind == Burst::Kind::Unframed)
        numbered.setProperty(WrongRateProperty, true);
    // One step for undo with the line itself.
    line.joinPreviousEditBlock();
    line.setCharFormat(numbered);
    line.endEditBlock();
    m_details.push_back(ReportWords::details(reading, arrival));
    if (m_details.size() > KeptDetails) {
        m_details.pop_front();
        ++m_firstKept;
    }
    return reading.kind;
}

void ReportBox::setTncCommandsAllowed(bool allowed)
{
    m_tncCommandsAllowed = allowed;
}

void ReportBox::setTransmitAllowed(bool allowed)
{
    m_transmitAllowed = allowed;
}

void ReportBox::setSentCallsign(const QString &callsign)
{
    m_sentSource = Kiss::sentSource(callsign);
}

void ReportBox::note(const QString &text)
{
    m_box->appendPlainText(ReportWords::ownNote(text));
    QTextCursor line(m_box->document()->lastBlock());
    line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat own = unmarked(line.charFormat());
    own.setProperty(OwnNoteProperty, true);
    // The palette's own colour for what stands apart from the text, readable on its base.
    own.setForeground(m_box->palette().brush(QPalette::Link));
    line.joinPreviousEditBlock();
    line.setCharFormat(own);
    line.endEditBlock();
}

void ReportBox::followRateSearch(const RateSearch &search)
{
    connect(&search, &RateSearch::trying, this, [this](qint32 rate) {
        if (!m_rateTried)
            searchNote(ReportWords::lineRateSearchStarted(rate));
        showRateTried(rate);
    });
    connect(&search, &RateSearch::found, this, [this](qint32 rate, const LineAnswer::Answer &answer) {
        m_rateTried.reset();
        searchNote(ReportWords::lineRateFound(rate, answer), answer.kind != LineAnswer::Kind::Kiss);
    });
    connect(&search, &RateSearch::notFound, this, [this](qint32 userRate) {
        m_rateTried.reset();
        searchNote(ReportWords::lineRateNotFound(userRate));
    });
    connect(&search, &RateSearch::stopped, this, [this](qint32 userRate) {
        m_rateTried.reset();
        searchNote(ReportWords::lineRateSearchStopped(userRate));
    });
}

void ReportBox::showRateTried(int rate)
{
    m_rateTried = rate;
    // A menu left open shows the rate as it changes.
    if (m_lineRateItem)
        m_lineRateItem->setText(ReportWords::stopFindingLineRate(rate));
}

void ReportBox::searchNote(const QString &text, bool commandModeText)
{
    note(text);
    if (!commandModeText)
        return;
    QTextCursor line(m_box->document()->lastBlock());
    line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat quoting;
    quoting.setProperty(CommandModeTextProperty, true);
    line.joinPreviousEditBlock();
    line.mergeCharFormat(quoting);
    line.endEditBlock();
}

QString ReportBox::toolTip(const QTextCursor &place) const
{
    if (const std::optional<QString> details = detailsOf(place))
        return *details;
    return cycleNumberAt(place) >= 0 ? ReportWords::detailsDropped(KeptDetails) : QString();
}

bool ReportBox::eventFilter(QObject *watched, QEvent *event)
{
    const bool onViewport = watched == m_viewport;
    if (!onViewport && watched != m_box)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::ToolTip:
        if (onViewport) {
            const auto *help = static_cast<QHelpEvent *>(event);
            if (!showToolTip(help->pos(), help->globalPos()))
                event->ignore();
            return true;
        }
        break;
    case QEvent::ContextMenu: {
        const auto *request = static_cast<QContextMenuEvent *>(event);
        if (request->reason() == QContextMenuEvent::Keyboard) {
            openMenuAtTextCursor();
        } else {
            const QPoint point = onViewport ? request->pos() : m_viewport->mapFrom(m_box, request->pos());
            openMenu(placeAt(point), request->globalPos());
        }
        return true;
    }
    case QEvent::KeyPress:
        if (!onViewport && opensMenu(*static_cast<QKeyEvent *>(event))) {
            openMenuAtTextCursor();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QTextCursor ReportBox::placeAt(const QPoint &point) const
{
    // The nearest place in the text, which below the last line is still on the last line.
    const QTextCursor place = m_box->cursorForPosition(point);
    const QRect line = m_box->cursorRect(place);
    if (point.y() < line.top() || point.y() > line.bottom())
        return QTextCursor();
    return place;
}

std::optional<QString> ReportBox::detailsOf(const QTextCursor &place) const
{
    const int inCycle = place.isNull() ? -1 : cycleNumberAt(place);
    if (inCycle < 0)
        return std::nullopt;
    // The latest line with that place in the cycle.
    const int last = m_firstKept + int(m_details.size()) - 1;
    const int number = last - (last - inCycle) % NumberCycle;
    if (number < m_firstKept)
        return std::nullopt;
    return m_details.at(std::size_t(number - m_firstKept));
}

bool ReportBox::showToolTip(const QPoint &point, const QPoint &globalPoint)
{
    const QTextCursor place = placeAt(point);
    const QString text = place.isNull() ? QString() : toolTip(place);
    if (text.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    // Shown while the pointer stays on the line, even where it wraps.
    QTextCursor start(place.block());
    QTextCursor end(place.block());
    end.movePosition(QTextCursor::EndOfBlock);
    const int top = m_box->cursorRect(start).top();
    const QRect lineArea(0, top, m_viewport->width(), m_box->cursorRect(end).bottom() - top + 1);
    // The details hold what came from the air, shown as it came.
    QToolTip::showText(globalPoint, PlainText::asRichText(text), m_viewport, lineArea);
    return true;
}

void ReportBox::openMenu(const QTextCursor &place, const QPoint &globalPoint)
{
    // A platform may pass the menu key on both as a key and as a menu request.
    if (m_menu && m_menu->isVisible())
        return;
    QMenu *menu = m_box->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addClearItem(*menu);
    menu->addSeparator();
    QAction *copy = menu->addAction(ReportWords::copyDetails());
    const std::optional<QString> details = detailsOf(place);
    copy->setEnabled(details.has_value());
    if (details)
        connect(copy, &QAction::triggered, this, [text = *details] { QGuiApplication::clipboard()->setText(text); });
    addKissModeItems(*menu, place);
    addTransmitItems(*menu);
    m_menu = menu;
    menu->popup(globalPoint);
}

void ReportBox::openMenuAtTextCursor()
{
    const QTextCursor cursor = m_box->textCursor();
    openMenu(cursor, m_viewport->mapToGlobal(m_box->cursorRect(cursor).center()));
}

// Adds "Clear" beside the box's own Select All, greyed out while the box is empty: it empties the
// box and forgets the details kept of its lines, which the next lines keep afresh.
void ReportBox::addClearItem(QMenu &menu)
{
    QAction *clear = menu.addAction(ReportWords::clear());
    clear->setEnabled(!m_box->document()->isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        m_box->clear();
        m_details.clear();
        m_firstKept = 0;
    });
}

void ReportBox::addKissModeItems(QMenu &menu, const QTextCursor &place)
{
    menu.addSeparator();
    menu.setToolTipsVisible(true);
    // The port may have closed while the menu was open: then nothing is written, and nothing said.
    const auto write = [this](const QByteArrayList &writes, const QString &said) {
        if (!m_tncCommandsAllowed)
            return;
        for (const QByteArray &bytes : writes)
            emit tncWriteRequested(bytes);
        note(said);
    };
    if (!place.isNull() && formatAt(place).boolProperty(CommandModeTextProperty)) {
        QMenu *into = menu.addMenu(ReportWords::intoKissMode());
        into->setToolTipsVisible(true);
        into->menuAction()->setEnabled(m_tncCommandsAllowed);
        for (const KissMode::Family family : KissMode::Families) {
            QAction *item = into->addAction(ReportWords::family(family));
            item->setToolTip(ReportWords::familyTip());
            item->setStatusTip(ReportWords::familyTip());
            item->setEnabled(m_tncCommandsAllowed);
            connect(item, &QAction::triggered, this, [write, family] {
                const QByteArrayList commands = KissMode::commands(family);
                QByteArrayList writes{KissMode::emptyingOfLine()};
                for (const QByteArray &command : commands)
                    writes.append(KissMode::written(command));
                write(writes, ReportWords::commandsSent(commands));
            });
        }
    }
    QAction *out = menu.addAction(ReportWords::outOfKissMode());
    out->setToolTip(ReportWords::outOfKissModeTip());
    out->setStatusTip(ReportWords::outOfKissModeTip());
    out->setEnabled(m_tncCommandsAllowed);
    connect(out, &QAction::triggered, this, [write] { write({KissMode::returnFrame()}, ReportWords::returnSent()); });
    addLineRateItem(menu, place);
}

void ReportBox::addLineRateItem(QMenu &menu, const QTextCursor &place)
{
    QAction *item = menu.addAction(m_rateTried ? ReportWords::stopFindingLineRate(*m_rateTried)
                                               : ReportWords::findLineRate());
    item->setToolTip(ReportWords::findLineRateTip());
    item->setStatusTip(ReportWords::findLineRateTip());
    item->setEnabled(m_tncCommandsAllowed);
    // Shown in bold on a line that says the rate may be wrong.
    if (!place.isNull() && formatAt(place).boolProperty(WrongRateProperty))
        menu.setDefaultAction(item);
    // The port may have closed while the menu was open.
    connect(item, &QAction::triggered, this, [this] {
        if (m_tncCommandsAllowed)
            emit rateSearchRequested();
    });
    m_lineRateItem = item;
}

void ReportBox::addTransmitItems(QMenu &menu)
{
    menu.addSeparator();
    // The port may have closed while the menu was open: then nothing is sent, as by the button.
    QAction *viaWide = menu.addAction(ReportWords::transmitViaWide());
    viaWide->setToolTip(ReportWords::transmitViaWideTip());
    viaWide->setStatusTip(ReportWords::transmitViaWideTip());
    viaWide->setEnabled(m_transmitAllowed);
    connect(viaWide, &QAction::triggered, this, [this] { emit transmitViaRequested(QStringLiteral("WIDE1-1")); });
    QAction *via = menu.addAction(ReportWords::transmitVia());
    via->setToolTip(ReportWords::transmitViaTip());
    via->setStatusTip(ReportWords::transmitViaTip());
    via->setEnabled(m_transmitAllowed);
    connect(via, &QAction::triggered, this, &ReportBox::askForPath);
}

void ReportBox::askForPath()
{
    auto *ask = new QInputDialog(m_box->window());
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowModality(Qt::WindowModal);
    ask->setWindowTitle(m_box->window()->windowTitle());
    ask->setLabelText(ReportWords::pathPrompt());
    ask->setTextValue(m_typedPath);
    // Kept whether or not it is refused, so that a mistake is mended rather than typed again.
    connect(ask, &QInputDialog::textValueSelected, this, [this](const QString &path) {
        m_typedPath = path;
        emit transmitViaRequested(path);
    });
    ask->open();
}
