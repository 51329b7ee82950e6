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
    UnknownZone, // "[fe80::1%nosuch]:8001": no network interface has the zone's name
};

struct Address
{
    Kind kind = Kind::Serial;
    // For a network name: the host as the system looks it up. That is the host as typed, without
    // the brackets around an IPv6 address; an international name in its ASCII form
    // ("xn--mnchen-3ya.test"); and without a zone where the address needs none ("%lo" after ::1):
    // only a link-local address is connected to by its zone.
    QString host;
    quint16 port = 0;
    Fault fault = Fault::None;
};

// Returns what the name, as fromTyped() makes it, stands for; for a network name that cannot be
// connected to, the kind Faulty and why.
Address parse(const QString &typed);

// Returns whether the name, as fromTyped() makes it, is one of a serial device; the baud rate
// means nothing for any other.
bool isSerial(const QString &typed);

// Returns the name that a text typed or pasted into the port box gives: without the white space
// at its ends, and without the invisible format characters (Unicode's Cf) anywhere in it, such as
// the word joiners that a warning puts into a name it shows. Control characters stay, for the
// open to refuse.
QString fromTyped(const QString &text);

} // namespace PortAddress

#endif // PORTADDRESS_H
