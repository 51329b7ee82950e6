// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef WINDOWFIGURES_H
#define WINDOWFIGURES_H

#include <QString>

// Roles of the benchmark's own process that show the tester's window in it (a QApplication runs).
// Each prints its figures on standard output, one a line, and returns the process's exit code.

// The window with its port open on the device; says "open", then runs until it is ended.
int showWindowOpenOn(const QString &device);

// Milliseconds from a frame's last byte written at the device to its line in the window.
int measureReportDelays(int runs);
// Milliseconds from a click on "Transmit KISS Frame" to the frame's last byte at the device.
int measureTransmitDelays(int runs);

#endif // WINDOWFIGURES_H
