// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTLINK_H
#define PORTLINK_H

#include "openfailure.h"

#include <QByteArray>
#include <QObject>

// What the session asks of the link to its port, a serial device (SerialLink) or a TNC program on
// the network (TcpLink), and what the link tells it by its signals, from its open to its close.
// A link never waits for the session, and the session never calls a link from inside what that
// link tells; it tells what the system said, and the session finds out what that means for the
// user.
class PortLink : public QObject
{
    Q_OBJECT

public:
    // Why a close left queued frames behind.
    enum class NotSentCause {
        // The device or TNC program did not take them within the close's time limit.
        TimeLimit,
        // The close gave up a connect that had not come up yet.
        NeverConnected,
        // Every frame was handed over, but the TNC program never closed its side within the time
        // limit: it may not have read them. Told with no frame counted.
        TncNeverClosed,
    };
    Q_ENUM(NotSentCause)

    using QObject::QObject;

    // Queues one frame, sent after those queued before it; a closing or closed link takes none.
    virtual void writeFrame(const QByteArray &frame) = 0;
    // Lets the frames queued so far go out, within the link's time limit, then closes; closed()
    // tells when, at once where nothing waits.
    virtual void close() = 0;
    virtual bool isClosed() const = 0;

signals:
    // The open failed, at once or while connecting, and the link is closed: the failure's kind as
    // far as the system tells it (a serial device's permission error is AccessDenied, whatever
    // keeps the user out), the system's own words if any, and so many frames given meanwhile that
    // were not sent.
    void openFailed(OpenFailure::Kind kind, const QString &systemText, int framesNotSent);
    // Bytes as they came, however few.
    void received(const QByteArray &bytes);
    // The device or TNC went away while the link was open or closing, after every byte it sent
    // before was handed over; so many queued frames did not go out. The link is closed.
    void wentAway(int framesNotSent);
    // The close that close() began is over; so many queued frames did not go out whole, and why.
    void closed(int framesNotSent, PortLink::NotSentCause cause);
};

#endif // PORTLINK_H
