// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef KISSMODE_H
#define KISSMODE_H

#include <QByteArray>
#include <QByteArrayList>

// What a TNC in its command mode takes to change to KISS mode, by the family its firmware comes
// from, and the KISS frame that takes it back.
namespace KissMode {

enum class Family {
    // TNC2 clones, MFJ and Kenwood's built-in TNCs, and many others.
    KissOn,
    Kantronics,
};

inline constexpr Family Families[] = {Family::KissOn, Family::Kantronics};

// The family's commands in the order its manual gives them, each without its CR.
QByteArrayList commands(Family family);

// Returns ^C and a CR, written before a command: ^C takes a TNC in converse mode to its command mode, so
// that the CR sends no packet, and the CR ends whatever the TNC's input line held before, so that
// the command that follows arrives alone.
QByteArray emptyingOfLine();

// A command as written to the TNC: ended by a CR, as typed at its prompt.
QByteArray written(const QByteArray &command);

// The KISS Return frame, FEND FF FEND: a TNC that can leave KISS mode goes back to its command
// mode.
QByteArray returnFrame();

} // namespace KissMode

#endif // KISSMODE_H
