// SPDX-License-Identifier: GPL-3.0-or-later

#include "winepeer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

WinePeer::WinePeer()
    : m_portName(qEnvironmentVariable("PELKOR_PEER_PORT"))
{
    // Wine shows the Unix file system as drive Z:.
    const QString directory = qEnvironmentVariable("PELKOR_PEER_DIR");
    if (!directory.isEmpty())
        m_directory = QStringLiteral("Z:") + directory;
}

bool WinePeer::setReadRate(int bytesPerSecond)
{
    return command("rate " + QByteArray::number(bytesPerSecond)).has_value();
}

std::optional<QByteArray> WinePeer::take()
{
    return command("take");
}

bool WinePeer::send(const QByteArray &bytes)
{
    return command("send " + bytes.toHex()).has_value();
}

bool WinePeer::hangUp()
{
    return command("hangup").has_value();
}

std::optional<QByteArray> WinePeer::command(const QByteArray &text)
{
    const QString number = QString::number(m_next++);
    const QString path = m_directory + QStringLiteral("/command-") + number;
    // Renamed into place, so that the peer never reads half a command.
    QFile file(path + QStringLiteral(".new"));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return std::nullopt;
    file.close();
    if (!file.rename(path))
        return std::nullopt;

    // The peer looks for commands every ten milliseconds; the event loop runs meanwhile.
    QFile reply(m_directory + QStringLiteral("/reply-") + number);
    const QDeadlineTimer deadline(10000);
    while (!reply.exists()) {
        if (deadline.hasExpired())
            return std::nullopt;
        QTest::qWait(10);
    }
    if (!reply.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = reply.readAll();
    reply.remove();
    QFile::remove(path);
    return bytes;
}
