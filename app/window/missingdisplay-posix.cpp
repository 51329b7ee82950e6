// SPDX-License-Identifier: GPL-3.0-or-later

#include "missingdisplay.h"

#include <cstdlib>
#include <cstring>

bool displayIsMissing(int argc, char *argv[])
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return false;
    }
    // Qt reads these options with one dash or two, each followed by its value.
    for (int i = 1; i + 1 < argc; ++i) {
        const char *option = argv[i][0] == '-' && argv[i][1] == '-' ? argv[i] + 1 : argv[i];
        if (std::strcmp(option, "-platform") == 0 || std::strcmp(option, "-display") == 0)
            return false;
    }
    return true;
}
