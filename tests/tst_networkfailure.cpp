// SPDX-License-Identifier: GPL-3.0-or-later

#include "networkfailure.h"

#include <QTest>

// What the tester tells when a TNC on the network cannot be reached or named: each text names
// the name as typed, and a refused connect names the program that usually listens at the port.
class NetworkFailureTest : public QObject
{
    Q_OBJECT

private slots:
    // The expected texts are written out in full, so any change of wording in the messages has to
    // be made here as well.
    void help_data();
    void help();
    void faultReason_data();
    void faultReason();
};

// Both enums are used as column types, and QFETCH can only take them back out of a row if the
// metatype system knows them.
Q_DECLARE_METATYPE(TcpLink::Failure)
Q_DECLARE_METATYPE(PortAddress::Fault)

void NetworkFailureTest::help_data()
{
    using Failure = TcpLink::Failure;
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("name");
    // The port is passed beside the name because help() receives it as a number of its own. It is
    // an int here, as the plain literals in the rows are, and is narrowed at the call.
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("help");

    // For a refused connect the port picks the middle of the sentence: 8001 brings in Dire Wolf
    // and its KISSPORT line.
    QTest::newRow("refused at Dire Wolf's port")
            << Failure::Refused << "localhost:8001" << 8001
            << "Nothing listens at localhost:8001: start the TNC program; Dire Wolf listens there unless its KISSPORT "
               "line says otherwise.";
    // Port 8100 stands for two programs, so the text offers both. The brackets of the IPv6 address
    // stay as typed.
    QTest::newRow("refused at the sound modems' port")
            << Failure::Refused << "[::1]:8100" << 8100
            << "Nothing listens at [::1]:8100: start the TNC program; QtSoundModem or the UZ7HO sound modem listens "
               "there unless its settings say otherwise.";
    QTest::newRow("refused at Fldigi's port")
            << Failure::Refused << "127.0.0.1:7342" << 7342
            << "Nothing listens at 127.0.0.1:7342: start the TNC program; Fldigi listens there unless its settings "
               "say otherwise.";
    // Port 9001 belongs to none of the known programs, so the text names none and asks to check
    // the port instead. The capitals in the name are kept.
    QTest::newRow("refused at another port")
            << Failure::Refused << "Radio-Pi.local:9001" << 9001
            << "Nothing listens at Radio-Pi.local:9001: start the TNC program, and check the port it listens at.";
    // The port is 8001 again, yet Dire Wolf is not mentioned: the port matters to the text only
    // when the connect was refused.
    QTest::newRow("host not found") << Failure::HostNotFound << "radio-pi.local:8001" << 8001
                                    << "No machine was found by the name in radio-pi.local:8001: check the name, or "
                                       "type the machine's address instead.";
    // The 5 seconds are part of the expected text, so this row has to follow if the message comes
    // to state another limit.
    QTest::newRow("timed out") << Failure::TimedOut << "radio-pi.local:8001" << 8001
                               << "radio-pi.local:8001 did not answer within 5 seconds: check that the machine is on "
                                  "and on the network, and that no firewall blocks the port.";
    QTest::newRow("unreachable") << Failure::Unreachable << "10.1.2.3:8001" << 8001
                                 << "This machine has no way to 10.1.2.3:8001 on the network: check its network "
                                    "connection and the address.";
    // The system's own words say it all.
    QTest::newRow("other") << Failure::Other << "localhost:8001" << 8001 << QString();
}

void NetworkFailureTest::help()
{
    QFETCH(TcpLink::Failure, failure);
    QFETCH(QString, name);
    QFETCH(int, port);
    QFETCH(QString, help);

    // All ports in the rows fit into 16 bits, so the cast loses nothing.
    QCOMPARE(NetworkFailure::help(failure, name, quint16(port)), help);
}

void NetworkFailureTest::faultReason_data()
{
    using PortAddress::Fault;
    QTest::addColumn<QString>("name");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");

    // The host is empty but the port is valid, so the fault must be the missing host.
    QTest::newRow("no host") << ":8001" << Fault::NoHost << ":8001 names no host before the colon.";
    QTest::newRow("no port") << "localhost:" << Fault::NoPort << "localhost: names no TCP port after the host.";
    // This fault and the next one share a wording, so the message alone cannot tell them apart;
    // the comparison of the parsed fault does.
    QTest::newRow("port by name") << "localhost:kiss" << Fault::PortNotANumber
                                  << "The TCP port in localhost:kiss must be a number from 1 to 65535.";
    // 0 is a number, just below the lowest port allowed, which makes it a fault of range and not
    // of form.
    QTest::newRow("port out of range") << "localhost:0" << Fault::PortOutOfRange
                                       << "The TCP port in localhost:0 must be a number from 1 to 65535.";
    // The name starts with a colon like the first row, but must not be taken for a missing host.
    // Without brackets it is unclear whether 8001 is a port or the last group of the address.
    QTest::newRow("IPv6 address without brackets")
            << "::1:8001" << Fault::UnbracketedIpv6 << "::1:8001 has an IPv6 address without brackets around it.";
    // The port is fine here; the space makes the host one that no machine could have.
    QTest::newRow("bad host") << "radio pi:8001" << Fault::BadHost
                              << "radio pi:8001 has no host name or address before the colon that a machine could "
                                 "have.";
}

void NetworkFailureTest::faultReason()
{
    QFETCH(QString, name);
    QFETCH(PortAddress::Fault, fault);
    QFETCH(QString, reason);

    // The parser is checked first, so a name sorted under the wrong fault shows up as that and not
    // as a difference in wording.
    QCOMPARE(PortAddress::parse(name).fault, fault);
    QCOMPARE(NetworkFailure::faultReason(fault, name), reason);
}

QTEST_GUILESS_MAIN(NetworkFailureTest)
#include "tst_networkfailure.moc"
