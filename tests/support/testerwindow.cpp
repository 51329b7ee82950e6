// SPDX-License-Identifier: GPL-3.0-or-later

#include "testerwindow.h"

#include <QTest>

namespace {

// Shows the dialog in this process and works it through its own widgets: text and clicks go in;
// button states, message boxes and received lines are read back. The constructor looks each widget
// up once by object name, and the other methods use those pointers, which last as long as the
// dialog.
template<typename T>
T *widget(const Dialog &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

} // namespace

// The class declares dialog ahead of the pointers, so it is built before they are looked up in it.
TesterWindow::TesterWindow()
    : portBox(widget<QComboBox>(dialog, "portBox"))
    , baudRateBox(widget<QComboBox>(dialog, "baudRateBox"))
    , openButton(widget<QPushButton>(dialog, "OpenButton"))
    , closeButton(widget<QPushButton>(dialog, "CloseButton"))
    , callsign(widget<QLineEdit>(dialog, "Callsign"))
    , sendButton(widget<QPushButton>(dialog, "sendButton"))
    , recvEdit(widget<QPlainTextEdit>(dialog, "recvEdit"))
{
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        qFatal("The tester's window was never shown; is a display running?");
}

bool TesterWindow::isShownOpen() const
{
    return !openButton->isEnabled() && closeButton->isEnabled();
}

bool TesterWindow::isShownClosed() const
{
    return openButton->isEnabled() && !closeButton->isEnabled();
}

bool TesterWindow::isShownClosing() const
{
    return !openButton->isEnabled() && !closeButton->isEnabled();
}

void TesterWindow::open(const QString &portName)
{
    portBox->setEditText(portName);
    QTest::mouseClick(openButton, Qt::LeftButton);
}

void TesterWindow::transmit(const QString &callsignText)
{
    callsign->setText(callsignText);
    QTest::mouseClick(sendButton, Qt::LeftButton);
}

QList<QMessageBox *> TesterWindow::warnings() const
{
    QList<QMessageBox *> shown;
    for (QMessageBox *box : dialog.findChildren<QMessageBox *>()) {
        // A box already dismissed can remain a child of the dialog until it is deleted.
        if (box->isVisible())
            shown.append(box);
    }
    return shown;
}

QString TesterWindow::textOf(const QMessageBox *warning)
{
    // text() returns a copy, so the box keeps its joiners.
    return warning->text().remove(QChar(0x2060));
}

QStringList TesterWindow::receivedLines() const
{
    const QString text = recvEdit->toPlainText();
    // Splitting an empty text would give one empty line instead of none.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}
