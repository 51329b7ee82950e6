// SPDX-License-Identifier: GPL-3.0-or-later

#include "portbox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>

namespace PortBox {

QString toolTip(const PortList::FoundPort &port)
{
    QStringList lines;
    if (!port.description.isEmpty())
        lines.append(port.description);
    if (!port.manufacturer.isEmpty())
        lines.append(QCoreApplication::translate("Dialog", "Manufacturer: %1").arg(port.manufacturer));
    if (!port.serialNumber.isEmpty())
        lines.append(QCoreApplication::translate("Dialog", "Serial number: %1").arg(port.serialNumber));
    if (!port.stableLink.isEmpty())
        lines.append(QCoreApplication::translate("Dialog", "Stable name: %1").arg(port.stableLink));
    return lines.join(QLatin1Char('\n'));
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
        box.setToolTip(parts.join(QStringLiteral("\n\n")));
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
