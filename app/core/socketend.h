// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SOCKETEND_H
#define SOCKETEND_H

#include <QtGlobal>

// Tells the peer of a connected TCP socket that no more bytes come, once those already handed to
// the system have gone out, and leaves the socket open for what the peer still sends: the end of
// a conversation rather than of the socket, which Qt's sockets have no call for. Each platform's
// body is a file of its own.
void endSending(qintptr socketDescriptor);

#endif // SOCKETEND_H
