// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef KEPTSETTINGS_H
#define KEPTSETTINGS_H

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

// What the window keeps from one run for the next, per user, in the platform's usual place for
// settings (QSettings' native format): the last port opened and its rate, the callsign and the
// last digipeater path typed. Each value is read on its own: one that is missing, unreadable or
// no longer fits is left out, and the window keeps its default for it.
namespace KeptSettings {

struct Values
{
    std::optional<QString> portName;
    std::optional<int> baudRate;
    std::optional<QString> callsign;
    std::optional<QString> digipeaterPath;
};

// Returns the user's own settings of the tester: on Linux ~/.config/Pelkor/Pelkor Tester.conf
// (below XDG_CONFIG_HOME where that is set), on Windows the registry's key
// HKEY_CURRENT_USER\Software\Pelkor\Pelkor Tester. A place that cannot be read gives settings
// that hold nothing.
std::unique_ptr<QSettings> userSettings();

// Returns the values the settings hold that still fit: a port name the port box could open, a
// rate among the rates given, a callsign and a path of printable characters of a field's length.
// On error (a file that cannot be read or holds garbage) each value it spoils is left out.
Values read(const QSettings &settings, const QList<int> &baudRates);

// Writes each value that is there, leaving the others as they were, and syncs the settings; on
// error (a place that cannot be written) nothing is stored, and nothing said.
void write(QSettings &settings, const Values &values);

} // namespace KeptSettings

#endif // KEPTSETTINGS_H
