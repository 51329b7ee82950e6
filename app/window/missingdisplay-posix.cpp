// SPDX-License-Identifier: GPL-3.0-or-later

#include "missingdisplay.h"

#include <QString>

#include <cstdlib>
#include <cstring>

namespace {

// Returns the value of Qt's option of that name, given with one dash or two; empty where none is
// given.
const char *optionValue(int argc, char *argv[], const char *name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        const char *option = argv[i][0] == '-' && argv[i][1] == '-' ? argv[i] + 1 : argv[i];
        if (std::strcmp(option, name) == 0)
            return argv[i + 1];
    }
    return nullptr;
}

} // namespace

bool displayIsMissing(int argc, char *argv[])
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return false;
    }
    // Qt reads these options with one dash or two, each followed by its value.
    return !optionValue(argc, argv, "-platform") && !optionValue(argc, argv, "-display");
}

QString namedDisplay(int argc, char *argv[])
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if ((platform && *platform) || optionValue(argc, argv, "-platform"))
        return QString();
    const char *display = optionValue(argc, argv, "-display");
    if (!display)
        display = std::getenv("DISPLAY");
    return QString::fromLocal8Bit(display ? display : "");
}
