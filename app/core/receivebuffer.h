// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef RECEIVEBUFFER_H
#define RECEIVEBUFFER_H

#include <QByteArray>
#include <QDateTime>

// The bytes of one burst from the TNC, kept until the line goes quiet. Only the first frame of a
// burst is ever reported, so whatever comes past the cap is dropped: a device that never stops
// sending cannot make the buffer grow.
class ReceiveBuffer
{
public:
    static constexpr qsizetype Capacity = qsizetype{64} * 1024;
    // A burst is looked at only once this many bytes wait; fewer stay for the next arrival to join.
    static constexpr qsizetype ReportThreshold = 16;

    void append(const QByteArray &bytes);
    qsizetype size() const { return m_bytes.size(); }
    // When the first of the bytes now waiting came, as the local time.
    QDateTime firstArrival() const { return m_firstArrival; }
    bool isReportDue() const { return m_bytes.size() >= ReportThreshold; }
    // Everything waiting, leaving the buffer empty.
    QByteArray take();
    void clear();

private:
    QByteArray m_bytes;
    QDateTime m_firstArrival;
};

#endif // RECEIVEBUFFER_H
