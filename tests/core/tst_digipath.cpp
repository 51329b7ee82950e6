// SPDX-License-Identifier: GPL-3.0-or-later

#include "digipath.h"
#include "kissframe.h"

#include "ax25bytes.h"

#include <QTest>

// Checks typed digipeater paths from text to frame bytes. Accepted text goes through
// DigiPath::parsed() and its path into Kiss::testFrame(), whose bytes must equal a frame put
// together separately from address fields. Refused text must give the expected failure, the entry
// at fault and an empty path. The macro lets that failure be a column of the test table.
Q_DECLARE_METATYPE(DigiPath::Failure)

// The path a user types for the test frame: the bytes of the frame that goes through it, and
// each kind of entry refused, named.
class DigiPathTest : public QObject
{
    Q_OBJECT

private slots:
    void frameThroughThePath_data();
    void frameThroughThePath();
    void refused_data();
    void refused();
};

namespace {

using namespace Ax25Bytes;

// The tester's test frame from W2TST through these digipeaters, built field by field.
QByteArray testFrameVia(const QByteArrayList &digipeaters)
{
    // The order is that of the AX.25 address field: destination, source, then the digipeaters in
    // the order they are passed on.
    return kissFrame(
            uiFrame(addressField(QByteArrayList{address("TEST"), address("W2TST")} + digipeaters), "This is a test."));
}

} // namespace

void DigiPathTest::frameThroughThePath_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("one alias") << QStringLiteral("WIDE1-1") << testFrameVia({address("WIDE1", 1)});
    QTest::newRow("a call with an SSID") << QStringLiteral("N0STB-15") << testFrameVia({address("N0STB", 15)});
    QTest::newRow("a call of six, no SSID") << QStringLiteral("N7EN12") << testFrameVia({address("N7EN12")});
    // An SSID of 0 equals none, and the empty entries between separators are skipped rather than
    // refused.
    QTest::newRow("lower case, commas, spaces and a tab")
            << QStringLiteral(" n0stb-0,wide2-1\t, ,") << testFrameVia({address("N0STB"), address("WIDE2", 1)});
    QByteArrayList eight;
    QStringList typed;
    for (int i = 1; i <= 8; ++i) {
        // One digit is added to DIGI, so i must stay below 10. The entries run from DIGI1-1 to
        // DIGI8-8, all different, so a swapped order would show.
        eight.append(address(QByteArray("DIGI").append(char('0' + i)).constData(), i));
        typed.append(QStringLiteral("DIGI%1-%1").arg(i));
    }
    QTest::newRow("eight entries") << typed.join(QLatin1Char(' ')) << testFrameVia(eight);
}

void DigiPathTest::frameThroughThePath()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, frame);

    const DigiPath::Parsed parsed = DigiPath::parsed(typed);
    QVERIFY(!parsed.failure);
    // Compared as spaced hex so that a mismatch can be read byte by byte.
    QCOMPARE(Kiss::testFrame(QStringLiteral("W2TST"), parsed.path).toHex(' '), frame.toHex(' '));
}

void DigiPathTest::refused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<DigiPath::Failure>("failure");
    QTest::addColumn<QString>("entry");

    using DigiPath::Failure;
    QTest::newRow("nothing") << QStringLiteral(" , ") << Failure::Empty << QString();
    // Ten entries are typed, and the ninth, the first beyond eight, is the one named.
    QTest::newRow("nine entries") << QStringLiteral("A1 B2 C3 D4 E5 F6 G7 H8 I9-1 J10") << Failure::TooMany
                                  << QStringLiteral("I9-1");
    QTest::newRow("SSID 16") << QStringLiteral("WIDE1-1,N0STB-16") << Failure::BadSsid << QStringLiteral("N0STB-16");
    QTest::newRow("no SSID after the dash") << QStringLiteral("WIDE1-") << Failure::BadSsid << QStringLiteral("WIDE1-");
    // QString::toInt() would accept "+1" as 1, so a number that converts is not enough.
    QTest::newRow("a signed SSID") << QStringLiteral("WIDE1-+1") << Failure::BadSsid << QStringLiteral("WIDE1-+1");
    QTest::newRow("two dashes") << QStringLiteral("WIDE1-1-1") << Failure::BadSsid << QStringLiteral("WIDE1-1-1");
    QTest::newRow("a call too long") << QStringLiteral("WIDE1-1 N0STBXY-1") << Failure::TooLong
                                     << QStringLiteral("N0STBXY-1");
    QTest::newRow("bad characters") << QStringLiteral("N0/STB") << Failure::BadCharacter << QStringLiteral("N0/STB");
    QTest::newRow("a letter outside A to Z")
            << QStringLiteral("N\u00d8STB") << Failure::BadCharacter << QStringLiteral("N\u00d8STB");
    // In upper case this letter becomes SS, which would make N0SSTB, a valid call of six. The
    // characters therefore have to be judged as typed.
    QTest::newRow("a letter upper case makes ASCII")
            << QStringLiteral("N0\u00dfTB") << Failure::BadCharacter << QStringLiteral("N0\u00dfTB");
    QTest::newRow("no call before the dash") << QStringLiteral("-1") << Failure::NoCall << QStringLiteral("-1");
}

void DigiPathTest::refused()
{
    QFETCH(QString, typed);
    QFETCH(DigiPath::Failure, failure);
    QFETCH(QString, entry);

    const DigiPath::Parsed parsed = DigiPath::parsed(typed);
    // The expected value is wrapped because QCOMPARE wants the same type on both sides.
    QCOMPARE(parsed.failure, std::optional<DigiPath::Failure>(failure));
    QCOMPARE(parsed.entry, entry);
    // Holds even where a good entry came first, as WIDE1-1 does before N0STB-16: no partial path
    // is returned.
    QVERIFY(parsed.path.isEmpty());
}

// No application object is made, as these tests need no event loop.
QTEST_APPLESS_MAIN(DigiPathTest)
#include "tst_digipath.moc"
