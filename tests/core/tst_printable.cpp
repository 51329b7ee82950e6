// SPDX-License-Identifier: GPL-3.0-or-later

#include "printable.h"

#include <QTest>

// Text from a device or a user, shown in one line: control characters become dots, the rest stays.
class PrintableTest : public QObject
{
    Q_OBJECT

private slots:
    void shown_data();
    void shown();
};

void PrintableTest::shown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // Holds U+0000 to U+001F and then DEL, 33 characters in all, so the row below expects 33 dots.
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c)
        controls.append(QChar(c));
    controls.append(QChar(0x7F));

    QTest::newRow("callsign unchanged") << QStringLiteral("Q0QQ  ") << QStringLiteral("Q0QQ  ");
    // The NUL does not end a QString: all six characters go in and six must come out, one dot for
    // each control character.
    QTest::newRow("line break, NUL and DEL")
            << (QStringLiteral("A\nB") + QChar(0) + QChar(0x7F) + QStringLiteral(" ")) << QStringLiteral("A.B.. ");
    QTest::newRow("every control character") << controls << QString(controls.size(), QLatin1Char('.'));
    QString c1;
    // Stops before U+00A0, the no-break space, which the last row expects unchanged.
    for (char16_t c = 0x80; c < 0xA0; ++c)
        c1.append(QChar(c));
    QTest::newRow("every C1 control character") << c1 << QString(c1.size(), QLatin1Char('.'));
    // Space (0x20) and tilde (0x7E) border the control ranges, so a bound off by one would turn
    // them into dots.
    QTest::newRow("printable edges stay") << QStringLiteral(" ~`") << QStringLiteral(" ~`");
    QTest::newRow("Latin-1 above 7F stays")
            << QStringLiteral("\u00a0\u00e9\u00ff") << QStringLiteral("\u00a0\u00e9\u00ff");
}

void PrintableTest::shown()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    QCOMPARE(Printable::shown(text), shown);
}

QTEST_APPLESS_MAIN(PrintableTest)
#include "tst_printable.moc"
