// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef WINDOWFIGURES_H
#define WINDOWFIGURES_H

#include <QString>

// Roles of the benchmark's own process that show the tester's window in it (a QApplication runs).
// Each prints its figures on standard output, one a line, and returns the process's exit code.

// The window with its port open on the device; says "open", then runs until it is ended.
int showWindowOpenOn(const QString &device);

// Where the window's port is open: on a pseudo-terminal, or on a TNC server over TCP on loopback.
enum class FarEnd { Device, TcpServer };

// Milliseconds from a frame's last byte written at the far end to its line in the window.
int measureReportDelays(int runs, FarEnd farEnd);
// Milliseconds from a click on "Transmit KISS Frame" to the frame's last byte at the far end.
int measureTransmitDelays(int runs, FarEnd farEnd);

// The growth of the window's resident memory, in MiB, after each ReportBox::KeptLines report lines,
// up to the count given.
int measureReportLineMemory(int lines);

#endif // WINDOWFIGURES_H
