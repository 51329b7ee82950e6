// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef WINEPEER_H
#define WINEPEER_H

#include <QByteArray>
#include <QString>

#include <optional>

// The far end of a COM port under Wine: tests/system/wine/ptypeer, a device on a pseudo-terminal that
// .ci/test-windows links as the port named by PELKOR_PEER_PORT and steers through the files
// of the directory named by PELKOR_PEER_DIR (a path of the Unix side).
class WinePeer
{
public:
    WinePeer();

    bool isValid() const { return !m_directory.isEmpty() && !m_portName.isEmpty(); }
    QString portName() const { return m_portName; }

    // The device reads the line at that many bytes a second from now on; 0 reads nothing.
    bool setReadRate(int bytesPerSecond);
    // Everything the device has read since the last take, and all that the line holds now.
    std::optional<QByteArray> take();
    bool send(const QByteArray &bytes);
    // The device goes away; the port's name then leads to a new one.
    bool hangUp();

private:
    std::optional<QByteArray> command(const QByteArray &text);

    QString m_directory;
    QString m_portName;
    int m_next = 1;
};

#endif // WINEPEER_H
