// SPDX-License-Identifier: GPL-3.0-or-later

#include "terminationsignals.h"

// Windows sends a window program none of these signals: they keep their default action.
void endOnTerminationSignals() { }
