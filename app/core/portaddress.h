// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTADDRESS_H
#define PORTADDRESS_H

#include <QString>

// What a name in the port box stands for. A name that begins with "/" or "\\.\" is always a
// serial device, colons in it or not, as Linux's by-path names have them, and so is a Windows COM
// port name ("COM3", "com3", "COM3:"); any other name with a colon in it is a TNC that listens on
// a TCP port, as HOST:PORT or [IPv6 address]:PORT, on every platform; any other name is a serial
// device, as the serial port library reads a bare name.
namespace PortAddress {

enum class Kind {
    Serial,
    Network,
    // A network name that cannot be connected to, for the fault given.
    Faulty,
};

enum class Fault {
    None,
    NoHost, // ":8001"
    NoPort, // "localhost:" or "[::1]"
    PortNotANumber, // "localhost:kiss"
    PortOutOfRange, // "localhost:0", "localhost:70000"
    UnbracketedIpv6, // "::1:8001": which colon ends the address cannot be told
    BadHost, // "radio pi:8001", "[not-v6]:8001"
};

struct Address
{
    Kind kind = Kind::Serial;
    // For a network name: the host as typed, without the brackets around an IPv6 address.
    QString host;
    quint16 port = 0;
    Fault fault = Fault::None;
};

Address parse(const QString &name);

// Whether the name is one of a serial device; the baud rate means nothing for any other.
bool isSerial(const QString &name);

} // namespace PortAddress

#endif // PORTADDRESS_H
