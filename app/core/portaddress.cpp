// SPDX-License-Identifier: GPL-3.0-or-later

#include "portaddress.h"

#include "systemsocket.h"

#include <QRegularExpression>
#include <QUrl>

namespace PortAddress {

namespace {

Address faulty(Fault fault)
{
    Address address;
    address.kind = Kind::Faulty;
    address.fault = fault;
    return address;
}

// The port after the host's colon; an empty text is none at all.
Address withPort(const QString &host, const QString &port)
{
    if (port.isEmpty())
        return faulty(Fault::NoPort);
    for (const QChar digit : port) {
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
            return faulty(Fault::PortNotANumber);
    }
    // More digits than any port has would overflow the conversion.
    const uint number = port.size() > 5 ? 0 : port.toUInt();
    if (number < 1 || number > 65535)
        return faulty(Fault::PortOutOfRange);
    Address address;
    address.kind = Kind::Network;
    address.host = host;
    address.port = quint16(number);
    return address;
}

bool isIpv6Address(const QString &text)
{
    return SystemSocket::isIpv6Address(text);
}

bool isHostName(const QString &host)
{
    QUrl url;
    url.setHost(host, QUrl::StrictMode);
    return url.isValid();
}

// COM and a number, as Windows names its serial ports in any case, with the colon of a DOS device
// name or without; a host such as COMMS or COMPUTER.lan is no port.
bool isComPortName(const QString &name)
{
    static const QRegularExpression comPort(QStringLiteral("^COM[0-9]+:?$"), QRegularExpression::CaseInsensitiveOption);
    return comPort.match(name).hasMatch();
}

} // namespace

Address parse(const QString &name)
{
    if (isSerial(name))
        return Address();

    if (name.startsWith(QLatin1Char('['))) {
        const qsizetype close = name.indexOf(QLatin1Char(']'));
        const QString host = name.mid(1, close - 1);
        if (close < 0 || !isIpv6Address(host))
            return faulty(Fault::BadHost);
        if (close + 1 == name.size())
            return faulty(Fault::NoPort);
        if (name.at(close + 1) != QLatin1Char(':'))
            return faulty(Fault::BadHost);
        return withPort(host, name.mid(close + 2));
    }

    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    const QString host = name.left(colon);
    if (host.isEmpty())
        return faulty(Fault::NoHost);
    // An IPv6 address, with a port after it or not, is one in the brackets alone.
    if (isIpv6Address(name) || isIpv6Address(host))
        return faulty(Fault::UnbracketedIpv6);
    if (!isHostName(host))
        return faulty(Fault::BadHost);
    return withPort(host, name.mid(colon + 1));
}

bool isSerial(const QString &name)
{
    return name.startsWith(QLatin1Char('/')) || isComPortName(name) || name.startsWith(QLatin1String("\\\\.\\"))
            || !name.contains(QLatin1Char(':'));
}

} // namespace PortAddress
