// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef WINE_H
#define WINE_H

// Returns whether the program runs under Wine, whose ntdll has a function of its own that
// Windows' lacks; false on real Windows and on every other system.
bool runsUnderWine();

#endif // WINE_H
