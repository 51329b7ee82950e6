// SPDX-License-Identifier: GPL-3.0-or-later

#include "testerwindow.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

// What an accessibility client such as AT-SPI learns of the window's fields: which label names
// each one.
class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAreLabelled_data();
    void fieldsAreLabelled();
};

namespace {

QList<QObject *> related(QWidget *widget, QAccessible::Relation relation)
{
    QList<QObject *> objects;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    if (!accessible)
        return objects;
    for (const auto &pair : accessible->relations(relation)) {
        if (pair.second == relation && pair.first)
            objects.append(pair.first->object());
    }
    return objects;
}

} // namespace

void AccessibilityTest::fieldsAreLabelled_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("labelText");

    QTest::newRow("port") << QStringLiteral("portBox") << QStringLiteral("label") << QStringLiteral("Port:");
    QTest::newRow("baud rate") << QStringLiteral("baudRateBox") << QStringLiteral("label_2")
                               << QStringLiteral("BaudRate:");
    QTest::newRow("callsign") << QStringLiteral("Callsign") << QStringLiteral("label_3") << QStringLiteral("Callsign:");
}

void AccessibilityTest::fieldsAreLabelled()
{
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(QString, labelText);

    TesterWindow window;
    auto *fieldWidget = window.dialog.findChild<QWidget *>(field);
    auto *labelWidget = window.dialog.findChild<QLabel *>(label);
    QVERIFY(fieldWidget && labelWidget);

    // Both ways round, as a client may ask either.
    QCOMPARE(related(fieldWidget, QAccessible::Label), QList<QObject *>{labelWidget});
    QCOMPARE(related(labelWidget, QAccessible::Labelled), QList<QObject *>{fieldWidget});
    QCOMPARE(QAccessible::queryAccessibleInterface(labelWidget)->text(QAccessible::Name), labelText);
    // The label's text is the form's own: no shortcut letter was added to make it a buddy.
    QCOMPARE(labelWidget->text(), labelText);
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
