// SPDX-License-Identifier: GPL-3.0-or-later

#include "receivebuffer.h"

#include <utility>

// Gathers one burst up to Capacity and hands it over whole.
void ReceiveBuffer::append(const QByteArray &bytes)
{
    if (m_bytes.isEmpty() && !bytes.isEmpty())
        m_firstArrival = QDateTime::currentDateTime();
    // With 65530 bytes waiting, an arrival of 10 adds only 6.
    m_bytes.append(bytes.constData(), qMin<qsizetype>(bytes.size(), Capacity - m_bytes.size()));
}

QByteArray ReceiveBuffer::take()
{
    return std::exchange(m_bytes, QByteArray());
}

void ReceiveBuffer::clear()
{
    m_bytes.clear();
}
