// SPDX-License-Identifier: GPL-3.0-or-later

#include "dialog.h"

#include "callsignfield.h"
#include "dialogform.h"
#include "digipath.h"
#include "kissframe.h"
#include "networkwords.h"
#include "openfailuretext.h"
#include "portaddress.h"
#include "portbox.h"
#include "portname.h"
#include "ratesearch.h"
#include "reportbox.h"
#include "reportwords.h"

#include <QIcon>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTimer>

namespace {

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/%1/pelkor-tester.png").arg(size), QSize(size, size));
    return icon;
}

QString breakReason(PortSession::BreakCause cause)
{
    switch (cause) {
    case PortSession::BreakCause::DeviceGone:
        return Dialog::tr("The device was disconnected or switched off.");
    case PortSession::BreakCause::TncGone:
        return Dialog::tr("The TNC program closed the connection: it may have been stopped or restarted.");
    }
    return QString();
}

} // namespace

Dialog::Dialog(QWidget *parent)
    : QDialog(parent)
    , m_form(new DialogForm)
{
    m_form->setupUi(this);
    // The form places the widgets by hand for its own size: the window keeps that size, so that no
    // drag of its frame hides the buttons or opens a grey margin. A dialog shows no size grip.
    setFixedSize(size());
    // The resource is linked from a static library: nothing else would keep it in the program.
    Q_INIT_RESOURCE(icons);
    setWindowIcon(applicationIcon());
    // Otherwise Quit, the dialog's first button, is its default: Return in a field would end the program.
    for (QPushButton *button : {m_form->QuitButton, m_form->OpenButton, m_form->CloseButton, m_form->sendButton})
        button->setAutoDefault(false);

    // The default names alone until the machine's ports are read, below.
    PortBox::showEntries(*m_form->portBox, PortList::offered({}, {}));
    m_form->portBox->setEditable(true);
    // A typed name is used for the next open, not kept: the list holds the machine's own ports.
    m_form->portBox->setInsertPolicy(QComboBox::NoInsert);
    PortBox::showNameAsToolTip(*m_form->portBox, NetworkWords::portNameRule());
    PortBox::keepEditInFocusOrder(*m_form->portBox);
    // The report is read, not written: Tab goes on to the next control, as everywhere else.
    m_form->recvEdit->setTabChangesFocus(true);
    m_report = new ReportBox(m_form->recvEdit);
    // Read again whenever the user opens the list, for adapters plugged in or pulled out since.
    m_form->portBox->installEventFilter(this);
    // Reading the machine's ports takes as long as drawing the window: it is done once the event
    // loop runs, so that the window comes up without waiting for it.
    QTimer::singleShot(0, this, &Dialog::refreshPortList);
    // The tester's first four rates keep their places; the rates of today's TNCs follow them: a
    // Kenwood handheld's serial port goes no lower than 2400, USB TNCs often run at 57600 or more.
    for (const int rate : {1200, 4800, 9600, 19200, 2400, 38400, 57600, 115200})
        m_form->baudRateBox->addItem(QString::number(rate), rate);
    m_form->baudRateBox->setCurrentIndex(0);
    m_form->CloseButton->setEnabled(false);
    // So that screen readers name each field by the label beside it.
    m_form->label->setBuddy(m_form->portBox);
    m_form->label_2->setBuddy(m_form->baudRateBox);
    m_form->label_3->setBuddy(m_form->Callsign);
    m_form->Callsign->setValidator(new CallsignValidator(m_form->Callsign));

    m_session = new PortSession(this);
    // Gone with the session, whose line it holds.
    m_search = new RateSearch(*m_session, m_session);
    m_report->followRateSearch(*m_search);
    // The session keeps the rate from here on; the box hands it each one the user chooses.
    onBaudRateChanged(m_form->baudRateBox->currentIndex());

    connect(m_form->baudRateBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &Dialog::onBaudRateChanged);
    connect(m_form->portBox, &QComboBox::editTextChanged, this, &Dialog::onPortNameChanged);
    connect(m_form->OpenButton, &QPushButton::clicked, this, &Dialog::onOpenButtonClicked);
    connect(m_form->CloseButton, &QPushButton::clicked, this, &Dialog::onCloseButtonClicked);
    connect(m_form->sendButton, &QPushButton::clicked, this, &Dialog::onSendButtonClicked);
    connect(m_session, &PortSession::readyRead, this, &Dialog::onReadyRead);
    connect(&m_session->receiver(), &Receiver::reportDue, this, &Dialog::processReceivedData);
    connect(m_session, &PortSession::stateChanged, this, &Dialog::showPortState);
    connect(m_session, &PortSession::openFailed, this, &Dialog::onOpenFailed);
    connect(m_session, &PortSession::broke, this, &Dialog::onPortBroke);
    connect(m_session, &PortSession::framesNotSent, this, &Dialog::onFramesNotSent);
    connect(m_report, &ReportBox::tncWriteRequested, this, &Dialog::onTncWriteRequested);
    connect(m_report, &ReportBox::rateSearchRequested, this, &Dialog::onRateSearchRequested);
    connect(m_search, &RateSearch::found, this, &Dialog::onRateFound);
    connect(m_report, &ReportBox::transmitViaRequested, this, &Dialog::transmitVia);
    connect(m_session, &PortSession::tncNeverClosed, this, &Dialog::onTncNeverClosed);
}

Dialog::~Dialog()
{
    delete m_form;
    // The form is gone: nothing the port reports while it drains may reach the widgets.
    m_session->disconnect(this);
    m_session->receiver().disconnect(this);
    delete m_session;
}

bool Dialog::eventFilter(QObject *watched, QEvent *event)
{
    if (PortBox::opensList(*event) && watched == m_form->portBox)
        refreshPortList();
    return QDialog::eventFilter(watched, event);
}

void Dialog::done(int r)
{
    m_session->close();
    QDialog::done(r);
}

QList<int> Dialog::baudRates() const
{
    QList<int> rates;
    for (int i = 0; i < m_form->baudRateBox->count(); ++i)
        rates.append(m_form->baudRateBox->itemData(i, Qt::UserRole).toInt());
    return rates;
}

void Dialog::applyKept(const KeptSettings::Values &values)
{
    if (values.portName)
        m_form->portBox->setEditText(*values.portName);
    if (values.baudRate)
        m_form->baudRateBox->setCurrentIndex(m_form->baudRateBox->findData(*values.baudRate));
    if (values.callsign)
        m_form->Callsign->setText(*values.callsign);
    if (values.digipeaterPath)
        m_report->setTypedPath(*values.digipeaterPath);
}

KeptSettings::Values Dialog::kept() const
{
    KeptSettings::Values values;
    values.portName = m_openedPort;
    values.baudRate = m_openedRate;
    values.callsign = m_form->Callsign->text();
    // An empty path was never typed: there is nothing to keep.
    if (!m_report->typedPath().isEmpty())
        values.digipeaterPath = m_report->typedPath();
    return values;
}

void Dialog::onPortNameChanged(const QString &name)
{
    showBaudRateFor(name);
    onCloseButtonClicked();
}

void Dialog::onBaudRateChanged(int idx)
{
    // The user's own pick ends a search, whose rate would otherwise be put back over it.
    if (m_search)
        m_search->stop();
    m_session->setBaudRate(m_form->baudRateBox->itemData(idx, Qt::UserRole).toInt());
}

void Dialog::onOpenButtonClicked()
{
    // As typed or pasted: the spaces around it and the invisible characters in it are no part of it.
    const QString name = PortAddress::fromTyped(m_form->portBox->currentText());
    // An empty name would make Qt open the directory of devices, /dev, itself.
    if (name.isEmpty()) {
        warn(tr("No port name was given."), QString(),
             tr("Type the name of the port the TNC is attached to, or pick one from the list."));
        return;
    }
    m_session->open(name);
}

void Dialog::onCloseButtonClicked()
{
    m_session->close();
}

void Dialog::onSendButtonClicked()
{
    transmit({});
}

// Transmits the test frame through the digipeaters the text names; on a path it refuses, warns
// and sends nothing.
void Dialog::transmitVia(const QString &pathText)
{
    const DigiPath::Parsed path = DigiPath::parsed(pathText);
    if (path.failure) {
        warn(ReportWords::pathRefused(*path.failure, path.entry), QString(), ReportWords::pathRule());
        return;
    }
    transmit(path.path);
}

// Queues the test frame from the callsign typed now; a port that is not open takes nothing.
void Dialog::transmit(const QList<Ax25::Address> &path)
{
    // Not at a rate the search tries: there the TNC would read it as garbage.
    m_search->stop();
    const QString callsign = m_form->Callsign->text();
    if (m_session->state() == PortSession::State::Open)
        m_report->setSentCallsign(callsign);
    m_session->writeFrame(Kiss::testFrame(callsign, path));
}

// Each arrival starts the receiver's settle time again: a burst is reported once the line has
// been quiet that long.
void Dialog::onReadyRead()
{
    m_session->receiver().restartSettle();
}

// The receiver has a burst due for its report.
void Dialog::processReceivedData()
{
    Receiver &receiver = m_session->receiver();
    const QDateTime arrival = receiver.dueArrival();
    const QByteArray burst = receiver.takeBurst();
    if (burst.isEmpty())
        return;
    const Burst::Kind kind = m_report->report(
            burst, arrival, m_session->isSerial() ? m_form->baudRateBox->currentData(Qt::UserRole).toInt() : 0);
    // Another user's Dire Wolf was not refused at its likely AGW port: what comes instead of KISS says why.
    const bool noKiss = kind == Burst::Kind::Unframed || kind == Burst::Kind::Text;
    if (noKiss && !m_session->isSerial() && m_session->guessedAgwPort())
        m_report->note(guessedAgwPortWords());
}

// Returns that the open port is likely the AGW port of a TNC program run as another user.
QString Dialog::guessedAgwPortWords() const
{
    return NetworkWords::guessedAgwPort(m_session->guessedAgwPort()->program, shownPortName(m_session->portName()));
}

void Dialog::onOpenFailed(const OpenFailure::Cause &cause)
{
    // A name that ends in a punctuation mark of its own, such as a network name cut short after its
    // colon, takes no full stop after it.
    const QString name = m_session->portName();
    const bool endsSentence = !name.isEmpty() && QStringLiteral(".:;,!?").contains(name.back());
    const QString text = endsSentence ? tr("Could not open the port %1") : tr("Could not open the port %1.");
    warn(text.arg(shownPortName(name)), OpenFailureText::reason(cause), OpenFailureText::help(cause));
}

void Dialog::onPortBroke(PortSession::BreakCause cause, int framesNotSent)
{
    // Once the window has gone, a box would keep the program running with no window to return to.
    if (!isVisible())
        return;
    QString notSent;
    if (framesNotSent == 1)
        notSent = tr("%n queued frame was not sent.", nullptr, framesNotSent);
    else if (framesNotSent > 1)
        notSent = tr("%n queued frames were not sent.", nullptr, framesNotSent);
    QStringList help{notSent};
    if (cause == PortSession::BreakCause::TncGone && m_session->guessedAgwPort())
        help.append(guessedAgwPortWords());
    help.removeAll(QString());
    warn(tr("The port %1 stopped working and was closed.").arg(shownPortName(m_session->portName())),
         breakReason(cause), help.join(QLatin1Char(' ')));
}

void Dialog::onFramesNotSent(int count, PortSession::NotSentCause cause)
{
    if (!isVisible())
        return;
    // English has one form for a single frame and another for every other count.
    const bool one = count == 1;
    QString reason;
    if (cause == PortSession::NotSentCause::NeverConnected)
        reason = one
                ? tr("%n queued frame was not sent: the connection to the TNC program never came up.", nullptr, count)
                : tr("%n queued frames were not sent: the connection to the TNC program never came up.", nullptr,
                     count);
    else if (m_session->isSerial())
        reason = one ? tr("%n queued frame was not sent: the device took it more slowly than the line rate allows.",
                          nullptr, count)
                     : tr("%n queued frames were not sent: the device took them more slowly than the line rate "
                          "allows.",
                          nullptr, count);
    else
        reason = one ? tr("%n queued frame was not sent: the TNC program did not take it in time.", nullptr, count)
                     : tr("%n queued frames were not sent: the TNC program did not take them in time.", nullptr, count);
    warn(tr("The port %1 was closed before all test frames had gone out.").arg(shownPortName(m_session->portName())),
         reason);
}

// The tester's own command goes at the user's rate, and the TNC's answer is shown, however short.
void Dialog::onTncWriteRequested(const QByteArray &bytes)
{
    m_search->stop();
    m_session->receiver().reportNextAtAnyLength();
    m_session->writeFrame(bytes);
}

// A second pick stops the search that runs.
void Dialog::onRateSearchRequested()
{
    if (!m_search->stop())
        m_search->start(m_form->baudRateBox->currentData(Qt::UserRole).toInt());
}

// The search has put the rate on the line already; the box shows it and keeps it for later opens.
void Dialog::onRateFound(qint32 rate)
{
    const int index = m_form->baudRateBox->findData(rate, Qt::UserRole);
    if (index >= 0)
        m_form->baudRateBox->setCurrentIndex(index);
}

void Dialog::onTncNeverClosed()
{
    if (isVisible())
        warn(tr("The port %1 was closed without an answer from the TNC program.")
                     .arg(shownPortName(m_session->portName())),
             NetworkWords::neverClosedReason());
}

void Dialog::showPortState(PortSession::State state)
{
    // What the next run starts with: the port as it was opened, at the rate it was opened at.
    if (state == PortSession::State::Open) {
        m_openedPort = m_session->portName();
        m_openedRate = m_form->baudRateBox->currentData(Qt::UserRole).toInt();
    }
    // A TNC program on the network speaks KISS alone: it has no command mode to be taken from.
    m_report->setTncCommandsAllowed(state == PortSession::State::Open && m_session->isSerial());
    m_report->setTransmitAllowed(state == PortSession::State::Open);
    // Neither button while queued frames still go out.
    m_form->CloseButton->setEnabled(state == PortSession::State::Open);
    m_form->OpenButton->setEnabled(state == PortSession::State::Closed);
}

void Dialog::showBaudRateFor(const QString &portName)
{
    // The box keeps its rate while disabled: the next serial port opens at it.
    const bool serial = PortAddress::isSerial(portName);
    m_form->baudRateBox->setEnabled(serial);
    m_form->baudRateBox->setToolTip(serial ? QString() : NetworkWords::baudRateNote());
}

void Dialog::refreshPortList()
{
    QComboBox *box = m_form->portBox;
    QLineEdit *edit = box->lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const QString currentName = box->currentIndex() < 0 ? QString() : box->itemText(box->currentIndex());

    // Rows going and coming move the box's current entry, and the box then writes that entry's
    // name over whatever was typed; none of it may reach onPortNameChanged and close the port.
    const QSignalBlocker boxSignals(box);
    const QSignalBlocker editSignals(edit);
    PortBox::showEntries(*box, PortList::offered());
    const int current = currentName.isEmpty() ? -1 : box->findText(currentName);
    if (box->currentIndex() != current)
        box->setCurrentIndex(current);
    if (edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
}

void Dialog::warn(const QString &text, const QString &reason, const QString &help)
{
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    // The name in it is as typed, and a system's words are its own: none is markup.
    box->setTextFormat(Qt::PlainText);
    // The system's own words first, then what usually helps, as a paragraph of its own.
    QStringList details{reason, help};
    details.removeAll(QString());
    box->setInformativeText(details.join(QStringLiteral("\n\n")));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}
