/*
 * Declares a dialog that holds a serial port along with what serves it: a receive buffer and timer
 * for incoming data, a watch on the device and a drain for queued output. User actions and port
 * events each have their own handler. Several of these end in closing the port, so the helpers for
 * closing are kept apart from the slots that the buttons use.
 */
#ifndef DIALOG_H
#define DIALOG_H

#include "receivebuffer.h"

#include <QDialog>
#include <QSerialPort>

// Only pointers to these are held, so declarations are enough; ReceiveBuffer is a member by value
// and needs its header.
class DeviceWatch;
class DialogForm;
class OutputDrain;
class QTimer;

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
    void onPortError(QSerialPort::SerialPortError error);
    void onDeviceVanished();
    void closeBrokenPort(const QString &reason);
    void closePort();
    void closePortNow();
    void onPortClosed();
    QString portErrorReason() const;
    QString vanishedReason() const;
    void showPortState(bool open);
    void showClosing();
    void refreshPortList();
    QString openFailureHelp() const;
    void warn(const QString &text, const QString &reason, const QString &help = QString());

    DialogForm *m_form = nullptr;
    QTimer *m_receiveTimer = nullptr;
    QSerialPort *m_port = nullptr;
    DeviceWatch *m_deviceWatch = nullptr;
    ReceiveBuffer m_received;
    // While the port closes, sending what was queued before.
    OutputDrain *m_drain = nullptr;
};

#endif // DIALOG_H
