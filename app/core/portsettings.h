// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTSETTINGS_H
#define PORTSETTINGS_H

#include <QSerialPort>

// The line settings of the tester's port; only the baud rate changes at run time.
struct PortSettings
{
    qint32 baudRate;
    QSerialPort::DataBits dataBits;
    QSerialPort::Parity parity;
    QSerialPort::StopBits stopBits;
    QSerialPort::FlowControl flowControl;
};

inline constexpr PortSettings testerPortSettings{
        1200, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop, QSerialPort::NoFlowControl,
};

#endif // PORTSETTINGS_H
