// SPDX-License-Identifier: GPL-3.0-or-later

#include "wine.h"

bool runsUnderWine()
{
    return false;
}
