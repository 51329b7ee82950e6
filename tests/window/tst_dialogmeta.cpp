// SPDX-License-Identifier: GPL-3.0-or-later

#include "dialog.h"

#include <QMetaMethod>
#include <QTest>

// The window's class as Qt's meta-object system sees it: the slots moc made, nothing else.
class DialogMetaTest : public QObject
{
    Q_OBJECT

private slots:
    void classOfItsOwn();
    // Qt Test runs this first and then calls ownSlots() once for each row it adds.
    void ownSlots_data();
    void ownSlots();
};

namespace {

// The static object is enough for these checks, so no Dialog has to be created.
const QMetaObject &meta = Dialog::staticMetaObject;

} // namespace

void DialogMetaTest::classOfItsOwn()
{
    QCOMPARE(meta.className(), "Dialog");
    QCOMPARE(meta.superClass(), &QDialog::staticMetaObject);
    // No signals, properties, enums, class infos or invokable constructors of its own.
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    // The count includes what the base classes declare, and the offset is where the class's own
    // entries start, so equal values mean that Dialog adds none.
    QCOMPARE(meta.enumeratorCount(), meta.enumeratorOffset());
    QCOMPARE(meta.classInfoCount(), meta.classInfoOffset());
    QCOMPARE(meta.constructorCount(), 0);
    // Must agree with the rows of ownSlots_data(), whose indices run from 0 to 6: a new slot needs
    // a higher number here and a row there.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 7);
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        QVERIFY2(meta.method(i).methodType() != QMetaMethod::Signal, meta.method(i).methodSignature().constData());
}

void DialogMetaTest::ownSlots_data()
{
    QTest::addColumn<int>("index"); // among Dialog's own methods
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArrayList>("parameterNames");

    // The index follows the order in which moc lists the slots, so one inserted between two others
    // shifts the indices after it.
    QTest::newRow("onPortNameChanged") << 0 << QByteArray("onPortNameChanged(QString)") << QByteArrayList{"name"};
    QTest::newRow("onBaudRateChanged") << 1 << QByteArray("onBaudRateChanged(int)") << QByteArrayList{"idx"};
    QTest::newRow("onOpenButtonClicked") << 2 << QByteArray("onOpenButtonClicked()") << QByteArrayList();
    QTest::newRow("onCloseButtonClicked") << 3 << QByteArray("onCloseButtonClicked()") << QByteArrayList();
    QTest::newRow("onSendButtonClicked") << 4 << QByteArray("onSendButtonClicked()") << QByteArrayList();
    QTest::newRow("onReadyRead") << 5 << QByteArray("onReadyRead()") << QByteArrayList();
    QTest::newRow("processReceivedData") << 6 << QByteArray("processReceivedData()") << QByteArrayList();
}

void DialogMetaTest::ownSlots()
{
    QFETCH(int, index);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArrayList, parameterNames);

    // method() counts from the topmost base class, so the row's index is added to the offset.
    const QMetaMethod method = meta.method(meta.methodOffset() + index);
    QVERIFY(method.isValid());
    QCOMPARE(method.methodSignature(), signature);
    QCOMPARE(method.methodType(), QMetaMethod::Slot);
    QCOMPARE(method.access(), QMetaMethod::Private);
    // returnType() gives an int, so the enumerator is cast to let QCOMPARE see two values of one
    // type.
    QCOMPARE(method.returnType(), int(QMetaType::Void));
    QCOMPARE(QByteArray(method.typeName()), QByteArray("void"));
    QCOMPARE(method.parameterNames(), parameterNames);
    QCOMPARE(method.parameterCount(), parameterNames.size());
    // Found by its signature too, as a string-based connection would look it up.
    QCOMPARE(meta.indexOfSlot(signature.constData()), meta.methodOffset() + index);
}

QTEST_MAIN(DialogMetaTest)
#include "tst_dialogmeta.moc"
