// SPDX-License-Identifier: GPL-3.0-or-later

#include "socketend.h"

#include <sys/socket.h>

// Shuts down only the sending half, so replies stay readable.
void endSending(qintptr socketDescriptor)
{
    ::shutdown(int(socketDescriptor), SHUT_WR);
}
