// SPDX-License-Identifier: GPL-3.0-or-later

#include "portaddress.h"

#include <QTest>

// Which names in the port box are serial devices and which are TNCs on the network, and why a
// network name cannot be connected to.
class PortAddressTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each test with its table by the _data suffix: parse_data() runs first, then
    // parse() once for every row. Renaming one slot without the other leaves the test without its
    // rows.
    void parse_data();
    void parse();
    void fromTyped_data();
    void fromTyped();
};

// Table columns hold their values as Qt metatypes, so both enums are declared at global scope,
// ahead of the functions that use them as column types.
Q_DECLARE_METATYPE(PortAddress::Kind)
Q_DECLARE_METATYPE(PortAddress::Fault)

void PortAddressTest::parse_data()
{
    using PortAddress::Fault;
    using PortAddress::Kind;
    // Every row streams its values in this column order and with matching types. A plain string
    // literal is stored as a QString, which is why host names can be written without a wrapper.
    QTest::addColumn<QString>("name");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // Kind and fault go together: serial and network rows carry Fault::None, faulty rows a real
    // fault. Host and port are filled for network rows only; the others expect an empty host and
    // port 0.
    QTest::addColumn<Fault>("fault");

    // Always serial, colons in them or not.
    QTest::newRow("device path") << "/dev/ttyUSB0" << Kind::Serial << QString() << 0 << Fault::None;
    // Four colons, and still no address: the leading /dev/ has to win over the rules for colons,
    // which would otherwise find a host, a port or an IPv6 address in here.
    QTest::newRow("by-path name") << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0" << Kind::Serial
                                  << QString() << 0 << Fault::None;
    QTest::newRow("Windows name") << "COM3" << Kind::Serial << QString() << 0 << Fault::None;
    // COM, a number and a closing colon make a device name. The same colon after COMMS, further
    // down, is a network address that lacks its port.
    QTest::newRow("Windows name with a colon") << "COM1:" << Kind::Serial << QString() << 0 << Fault::None;
    QTest::newRow("Windows name in lower case, with a colon")
            << "com12:" << Kind::Serial << QString() << 0 << Fault::None;
    // With the escapes resolved the name reads \\.\COM12.
    QTest::newRow("Windows device path") << "\\\\.\\COM12" << Kind::Serial << QString() << 0 << Fault::None;
    QTest::newRow("bare device name") << "ttyACM0" << Kind::Serial << QString() << 0 << Fault::None;
    QTest::newRow("a host without a port is a device name")
            << "localhost" << Kind::Serial << QString() << 0 << Fault::None;
    // An empty name is a serial one without a fault, whereas ":8001" is faulty for its missing
    // host.
    QTest::newRow("empty") << QString() << Kind::Serial << QString() << 0 << Fault::None;

    QTest::newRow("localhost") << "localhost:8001" << Kind::Network << "localhost" << 8001 << Fault::None;
    QTest::newRow("IPv4 address") << "127.0.0.1:8100" << Kind::Network << "127.0.0.1" << 8100 << Fault::None;
    // The brackets only set the address apart from the port, so the host comes back without them.
    QTest::newRow("IPv6 address") << "[::1]:7342" << Kind::Network << "::1" << 7342 << Fault::None;
    // The zone stays part of the host for this link-local address; the loopback row further down
    // expects it dropped.
    QTest::newRow("IPv6 address with a zone")
            << "[fe80::1%eth0]:8001" << Kind::Network << "fe80::1%eth0" << 8001 << Fault::None;
    QTest::newRow("host of the local network")
            << "radio-pi.local:8001" << Kind::Network << "radio-pi.local" << 8001 << Fault::None;
    // This row and the next are the inclusive ends of the range. Ports 0 and 65536 among the
    // faulty rows hold it from the outside.
    QTest::newRow("lowest port") << "tnc:1" << Kind::Network << "tnc" << 1 << Fault::None;
    QTest::newRow("highest port") << "tnc:65535" << Kind::Network << "tnc" << 65535 << Fault::None;
    // Case does not matter for Windows names, so "com" at the start must not be enough: a number
    // has to follow it directly.
    QTest::newRow("a host that begins like a Windows name")
            << "computer:8001" << Kind::Network << "computer" << 8001 << Fault::None;
    QTest::newRow("a host that begins with COM") << "COMMS:8001" << Kind::Network << "COMMS" << 8001 << Fault::None;
    QTest::newRow("a host of the local network that begins with COM")
            << "COMPUTER.lan:8001" << Kind::Network << "COMPUTER.lan" << 8001 << Fault::None;
    QTest::newRow("COM with no number") << "COM:8001" << Kind::Network << "COM" << 8001 << Fault::None;
    // As users type and paste them.
    QTest::newRow("international name, looked up in its ASCII form")
            << QString::fromUtf8("m\xc3\xbcnchen.test:8001") << Kind::Network << "xn--mnchen-3ya.test" << 8001
            << Fault::None;
    QTest::newRow("space after it") << "localhost:8001 " << Kind::Network << "localhost" << 8001 << Fault::None;
    // The literal is split before 8001 because a hex escape takes in every hex digit that follows.
    // Unsplit, \xa0 and the digits would be read as one escape.
    QTest::newRow("copied out of a warning, with its word joiners")
            << QString::fromUtf8("localhost:\xe2\x81\xa0"
                                 "8001\xe2\x81\xa0")
            << Kind::Network << "localhost" << 8001 << Fault::None;
    QTest::newRow("Windows name with a colon and a space after it")
            << " COM1: " << Kind::Serial << QString() << 0 << Fault::None;
    QTest::newRow("device path copied out of a warning")
            << QString::fromUtf8("/dev/tty\xe2\x81\xa0USB0") << Kind::Serial << QString() << 0 << Fault::None;
    // The system takes a zone by the interface's name for a link-local address only, and needs
    // none for any other.
    QTest::newRow("loopback address with a zone") << "[::1%lo]:8001" << Kind::Network << "::1" << 8001 << Fault::None;
    // Leading zeros do not change the number and do not make it octal: 08001 is port 8001.
    QTest::newRow("leading zero") << "localhost:08001" << Kind::Network << "localhost" << 8001 << Fault::None;
    QTest::newRow("leading zeros") << "localhost:008001" << Kind::Network << "localhost" << 8001 << Fault::None;
    // Longer than any valid port, yet valid: the range must be judged by the value, not by the
    // count of digits.
    QTest::newRow("many leading zeros") << "localhost:00000000000000000008001" << Kind::Network << "localhost" << 8001
                                        << Fault::None;

    QTest::newRow("no host") << ":8001" << Kind::Faulty << QString() << 0 << Fault::NoHost;
    // The colon makes the difference: "localhost" alone passes as a device name, "localhost:" is
    // an address without a port.
    QTest::newRow("no port") << "localhost:" << Kind::Faulty << QString() << 0 << Fault::NoPort;
    QTest::newRow("a host that begins with COM, no port")
            << "COMMS:" << Kind::Faulty << QString() << 0 << Fault::NoPort;
    QTest::newRow("a host that begins with COM, port by name")
            << "COMPUTER:kiss" << Kind::Faulty << QString() << 0 << Fault::PortNotANumber;
    // Brackets mark an address even with no colon after them, so this is a missing port and not a
    // device name.
    QTest::newRow("IPv6 address, no port") << "[::1]" << Kind::Faulty << QString() << 0 << Fault::NoPort;
    QTest::newRow("IPv6 address, empty port") << "[::1]:" << Kind::Faulty << QString() << 0 << Fault::NoPort;
    QTest::newRow("port by name") << "localhost:kiss" << Kind::Faulty << QString() << 0 << Fault::PortNotANumber;
    // A sign is no digit, so this fails as text and not as a number below the range.
    QTest::newRow("negative port") << "localhost:-1" << Kind::Faulty << QString() << 0 << Fault::PortNotANumber;
    // White space is dropped at the ends of the name only; between colon and port it spoils the
    // number.
    QTest::newRow("port with a space") << "localhost: 8001" << Kind::Faulty << QString() << 0 << Fault::PortNotANumber;
    QTest::newRow("port 0") << "localhost:0" << Kind::Faulty << QString() << 0 << Fault::PortOutOfRange;
    QTest::newRow("port too high") << "localhost:65536" << Kind::Faulty << QString() << 0 << Fault::PortOutOfRange;
    QTest::newRow("port too high after a zero")
            << "localhost:065536" << Kind::Faulty << QString() << 0 << Fault::PortOutOfRange;
    // Zeros are a number, namely 0, so the port counts as out of range and not as missing.
    QTest::newRow("zeros alone") << "localhost:0000" << Kind::Faulty << QString() << 0 << Fault::PortOutOfRange;
    // This is 2^64 + 1. Arithmetic that wraps at 64 bits would turn it into the valid port 1.
    QTest::newRow("port far too high") << "localhost:18446744073709551617" << Kind::Faulty << QString() << 0
                                       << Fault::PortOutOfRange;
    // Ambiguous without brackets, as "::1:8001" is a valid IPv6 address in itself. It is refused
    // rather than split at the last colon.
    QTest::newRow("IPv6 address without brackets")
            << "::1:8001" << Kind::Faulty << QString() << 0 << Fault::UnbracketedIpv6;
    // Split at its last colon, this would pass for port 1 on a host "fe80:".
    QTest::newRow("IPv6 address alone") << "fe80::1" << Kind::Faulty << QString() << 0 << Fault::UnbracketedIpv6;
    QTest::newRow("space in the host") << "radio pi:8001" << Kind::Faulty << QString() << 0 << Fault::BadHost;
    // Without the leading slash this is no device path, so the colon makes it an address, and the
    // slash then spoils the host.
    QTest::newRow("slash in the host") << "dev/ttyS0:1" << Kind::Faulty << QString() << 0 << Fault::BadHost;
    // Two colons here as well, but the answer is BadHost: more than one colon does not by itself
    // mean an IPv6 address.
    QTest::newRow("a URL") << "tcp://localhost:8001" << Kind::Faulty << QString() << 0 << Fault::BadHost;
    QTest::newRow("not an IPv6 address in brackets")
            << "[localhost]:8001" << Kind::Faulty << QString() << 0 << Fault::BadHost;
    QTest::newRow("bracket not closed") << "[::1:8001" << Kind::Faulty << QString() << 0 << Fault::BadHost;
    // Only a colon may follow the closing bracket.
    QTest::newRow("text after the brackets") << "[::1]x8001" << Kind::Faulty << QString() << 0 << Fault::BadHost;
    QTest::newRow("empty zone") << "[::1%]:8001" << Kind::Faulty << QString() << 0 << Fault::BadHost;
    QTest::newRow("zone alone") << "[%lo]:8001" << Kind::Faulty << QString() << 0 << Fault::BadHost;
    QTest::newRow("zone after no address") << "[radio%lo]:8001" << Kind::Faulty << QString() << 0 << Fault::BadHost;
    // The address is well formed, so the fault lies in the zone alone. The row relies on the
    // machine having no interface of this name.
    QTest::newRow("link-local address, zone of no interface")
            << "[fe80::1%pelkor-none]:8001" << Kind::Faulty << QString() << 0 << Fault::UnknownZone;
    // Link-local multicast addresses have their zone checked just as fe80::1 does.
    QTest::newRow("link-local multicast address, zone of no interface")
            << "[ff02::1%pelkor-none]:8001" << Kind::Faulty << QString() << 0 << Fault::UnknownZone;
    QTest::newRow("international name with a space")
            << QString::fromUtf8("m\xc3\xbcnchen funk:8001") << Kind::Faulty << QString() << 0 << Fault::BadHost;
    QTest::newRow("control character in the host")
            << "radio\tpi:8001" << Kind::Faulty << QString() << 0 << Fault::BadHost;
}

// Compares field by field, so a failure shows which part differs. QCOMPARE leaves the function at
// the first mismatch, and the later fields of that row then go unchecked.
void PortAddressTest::parse()
{
    // QFETCH finds the column by the variable's name, so these names must match the strings given
    // to addColumn().
    QFETCH(QString, name);
    QFETCH(PortAddress::Kind, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(PortAddress::Fault, fault);

    const PortAddress::Address address = PortAddress::parse(name);
    QCOMPARE(address.kind, kind);
    QCOMPARE(address.host, host);
    // Cast to int, the type of the column, so that both sides compare as the same type.
    QCOMPARE(int(address.port), port);
    QCOMPARE(address.fault, fault);
    // The shortcut has to agree with the full parse on every row: false for network and for faulty
    // names alike. It gets the name as typed, so " COM1: " must be serial here too.
    QCOMPARE(PortAddress::isSerial(name), kind == PortAddress::Kind::Serial);
}

// Pairs what was typed or pasted with the name that is to come out of it. No kind or fault here:
// this step cleans a name and does not judge it.
void PortAddressTest::fromTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");

    const QString path = QStringLiteral("/dev/ttyUSB0");
    QTest::newRow("as it is") << path << path;
    QTest::newRow("white space at both ends") << QStringLiteral(" \t%1  \n").arg(path) << path;
    // Inner spaces belong to the name, as only the ends are trimmed.
    QTest::newRow("space inside stays") << QStringLiteral("my tnc port") << QStringLiteral("my tnc port");
    // Format characters show nothing: word joiner, zero-width space, byte order mark, soft hyphen,
    // a left-to-right mark, and a tag, beyond the Basic Multilingual Plane.
    QTest::newRow("invisible format characters")
            << QString::fromUtf8("\xef\xbb\xbf/dev/\xe2\x81\xa0tty\xe2\x80\x8bUSB\xc2\xad\xe2\x80\x8e"
                                 "0\xf3\xa0\x81\x81")
            << path;
    // Both the space and the joiner have to go. Trimming alone would leave the joiner, unseen,
    // behind the port.
    QTest::newRow("a word joiner before a space at the end")
            << QString::fromUtf8("localhost:8001\xe2\x81\xa0 ") << QStringLiteral("localhost:8001");
    // For the open to refuse, as no device name can have them.
    QTest::newRow("control characters inside stay") << QStringLiteral("/dev/tty%1USB0\x1b[2J").arg(QChar(0))
                                                    << QStringLiteral("/dev/tty%1USB0\x1b[2J").arg(QChar(0));
    // QString stores this character as two UTF-16 units, a surrogate pair. The filter must keep
    // both halves, although it drops the tag character above, which is a pair as well.
    QTest::newRow("a character beyond the Basic Multilingual Plane stays")
            << QString::fromUtf8("/dev/\xf0\x9f\x9b\xb0") << QString::fromUtf8("/dev/\xf0\x9f\x9b\xb0");
    // What remains is the empty name, which parse() takes as serial and without a fault.
    QTest::newRow("nothing but spaces") << QStringLiteral("   ") << QString();
}

void PortAddressTest::fromTyped()
{
    QFETCH(QString, text);
    QFETCH(QString, name);

    QCOMPARE(PortAddress::fromTyped(text), name);
}

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PortAddressTest)
#include "tst_portaddress.moc"
