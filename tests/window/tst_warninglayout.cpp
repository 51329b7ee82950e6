// SPDX-License-Identifier: GPL-3.0-or-later

#include "portname.h"
#include "portnamerows.h"
#include "testerwindow.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

// Port names in warnings as they are laid out on the screen: each on one line.
class WarningLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void nameStaysOnOneLine_data();
    void nameStaysOnOneLine();
    void warningKeepsNameOnOneLine();
    void warningShowsNamesShortened_data();
    void warningShowsNamesShortened();
};

namespace {

const QChar wordJoiner(0x2060);

QString withoutJoiners(QString text)
{
    return text.remove(wordJoiner);
}

// The lines a text takes when laid out as a message box's label lays out plain text.
QStringList laidOutLines(const QString &text, const QFont &font, qreal width)
{
    QTextDocument document;
    document.setDefaultFont(font);
    document.setPlainText(text);
    document.setTextWidth(width);
    document.documentLayout()->documentSize();
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            lines.append(block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength()));
    }
    return lines;
}

} // namespace

void WarningLayoutTest::nameStaysOnOneLine_data()
{
    addPortNameRows();
}

// Laid out in a line narrower than the sentence but wide enough for the name.
void WarningLayoutTest::nameStaysOnOneLine()
{
    QFETCH(QString, name);
    QFETCH(bool, kept);

    QFont font;
    font.setPointSize(12);
    const QString sentence = QStringLiteral("Could not open the port %1.");
    const qreal width = QFontMetricsF(font).horizontalAdvance(sentence.arg(name)) * 0.75;
    QVERIFY(QFontMetricsF(font).horizontalAdvance(name + QLatin1Char('.')) + 10 < width);
    const QString shown = kept ? keptOnOneLine(name) : name;
    const QStringList lines = withoutJoiners(laidOutLines(sentence.arg(shown), font, width).join(QLatin1Char('\n')))
                                      .split(QLatin1Char('\n'));
    QCOMPARE(lines.filter(name).size() == 1, kept);
}

// The real warning, as the window shows it.
void WarningLayoutTest::warningKeepsNameOnOneLine()
{
    const QString name = QStringLiteral("/dev/serial/by-id/usb-Pelkor_TNC_missing-if00-port0");
    TesterWindow tester;
    tester.open(name);
    QTRY_COMPARE(tester.warnings().size(), 1);
    const QLabel *label = tester.warnings().constFirst()->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    QVERIFY(withoutJoiners(label->text()).contains(name));
    const QString lines = withoutJoiners(
            laidOutLines(label->text(), label->font(), label->contentsRect().width()).join(QLatin1Char('\n')));
    QVERIFY2(lines.contains(name), qPrintable(lines));
}

void WarningLayoutTest::warningShowsNamesShortened_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // A name whose warning is as wide as the name's should be: one that is shown whole.
    QTest::addColumn<QString>("asWideAs");

    const QString host(300, QLatin1Char('h'));
    const QString head(30, QLatin1Char('h'));
    const QChar ellipsis(0x2026);
    // The ellipsis is no character of a host name either: the same fault, and shown whole.
    const QString shortHost = head + ellipsis + QString(24, QLatin1Char('h')) + QStringLiteral(":8001");
    QTest::newRow("300-character host") << host + QStringLiteral(":8001") << shortHost << shortHost;
    const QString shortNoPort = head + ellipsis + QString(28, QLatin1Char('h')) + QLatin1Char(':');
    QTest::newRow("300-character host, no port") << host + QLatin1Char(':') << shortNoPort << shortNoPort;
    QTest::newRow("tab in the host") << QStringLiteral("radio\tpi:8001") << QStringLiteral("radio.pi:8001")
                                     << QString();
    QTest::newRow("NUL in the host") << QStringLiteral("radio") + QChar(0) + QStringLiteral("pi:8001")
                                     << QStringLiteral("radio.pi:8001") << QString();
}

// Every name in the warning is shown as its title shows it, and the warning wraps its text at a
// sane width: nothing in it runs off its edge, and a long name makes it no wider than the name's
// shortened form does.
void WarningLayoutTest::warningShowsNamesShortened()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, asWideAs);

    TesterWindow tester;
    tester.open(name);
    QTRY_COMPARE(tester.warnings().size(), 1);
    const QMessageBox *warning = tester.warnings().constFirst();
    const QString title = TesterWindow::textOf(warning);
    const QString reasons = withoutJoiners(warning->informativeText());
    // A name that ends in a colon takes no full stop after it.
    const QString stop = shown.endsWith(QLatin1Char(':')) ? QString() : QStringLiteral(".");
    QCOMPARE(title, QStringLiteral("Could not open the port %1").arg(shown) + stop);
    QVERIFY2(reasons.contains(shown), qPrintable(reasons));
    QVERIFY2(!reasons.contains(name), qPrintable(reasons));
    for (const QChar character : title + reasons)
        QVERIFY2(character == QLatin1Char('\n') || character.category() != QChar::Other_Control, qPrintable(reasons));

    for (const char *labelName : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        const QLabel *label = warning->findChild<QLabel *>(QLatin1String(labelName));
        QVERIFY(label);
        // A label breaks at word boundaries only: a word wider than it runs off its edge.
        QTextDocument document;
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        document.setDefaultTextOption(wrap);
        document.setDocumentMargin(0);
        document.setDefaultFont(label->font());
        document.setPlainText(label->text());
        const int width = label->contentsRect().width();
        document.setTextWidth(width);
        QVERIFY2(document.idealWidth() <= width + 1,
                 qPrintable(QStringLiteral("%1: %2 px of text in %3 px")
                                    .arg(QLatin1String(labelName))
                                    .arg(document.idealWidth())
                                    .arg(width)));
    }

    if (!asWideAs.isEmpty()) {
        TesterWindow shortName;
        shortName.open(asWideAs);
        QTRY_COMPARE(shortName.warnings().size(), 1);
        const QMessageBox *expected = shortName.warnings().constFirst();
        QCOMPARE(TesterWindow::textOf(expected), title);
        QCOMPARE(warning->width(), expected->width());
    }
}

QTEST_MAIN(WarningLayoutTest)
#include "tst_warninglayout.moc"
