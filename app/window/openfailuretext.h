// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef OPENFAILURETEXT_H
#define OPENFAILURETEXT_H

#include "openfailure.h"

#include <QString>

// What the window tells of a port that would not open, in its own words.
namespace OpenFailureText {

// Why: the serial port library's or the network's own words, or where neither saw the name, what
// no device name can be, or what is wrong with a network name.
QString reason(const OpenFailure::Cause &cause);

// One or two sentences of what usually helps, naming the machine's serial ports where the name
// names none of them, and the name as typed for a TNC on the network; empty where there is no
// usual cause to name. A failed connect adds the frames queued meanwhile that were not sent. A
// typed name is shown as shownPortName() shows it, here and in reason().
QString help(const OpenFailure::Cause &cause);

} // namespace OpenFailureText

#endif // OPENFAILURETEXT_H
