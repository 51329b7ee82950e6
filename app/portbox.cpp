#include "portbox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>

namespace PortBox {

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

void showNameAsToolTip(QComboBox &box)
{
    box.setToolTip(box.currentText());
    // Of an editable box, also every change of the typed text.
    QObject::connect(&box, &QComboBox::currentTextChanged, &box, &QWidget::setToolTip);
}

} // namespace PortBox
