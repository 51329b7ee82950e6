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

// Port names in warnings as they are laid out on the screen: each on one line.
class WarningLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void nameStaysOnOneLine_data();
    void nameStaysOnOneLine();
    void warningKeepsNameOnOneLine();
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

QTEST_MAIN(WarningLayoutTest)
#include "tst_warninglayout.moc"
