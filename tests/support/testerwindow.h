// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TESTERWINDOW_H
#define TESTERWINDOW_H

#include "dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

// The tester's window, shown, with its widgets found the way a user sees them: by name.
class TesterWindow
{
public:
    TesterWindow();

    Dialog dialog;
    QComboBox *const portBox;
    QComboBox *const baudRateBox;
    QPushButton *const openButton;
    QPushButton *const closeButton;
    QLineEdit *const callsign;
    QPushButton *const sendButton;
    QPlainTextEdit *const recvEdit;

    bool isShownOpen() const;
    bool isShownClosed() const;
    // Neither button, while queued frames still go out.
    bool isShownClosing() const;

    // Types a port name and presses "Open Port".
    void open(const QString &portName);
    void transmit(const QString &callsignText);

    // The warnings the window has opened and not yet been dismissed.
    QList<QMessageBox *> warnings() const;
    // A warning's text as a user reads it: without the invisible word joiners that keep port
    // names on one line.
    static QString textOf(const QMessageBox *warning);
    QStringList receivedLines() const;
};

#endif // TESTERWINDOW_H
