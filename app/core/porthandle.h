// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTHANDLE_H
#define PORTHANDLE_H

#include <QSerialPort>

#include <utility>

// What QSerialPort::handle() gives, whose own name the library keeps private: a file descriptor
// on Unix, a HANDLE on Windows.
using PortHandle = decltype(std::declval<QSerialPort &>().handle());

#endif // PORTHANDLE_H
