// SPDX-License-Identifier: GPL-3.0-or-later

#include "networkwords.h"

#include <QCoreApplication>

namespace NetworkWords {

namespace {

// Builds fixed, translated sentences about TNCs on the network; each one goes through this helper,
// which looks the words up in the "Dialog" context, so a translation filed under another context
// is not found.
QString tr(const char *text)
{
    return QCoreApplication::translate("Dialog", text);
}

} // namespace

QString portNameRule()
{
    return tr("A name that begins with / or \\\\.\\, or COM and a number (COM3), is a serial port. Any other name "
              "with a colon in it is a TNC on the network, as HOST:PORT: localhost:8001, or [::1]:8001 for an IPv6 "
              "address.");
}

QString baudRateNote()
{
    return tr("A TNC on the network has no baud rate. The rate chosen here is kept for the next serial port.");
}

QString neverClosedReason()
{
    return tr("The TNC program did not close its side of the connection, so it may not have read the test frames: "
              "a TNC program that takes no more clients accepts the connection and reads nothing (Dire Wolf takes "
              "3 KISS clients at most).");
}

QString guessedAgwPort(const QString &program, const QString &portName)
{
    // Both names go into one arg() call, so a %1 or %2 inside the program's name is not taken for
    // a place to fill.
    return tr("%1 runs as another user, whose configuration cannot be read here: its AGW port, which takes no KISS, "
              "is likely %2.")
            .arg(program, portName);
}

} // namespace NetworkWords
