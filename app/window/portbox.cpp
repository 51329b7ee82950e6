// SPDX-License-Identifier: GPL-3.0-or-later

#include "portbox.h"

#include "networkwords.h"
#include "plaintext.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

namespace PortBox {

namespace {

// The window's words are translated in the dialog's context, wherever their unit is.
QString tr(const char *text)
{
    return QCoreApplication::translate("Dialog", text);
}

} // namespace

QString toolTip(const PortList::Entry &entry)
{
    return std::visit([](const auto &port) { return toolTip(port); }, entry);
}

QString toolTip(const PortList::FoundPort &port)
{
    QStringList lines;
    if (!port.description.isEmpty())
        lines.append(port.description);
    if (!port.manufacturer.isEmpty())
        lines.append(tr("Manufacturer: %1").arg(port.manufacturer));
    if (!port.serialNumber.isEmpty())
        lines.append(tr("Serial number: %1").arg(port.serialNumber));
    if (!port.stableLink.isEmpty())
        lines.append(tr("Stable name: %1").arg(port.stableLink));
    return lines.join(QLatin1Char('\n'));
}

QString toolTip(const KissServers::Server &server)
{
    switch (server.holder) {
    case KissServers::Holder::Program: {
        const QString found = tr("A KISS TNC over TCP on this machine: %1 (%2) listens at this port.")
                                      .arg(server.program, server.executable);
        if (server.guessedAgwPort == 0)
            return found;
        // Not refused at the open, so told here.
        return found + QLatin1Char('\n')
                + NetworkWords::guessedAgwPort(server.program, KissServers::portName(server.guessedAgwPort));
    }
    case KissServers::Holder::OtherProgram:
        return tr("%1 listens at this port, where %2 usually listens: it may be no KISS TNC.")
                .arg(server.executable, server.program);
    case KissServers::Holder::Unknown:
        return tr("A KISS TNC over TCP on this machine: %1 usually listens at this port.").arg(server.program);
    }
    return QString();
}

void showEntries(QComboBox &box, const QList<PortList::Entry> &entries)
{
    QStringList names;
    for (const PortList::Entry &entry : entries)
        names.append(PortList::nameOf(entry));
    for (int row = box.count() - 1; row >= 0; --row) {
        if (!names.contains(box.itemText(row)))
            box.removeItem(row);
    }
    for (int row = 0; row < entries.size(); ++row) {
        const QString &name = names.at(row);
        if (row >= box.count() || box.itemText(row) != name)
            box.insertItem(row, name);
        // What a device or a process says of itself, shown as it says it.
        const QString tip = PlainText::asRichText(toolTip(entries.at(row)));
        if (box.itemData(row, Qt::ToolTipRole).toString() != tip)
            box.setItemData(row, tip.isEmpty() ? QVariant() : QVariant(tip), Qt::ToolTipRole);
    }
    while (box.count() > entries.size())
        box.removeItem(box.count() - 1);
    fitListToEntries(box);
}

bool opensList(const QEvent &event)
{
    if (event.type() == QEvent::MouseButtonPress)
        return static_cast<const QMouseEvent &>(event).button() == Qt::LeftButton;
    if (event.type() != QEvent::KeyPress)
        return false;
    const auto &key = static_cast<const QKeyEvent &>(event);
    return (key.key() == Qt::Key_F4 && key.modifiers() == Qt::NoModifier)
            || (key.key() == Qt::Key_Down && (key.modifiers() & Qt::AltModifier));
}

void fitListToEntries(QComboBox &box)
{
    QAbstractItemView *view = box.view();
    int widest = 0;
    for (int row = 0; row < box.count(); ++row)
        widest = qMax(widest, view->sizeHintForIndex(box.model()->index(row, box.modelColumn())).width());
    int width = widest + 2 * view->frameWidth();
    // A list longer than the popup shows its scroll bar inside the same width.
    if (box.count() > box.maxVisibleItems())
        width += view->verticalScrollBar()->sizeHint().width();
    // Qt makes the popup as wide as the box, and wider only as its contents demand.
    view->setMinimumWidth(width);
}

void showNameAsToolTip(QComboBox &box, const QString &note)
{
    const auto show = [&box, note](const QString &name) {
        QStringList parts{name, note};
        parts.removeAll(QString());
        box.setToolTip(PlainText::asRichText(parts.join(QStringLiteral("\n\n"))));
    };
    show(box.currentText());
    // An editable box signals this for every change of the typed text as well.
    QObject::connect(&box, &QComboBox::currentTextChanged, &box, show);
}

void keepEditInFocusOrder(QComboBox &box)
{
    QLineEdit *edit = box.lineEdit();
    if (!edit)
        return;
    // Qt's setTabOrder takes a widget that hands its focus on for the one it hands it to, so the
    // edit is moved while it does not.
    edit->setFocusProxy(nullptr);
    QWidget::setTabOrder(&box, edit);
    edit->setFocusProxy(&box);
}

} // namespace PortBox
