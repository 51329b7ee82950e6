// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FAKETNC_H
#define FAKETNC_H

#include "pseudoterminal.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

// A TNC at the master side of a pseudo-terminal that answers only at its own line rate: it reads
// back the rate the tester set on the device, as the master shows it, and at any other rate
// answers with bytes that hold no text, as a real line garbles them. It runs in the test's event
// loop.
class FakeTnc : public QObject
{
    Q_OBJECT

public:
    enum class Kind {
        // In its command mode: each CR gets a new line and the prompt.
        CommandMode,
        // A Kantronics in autobaud: asks for a * until one comes, takes the rate it came at and signs on.
        Autobaud,
        // An MFJ-1278B in autobaud: repeats its sign-on, garbled, until a CR comes, takes the rate it
        // came at and signs on.
        RepeatingBanner,
        // Answers nothing, as a hardware TNC in KISS mode outside a frame.
        Silent,
    };

    static const QByteArray Prompt;
    static const QByteArray AutobaudRequest;
    static const QByteArray SignOn;

    FakeTnc(PseudoTerminal &device, Kind kind, qint32 ownRate = 0);

    // Returns everything the tester wrote, at whatever rate.
    QByteArray heard() const { return m_heard; }
    // Returns the rate the tester has set on the device; 0 for one this TNC does not know, or once
    // the master is closed.
    qint32 lineRate() const;

private:
    void poll();

    PseudoTerminal &m_device;
    Kind m_kind;
    qint32 m_ownRate;
    QByteArray m_heard;
    QTimer m_poll;
    // The autobaud request or banner, until the rate is set.
    QTimer m_request;
};

#endif // FAKETNC_H
