// SPDX-License-Identifier: GPL-3.0-or-later

#include "keptsettings.h"

#include "openfailure.h"
#include "portaddress.h"
#include "printable.h"

#include <QSettings>
#include <QVariant>

namespace KeptSettings {

namespace {

constexpr char PortKey[] = "port";
constexpr char BaudRateKey[] = "baudRate";
constexpr char CallsignKey[] = "callsign";
constexpr char DigipeaterPathKey[] = "digipeaterPath";

// Longer than any callsign or path a user types: a damaged file cannot fill a field with pages.
constexpr int MaxTextLength = 256;

// Returns the text a value holds, where it is one of printable characters that fits a field;
// nothing for a list, a number, a control character or a text too long.
std::optional<QString> textOf(const QVariant &value)
{
    if (value.userType() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() > MaxTextLength || Printable::shown(text) != text)
        return std::nullopt;
    return text;
}

} // namespace

std::unique_ptr<QSettings> userSettings()
{
    // As the desktop entry names the program; the entry point sets no application name.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Pelkor"),
                                       QStringLiteral("Pelkor Tester"));
}

Values read(const QSettings &settings, const QList<int> &baudRates)
{
    Values values;
    const std::optional<QString> port = textOf(settings.value(QLatin1String(PortKey)));
    // As the port box would refuse it at the open: an empty name, one no device can have, or a
    // network name that can be connected to nowhere.
    if (port && !port->isEmpty() && !OpenFailure::unfitName(*port)
        && PortAddress::parse(*port).kind != PortAddress::Kind::Faulty)
        values.portName = port;
    bool isNumber = false;
    // The registry holds a number, a file its digits: a text of anything else is no rate.
    const int rate = settings.value(QLatin1String(BaudRateKey)).toInt(&isNumber);
    if (isNumber && baudRates.contains(rate))
        values.baudRate = rate;
    values.callsign = textOf(settings.value(QLatin1String(CallsignKey)));
    values.digipeaterPath = textOf(settings.value(QLatin1String(DigipeaterPathKey)));
    return values;
}

void write(QSettings &settings, const Values &values)
{
    if (values.portName)
        settings.setValue(QLatin1String(PortKey), *values.portName);
    if (values.baudRate)
        settings.setValue(QLatin1String(BaudRateKey), *values.baudRate);
    if (values.callsign)
        settings.setValue(QLatin1String(CallsignKey), *values.callsign);
    if (values.digipeaterPath)
        settings.setValue(QLatin1String(DigipeaterPathKey), *values.digipeaterPath);
    settings.sync();
}

} // namespace KeptSettings
