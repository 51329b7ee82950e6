// SPDX-License-Identifier: GPL-3.0-or-later

#include "openfailure.h"

// Windows keeps no file modes or lock files for its ports, and takes long names: what tells the
// failures apart on Linux has nothing to ask here.
namespace OpenFailure {

Cause causeOfPermissionError(const QString &portName)
{
    // Windows calls a port that another program has open "Access is denied".
    Q_UNUSED(portName);
    Cause cause;
    cause.kind = Kind::OpenElsewhere;
    return cause;
}

bool tooLongForTheSystem(const QString &portName)
{
    Q_UNUSED(portName);
    return false;
}

bool deniedByFileMode(const QString &portName)
{
    Q_UNUSED(portName);
    return false;
}

DeviceAccess deviceAccess(const QString &path)
{
    Q_UNUSED(path);
    return {};
}

bool isStaleLock(const QString &lockFile)
{
    Q_UNUSED(lockFile);
    return false;
}

} // namespace OpenFailure
