// SPDX-License-Identifier: GPL-3.0-or-later

#include "portaddress.h"

#include "systemsocket.h"

#include <QRegularExpression>
#include <QUrl>

#include <variant>

namespace PortAddress {

namespace {

// Sorts a typed name into a serial device, a host with a TCP port, or a faulty network name. The
// serial test comes first; any other name is split after its closing bracket or at its last colon,
// the host is checked, and the port text is converted last. The first fault met is the one
// returned, so a bad host hides a bad port. Only the text is judged: no host is looked up.
Address faulty(Fault fault)
{
    Address address;
    address.kind = Kind::Faulty;
    address.fault = fault;
    return address;
}

// Returns the network address of the host at the port written after its colon; on an empty port
// NoPort, on one that is not a number from 1 to 65535 PortNotANumber or PortOutOfRange.
Address withPort(const QString &host, const QString &port)
{
    if (port.isEmpty())
        return faulty(Fault::NoPort);
    for (const QChar digit : port) {
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
            return faulty(Fault::PortNotANumber);
    }
    // Leading zeros count for nothing, however many there are; more digits than any port has
    // would overflow the conversion.
    qsizetype first = 0;
    while (first + 1 < port.size() && port.at(first) == QLatin1Char('0'))
        ++first;
    const uint number = port.size() - first > 5 ? 0 : port.toUInt();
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

// Returns whether the address is link-local (fe80::/10, or a multicast one of the link's scope,
// ff02:: and the like), the only kind whose zone the system must be told.
bool isLinkLocal(const QString &address)
{
    bool isNumber = false;
    const uint group = address.section(QLatin1Char(':'), 0, 0).toUInt(&isNumber, 16);
    return isNumber && ((group & 0xffc0) == 0xfe80 || (group & 0xff0f) == 0xff02);
}

// Returns the host of an IPv6 address in brackets as the system connects to it; on an address
// the system does not take, BadHost, and on a link-local address whose zone names no interface,
// UnknownZone.
std::variant<QString, Fault> bracketedHost(const QString &host)
{
    if (isIpv6Address(host))
        return host;
    const qsizetype percent = host.indexOf(QLatin1Char('%'));
    const QString address = host.left(percent);
    if (percent < 1 || percent + 1 == host.size() || !isIpv6Address(address))
        return Fault::BadHost;
    // For a link-local address the system takes a zone by an interface's name or number: refused,
    // it names no interface of this machine. For any other address a zone chooses nothing, and the
    // system connects without it.
    if (isLinkLocal(address))
        return Fault::UnknownZone;
    return address;
}

// Returns the host as it is looked up: an international name in its ASCII form, any other as
// typed; empty where an international name has no ASCII form.
QString asciiHost(const QString &host)
{
    for (const QChar c : host) {
        if (c.unicode() > 0x7f)
            return QString::fromLatin1(QUrl::toAce(host));
    }
    return host;
}

bool isHostName(const QString &host)
{
    QUrl url;
    // Strict mode rejects a host such as "radio pi" instead of mending it.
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

Address parse(const QString &typed)
{
    const QString name = fromTyped(typed);
    if (isSerial(name))
        return Address();

    if (name.startsWith(QLatin1Char('['))) {
        const qsizetype close = name.indexOf(QLatin1Char(']'));
        if (close < 0)
            return faulty(Fault::BadHost);
        const std::variant<QString, Fault> host = bracketedHost(name.mid(1, close - 1));
        if (const Fault *fault = std::get_if<Fault>(&host))
            return faulty(*fault);
        if (close + 1 == name.size())
            return faulty(Fault::NoPort);
        if (name.at(close + 1) != QLatin1Char(':'))
            return faulty(Fault::BadHost);
        return withPort(std::get<QString>(host), name.mid(close + 2));
    }

    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    const QString host = name.left(colon);
    if (host.isEmpty())
        return faulty(Fault::NoHost);
    // An IPv6 address, with a port after it or not, is one in the brackets alone.
    if (isIpv6Address(name) || isIpv6Address(host))
        return faulty(Fault::UnbracketedIpv6);
    const QString ascii = asciiHost(host);
    if (ascii.isEmpty() || !isHostName(ascii))
        return faulty(Fault::BadHost);
    return withPort(ascii, name.mid(colon + 1));
}

bool isSerial(const QString &typed)
{
    const QString name = fromTyped(typed);
    return name.startsWith(QLatin1Char('/')) || isComPortName(name) || name.startsWith(QLatin1String("\\\\.\\"))
            || !name.contains(QLatin1Char(':'));
}

QString fromTyped(const QString &text)
{
    QString name;
    name.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        // A character beyond the Basic Multilingual Plane, such as a tag, is a pair of halves.
        const bool pair = text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
        const char32_t character = pair ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1)) : text.at(at).unicode();
        if (QChar::category(character) != QChar::Other_Format) {
            name.append(text.at(at));
            if (pair)
                name.append(text.at(at + 1));
        }
        if (pair)
            ++at;
    }
    return name.trimmed();
}

} // namespace PortAddress
