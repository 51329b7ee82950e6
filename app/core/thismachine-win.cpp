// SPDX-License-Identifier: GPL-3.0-or-later

#include "thismachine.h"

namespace ThisMachine {

// Windows is not asked for its adapters' addresses: a name of this machine counts there only
// where it is a loopback address or the any-address.
QList<QByteArray> interfaceAddresses()
{
    return {};
}

} // namespace ThisMachine
