// SPDX-License-Identifier: GPL-3.0-or-later

#include "socketend.h"

#include <winsock2.h>

// Half-closes through Winsock, which takes a SOCKET, hence the cast.
void endSending(qintptr socketDescriptor)
{
    ::shutdown(SOCKET(socketDescriptor), SD_SEND);
}
