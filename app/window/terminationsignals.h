// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TERMINATIONSIGNALS_H
#define TERMINATIONSIGNALS_H

// From here on, an interrupt (Ctrl-C), a termination request or a hang-up of the terminal ends the
// program as closing its windows does: queued output still goes out and the port is released.
// Then the process ends by that signal after all, so that whoever started it sees why. Call it
// once the application object exists. On Windows the signals keep their default action.
void endOnTerminationSignals();

#endif // TERMINATIONSIGNALS_H
