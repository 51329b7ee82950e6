// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DIALOG_H
#define DIALOG_H

#include "ax25frame.h"
#include "keptsettings.h"
#include "portsession.h"

#include <QDialog>

class DialogForm;
class RateSearch;
class ReportBox;

class Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget *parent = nullptr);
    ~Dialog() override;

    // Closing the window closes the port; frames still queued go out after the window has gone.
    void done(int r) override;

    // Returns the rates the baud box offers, in its order.
    QList<int> baudRates() const;
    // Shows the values kept from the last run in the form; each one not given keeps the form's own.
    void applyKept(const KeptSettings::Values &values);
    // Returns what the next run starts with: the port last opened in this run and its rate, where
    // one was, and the callsign.
    KeptSettings::Values kept() const;

protected:
    // Refreshes the port list before the box handles the press or key that opens it, then passes
    // the event on.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // Any edit of the name closes the session, so code that rewrites the box's text must block its
    // signals.
    void onPortNameChanged(const QString &name);
    void onBaudRateChanged(int idx);
    void onOpenButtonClicked();
    void onCloseButtonClicked();
    void onSendButtonClicked();
    void onReadyRead();
    // Reads the arrival time before taking the burst; an empty burst adds no report.
    void processReceivedData();

private:
    void onOpenFailed(const OpenFailure::Cause &cause);
    void onPortBroke(PortSession::BreakCause cause, int framesNotSent);
    void onFramesNotSent(int count, PortSession::NotSentCause cause);
    void onTncWriteRequested(const QByteArray &bytes);
    void onRateSearchRequested();
    void onRateFound(qint32 rate);
    void transmitVia(const QString &pathText);
    void transmit(const QList<Ax25::Address> &path);
    void onTncNeverClosed();
    QString guessedAgwPortWords() const;
    void showPortState(PortSession::State state);
    void showBaudRateFor(const QString &portName);
    void refreshPortList();
    void warn(const QString &text, const QString &reason, const QString &help = QString());

    DialogForm *m_form = nullptr;
    PortSession *m_session = nullptr;
    ReportBox *m_report = nullptr;
    RateSearch *m_search = nullptr;
    std::optional<QString> m_openedPort;
    std::optional<int> m_openedRate;
};

#endif // DIALOG_H
