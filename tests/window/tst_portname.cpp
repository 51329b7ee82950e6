// SPDX-License-Identifier: GPL-3.0-or-later

#include "portaddress.h"
#include "portname.h"
#include "portnamerows.h"

#include <QTest>
#include <QTextBoundaryFinder>

// How a port name appears in a message: whole while short, elided in the middle when long, its
// control characters as dots, and with no place inside where a line could break.
class PortNameTest : public QObject
{
    Q_OBJECT

private slots:
    void shown_data();
    void shown();
    void keptOnOneLine_data();
    void keptOnOneLine();
};

namespace {

// A character outside the Basic Multilingual Plane: two UTF-16 code units.
const QString satellite = QString::fromUtf8("\xf0\x9f\x9b\xb0");
const QChar ellipsis(0x2026);
const QChar wordJoiner(0x2060);

QString withoutJoiners(QString text)
{
    return text.remove(wordJoiner);
}

} // namespace

void PortNameTest::shown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    const QString sixty = QStringLiteral("/dev/serial/by-id/usb-Pelkor_TNC_0123456789-if00-port0-abcde");
    QCOMPARE(sixty.size(), 60);
    QTest::newRow("device path") << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("/dev/ttyUSB0");
    QTest::newRow("empty") << QString() << QString();
    // As the report lines show them.
    QTest::newRow("control characters") << QStringLiteral("/dev/pts/3%1junk\t").arg(QChar(0))
                                        << QStringLiteral("/dev/pts/3.junk.");
    QTest::newRow("sixty characters") << sixty << sixty;
    QTest::newRow("sixty-one characters")
            << sixty + QLatin1Char('X') << sixty.left(30) + ellipsis + sixty.right(28) + QLatin1Char('X');
    QTest::newRow("ten thousand characters")
            << QString(5000, QLatin1Char('a')) + QString(5000, QLatin1Char('z'))
            << QString(30, QLatin1Char('a')) + ellipsis + QString(29, QLatin1Char('z'));
    // Cut through a pair, either half alone would be no character at all.
    QTest::newRow("pair at the end of the head")
            << QString(29, QLatin1Char('a')) + satellite + QString(100, QLatin1Char('z'))
            << QString(29, QLatin1Char('a')) + ellipsis + QString(29, QLatin1Char('z'));
    QTest::newRow("pair at the start of the tail")
            << QString(100, QLatin1Char('a')) + satellite + QString(28, QLatin1Char('z'))
            << QString(30, QLatin1Char('a')) + ellipsis + QString(28, QLatin1Char('z'));
    QTest::newRow("pairs kept whole") << QString(100, QLatin1Char('a')) + satellite + QString(27, QLatin1Char('z'))
                                      << QString(30, QLatin1Char('a')) + ellipsis + satellite
                    + QString(27, QLatin1Char('z'));
}

void PortNameTest::shown()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    QCOMPARE(withoutJoiners(shownPortName(name)), shown);
    QVERIFY(withoutJoiners(shownPortName(name)).size() <= 60);
    QCOMPARE(shownPortName(name), ::keptOnOneLine(shown));
}

void PortNameTest::keptOnOneLine_data()
{
    const QString byId = addPortNameRows();
    QTest::newRow("elided") << byId.left(20) + ellipsis + byId.right(20) << true;
    QTest::newRow("Windows name") << QStringLiteral("COM3") << true;
    QTest::newRow("empty") << QString() << true;
}

void PortNameTest::keptOnOneLine()
{
    QFETCH(QString, name);
    QFETCH(bool, kept);

    const QString shown = kept ? ::keptOnOneLine(name) : name;
    QCOMPARE(withoutJoiners(shown), name);
    // Copied out of a warning and pasted into the port box, it is the name again.
    QCOMPARE(PortAddress::fromTyped(shown), name);

    // Nowhere inside may a line break, by Unicode's rules as Qt applies them.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
    int inside = 0;
    while (breaks.toNextBoundary() > 0 && breaks.position() < shown.size())
        ++inside;
    QCOMPARE(inside == 0, kept);
}

QTEST_APPLESS_MAIN(PortNameTest)
#include "tst_portname.moc"
