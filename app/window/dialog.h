// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DIALOG_H
#define DIALOG_H

#include "portsession.h"

#include <QDialog>

class DialogForm;
class ReportBox;

class Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget *parent = nullptr);
    ~Dialog() override;

    // Closing the window closes the port; frames still queued go out after the window has gone.
    void done(int r) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onPortNameChanged(const QString &name);
    void onBaudRateChanged(int idx);
    void onOpenButtonClicked();
    void onCloseButtonClicked();
    void onSendButtonClicked();
    void onReadyRead();
    void processReceivedData();

private:
    void onOpenFailed(const OpenFailure::Cause &cause);
    void onPortBroke(PortSession::BreakCause cause, int framesNotSent);
    void onFramesNotSent(int count, PortSession::NotSentCause cause);
    void onTncNeverClosed();
    void showPortState(PortSession::State state);
    void showBaudRateFor(const QString &portName);
    void refreshPortList();
    void warn(const QString &text, const QString &reason, const QString &help = QString());

    DialogForm *m_form = nullptr;
    PortSession *m_session = nullptr;
    ReportBox *m_report = nullptr;
};

#endif // DIALOG_H
