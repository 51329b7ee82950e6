// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef NETWORKWORDS_H
#define NETWORKWORDS_H

#include <QString>

// What the window tells of TNCs on the network, in its own words.
namespace NetworkWords {

// Which names are serial ports and which are TNCs on the network.
QString portNameRule();

// Why the baud box does nothing while a network name is in the port box.
QString baudRateNote();

// Why a close to a TNC program ended without the TNC program's own end, and what that may mean.
QString neverClosedReason();

// That the program runs as another user, whose configuration cannot be read, so that its AGW port,
// which takes no KISS, is only likely the port named.
QString guessedAgwPort(const QString &program, const QString &portName);

} // namespace NetworkWords

#endif // NETWORKWORDS_H
