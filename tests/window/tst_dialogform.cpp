// SPDX-License-Identifier: GPL-3.0-or-later

#include "dialogform.h"
#include "testerwindow.h"
#ifdef Q_OS_UNIX
#include "pseudoterminal.h"
#endif

#include <QApplication>
#include <QBoxLayout>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>

// The window's form as built onto the tester's window: its tree, looks, focus order, and
// the one connection it makes.
class DialogFormTest : public QObject
{
    Q_OBJECT

private slots:
    void window_data();
    void window();
    void keepsAGivenObjectName();

    void childOrder_data();
    void childOrder();
    void widgets_data();
    void widgets();
    void noOtherPropertiesSet_data();
    void noOtherPropertiesSet();
    void onlyQuitIsConnected_data();
    void onlyQuitIsConnected();
    void namedObjects();

    void layouts_data();
    void layouts();
    void spacers_data();
    void spacers();

    void geometry_data();
    void geometry();
    void keepsItsSize();

    void focusChain_data();
    void focusChain();
    void focusMovesInOrder_data();
    void focusMovesInOrder();
    void keyboardGoesRound_data();
    void keyboardGoesRound();

    void receivedTextIsEditable();
    void receivedTextRefusesDrop_data();
    void receivedTextRefusesDrop();

    void quitClosesTheWindow();
};

namespace {

// The order of creation, which is the order of the focus chain.
const QStringList focusOrder{QStringLiteral("QuitButton"),  QStringLiteral("recvEdit"),   QStringLiteral("portBox"),
                             QStringLiteral("baudRateBox"), QStringLiteral("OpenButton"), QStringLiteral("CloseButton"),
                             QStringLiteral("Callsign"),    QStringLiteral("sendButton")};

// Every object the form names: widgets first, in creation order, then the layouts.
const QStringList formWidgets{QStringLiteral("QuitButton"), QStringLiteral("layoutWidget"), QStringLiteral("label_4"),
                              QStringLiteral("recvEdit"),   QStringLiteral("label"),        QStringLiteral("portBox"),
                              QStringLiteral("label_2"),    QStringLiteral("baudRateBox"),  QStringLiteral("PortLabel"),
                              QStringLiteral("OpenButton"), QStringLiteral("CloseButton"),  QStringLiteral("label_3"),
                              QStringLiteral("Callsign"),   QStringLiteral("sendButton")};
const QStringList formLayouts{QStringLiteral("horizontalLayout_6"), QStringLiteral("verticalLayout_4"),
                              QStringLiteral("verticalLayout"),     QStringLiteral("horizontalLayout_5"),
                              QStringLiteral("horizontalLayout_2"), QStringLiteral("horizontalLayout"),
                              QStringLiteral("verticalLayout_3"),   QStringLiteral("horizontalLayout_3"),
                              QStringLiteral("horizontalLayout_4")};

// The form alone, set up on a plain QDialog as uic's record is meant to be used.
struct BareForm
{
    BareForm() { form.setupUi(&window); }
    QWidget *widget(const QString &name)
    {
        return name == QLatin1String("Dialog") ? &window : window.findChild<QWidget *>(name);
    }
    QDialog window;
    DialogForm form;
};

// Rows for a check that holds both for the form alone and for the tester's window.
void addFormAndTesterRows()
{
    QTest::addColumn<bool>("bare");
    QTest::newRow("form on a plain dialog") << true;
    QTest::newRow("tester window") << false;
}

// The form on a plain dialog, or the tester's own window, shown either way.
class ShownForm
{
public:
    explicit ShownForm(bool bare)
    {
        if (bare) {
            m_form = std::make_unique<BareForm>();
            window = &m_form->window;
            window->show();
        } else {
            m_tester = std::make_unique<TesterWindow>();
            window = &m_tester->dialog;
        }
    }
    bool isExposed() const { return QTest::qWaitForWindowExposed(window); }

    QWidget *window = nullptr;

private:
    std::unique_ptr<BareForm> m_form;
    std::unique_ptr<TesterWindow> m_tester;
};

// The form's widget a focusable widget belongs to: an editable combo box's line edit stands
// for the box.
QString formNameOf(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *w = widget; w && w != window; w = w->parentWidget()) {
        if (formWidgets.contains(w->objectName()))
            return w->objectName();
    }
    return QStringLiteral("<unnamed %1>").arg(QLatin1String(widget->metaObject()->className()));
}

QStringList appendCollapsed(QStringList list, const QString &name)
{
    if (list.isEmpty() || list.constLast() != name)
        list.append(name);
    return list;
}

QStringList objectNames(const QObjectList &objects)
{
    QStringList names;
    for (const QObject *object : objects)
        names.append(object->objectName());
    return names;
}

QStringList widgetNames(const QObjectList &objects)
{
    QStringList names;
    for (const QObject *object : objects) {
        if (object->isWidgetType())
            names.append(object->objectName());
    }
    return names;
}

QString describe(QLayoutItem *item)
{
    if (QWidget *widget = item->widget())
        return QStringLiteral("widget ") + widget->objectName();
    if (QLayout *layout = item->layout())
        return QStringLiteral("layout ") + layout->objectName();
    if (item->spacerItem())
        return QStringLiteral("spacer");
    return QStringLiteral("unknown");
}

uint resolveMaskOf(const QFont &font)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return font.resolveMask();
#else
    return font.resolve();
#endif
}

// QObject::receivers and QWidget::focusNextChild are protected; a pointer to the inherited
// member may be formed through a derived class and used on any object.
struct ProtectedAccess : QWidget
{
    static int receiverCount(const QObject *object, const QMetaMethod &signal)
    {
        const QByteArray signature = QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
        return (object->*(&ProtectedAccess::receivers))(signature.constData());
    }
    static bool moveFocusOn(QWidget *widget) { return (widget->*(&ProtectedAccess::focusNextChild))(); }
};

bool sameValue(const QVariant &a, const QVariant &b)
{
    // Neither has an operator== for QVariant to use; equal when they are the same data.
    if (a.userType() == QMetaType::QIcon && b.userType() == QMetaType::QIcon)
        return a.value<QIcon>().cacheKey() == b.value<QIcon>().cacheKey();
    if (a.userType() == QMetaType::QPixmap && b.userType() == QMetaType::QPixmap)
        return a.value<QPixmap>().cacheKey() == b.value<QPixmap>().cacheKey();
    return a == b;
}

QString valueText(const QVariant &value)
{
    QString text;
    QDebug(&text) << value;
    return text;
}

// A fresh widget of the same class under a parent of the same kind, for its defaults.
QWidget *createLike(const QWidget *widget, QWidget *parent)
{
    const QByteArray name = widget->metaObject()->className();
    if (name == "QPushButton")
        return new QPushButton(parent);
    if (name == "QLabel")
        return new QLabel(parent);
    if (name == "QComboBox")
        return new QComboBox(parent);
    if (name == "QLineEdit")
        return new QLineEdit(parent);
    if (name == "QPlainTextEdit")
        return new QPlainTextEdit(parent);
    if (name == "QWidget")
        return new QWidget(parent);
    if (name == "QDialog")
        return new QDialog(parent);
    return nullptr;
}

// A fresh widget like one of the form's, under parents of the same kinds: push buttons take
// their defaults from a dialog.
struct Reference
{
    Reference(const QWidget *like, const QWidget *formWindow)
        : container(&window)
    {
        QWidget *parent = nullptr;
        if (like->parentWidget() == formWindow)
            parent = &window;
        else if (like->parentWidget())
            parent = &container;
        widget.reset(createLike(like, parent));
    }
    QDialog window;
    QWidget container;
    std::unique_ptr<QWidget> widget;
};

// Sends a drag of text to the window under the point, as the platform hands one to Qt: the
// window picks the widget that accepts drops and drops there only if the widget took the drag.
bool dragTextOnto(QWidget *target, const QString &text)
{
    QWidget *window = target->window();
    QWindow *handle = window->windowHandle();
    const QPoint pos = target->mapTo(window, target->rect().center());
    QMimeData mime;
    mime.setText(text);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;

    QDragEnterEvent enter(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(handle, &leave);
        return false;
    }
    QDropEvent drop(QPointF(pos), actions, &mime, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &drop);
    return drop.isAccepted();
}

// A drag through the platform's own drag and drop: a QDrag, moved onto the target and released
// by mouse events at screen positions, as the pointer gives them while the drag runs.
Qt::DropAction dragThroughPlatform(QWidget *target, const QString &text)
{
    QWindow *handle = target->window()->windowHandle();
    const QPoint global = target->mapToGlobal(target->rect().center());
    const auto mouse = [handle](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, handle->mapFromGlobal(at), at, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &event);
    };
    QObject steps;
    QTimer::singleShot(50, &steps, [&] { mouse(QEvent::MouseMove, global - QPoint(3, 0), Qt::LeftButton); });
    QTimer::singleShot(150, &steps, [&] { mouse(QEvent::MouseMove, global, Qt::LeftButton); });
    QTimer::singleShot(400, &steps, [&] { mouse(QEvent::MouseButtonRelease, global, Qt::NoButton); });
    // Should the release go astray, Escape ends the drag rather than the test hanging in it.
    QTimer::singleShot(10000, &steps, [&] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &escape);
    });

    auto *mime = new QMimeData;
    mime->setText(text);
    QDrag drag(target->window());
    drag.setMimeData(mime);
    return drag.exec(Qt::CopyAction | Qt::MoveAction);
}

} // namespace

void DialogFormTest::window_data()
{
    addFormAndTesterRows();
}

void DialogFormTest::window()
{
    QFETCH(bool, bare);
    std::unique_ptr<QDialog> window;
    if (bare) {
        auto *dialog = new QDialog;
        DialogForm().setupUi(dialog);
        window.reset(dialog);
    } else {
        window = std::make_unique<Dialog>();
    }

    QCOMPARE(window->objectName(), QStringLiteral("Dialog"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Pelkor Tester"));
    QCOMPARE(window->size(), QSize(551, 295));
    // Placed by hand: nothing manages the window's own children.
    QCOMPARE(window->layout(), nullptr);
    QVERIFY(!window->testAttribute(Qt::WA_DeleteOnClose));

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->size(), QSize(551, 295));
    QCOMPARE(window->layout(), nullptr);
}

void DialogFormTest::keepsAGivenObjectName()
{
    QDialog named;
    named.setObjectName(QStringLiteral("mine"));
    DialogForm namedForm;
    namedForm.setupUi(&named);
    QCOMPARE(named.objectName(), QStringLiteral("mine"));
    // The name is only a default: everything else is set up as ever.
    QCOMPARE(named.windowTitle(), QStringLiteral("Pelkor Tester"));
    QCOMPARE(namedForm.QuitButton->parentWidget(), &named);

    QDialog unnamed;
    DialogForm().setupUi(&unnamed);
    QCOMPARE(unnamed.objectName(), QStringLiteral("Dialog"));
}

void DialogFormTest::childOrder_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<bool>("widgetsOnly");
    QTest::addColumn<QStringList>("children");

    // The window also holds the tester's own timer: only its widgets are the form's.
    QTest::newRow("window") << QStringLiteral("Dialog") << true
                            << QStringList{QStringLiteral("QuitButton"), QStringLiteral("layoutWidget")};
    QTest::newRow("layoutWidget") << QStringLiteral("layoutWidget") << false
                                  << QStringList{QStringLiteral("horizontalLayout_6")} + formWidgets.mid(2);
    QTest::newRow("horizontalLayout_6") << QStringLiteral("horizontalLayout_6") << false
                                        << QStringList{QStringLiteral("verticalLayout_4"),
                                                       QStringLiteral("verticalLayout")};
    QTest::newRow("verticalLayout_4") << QStringLiteral("verticalLayout_4") << false << QStringList();
    QTest::newRow("verticalLayout") << QStringLiteral("verticalLayout") << false
                                    << QStringList{QStringLiteral("horizontalLayout_5"),
                                                   QStringLiteral("horizontalLayout_2"),
                                                   QStringLiteral("horizontalLayout"),
                                                   QStringLiteral("verticalLayout_3")};
    QTest::newRow("verticalLayout_3") << QStringLiteral("verticalLayout_3") << false
                                      << QStringList{QStringLiteral("horizontalLayout_3"),
                                                     QStringLiteral("horizontalLayout_4")};
    for (const char *leaf :
         {"horizontalLayout_5", "horizontalLayout_2", "horizontalLayout", "horizontalLayout_3", "horizontalLayout_4"})
        QTest::newRow(leaf) << QString::fromLatin1(leaf) << false << QStringList();
}

void DialogFormTest::childOrder()
{
    QFETCH(QString, parent);
    QFETCH(bool, widgetsOnly);
    QFETCH(QStringList, children);

    TesterWindow tester;
    QObject *object = parent == QLatin1String("Dialog") ? &tester.dialog : tester.dialog.findChild<QObject *>(parent);
    QVERIFY(object);
    QCOMPARE(widgetsOnly ? widgetNames(object->children()) : objectNames(object->children()), children);
}

void DialogFormTest::widgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("pointSize"); // 0: the default font, untouched
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment"); // labels only; 0: QLabel's default

    const auto row = [](const char *name, const char *className, const char *parent, int pointSize, const char *text,
                        int alignment) {
        QTest::newRow(name) << QString::fromLatin1(name) << QByteArray(className) << QString::fromLatin1(parent)
                            << pointSize << QString::fromLatin1(text) << alignment;
    };
    const int rightAligned = int(Qt::AlignRight | Qt::AlignVCenter);
    row("QuitButton", "QPushButton", "Dialog", 12, "Quit", 0);
    row("layoutWidget", "QWidget", "Dialog", 0, "", 0);
    row("label_4", "QLabel", "layoutWidget", 12, "Received Text:", 0);
    row("recvEdit", "QPlainTextEdit", "layoutWidget", 0, "", 0);
    row("label", "QLabel", "layoutWidget", 12, "Port:", rightAligned);
    row("portBox", "QComboBox", "layoutWidget", 12, "", 0);
    row("label_2", "QLabel", "layoutWidget", 12, "BaudRate:", rightAligned);
    row("baudRateBox", "QComboBox", "layoutWidget", 12, "", 0);
    row("PortLabel", "QLabel", "layoutWidget", 12, "Port", int(Qt::AlignCenter));
    row("OpenButton", "QPushButton", "layoutWidget", 12, "Open Port", 0);
    row("CloseButton", "QPushButton", "layoutWidget", 12, "Close Port", 0);
    row("label_3", "QLabel", "layoutWidget", 12, "Callsign:", 0);
    row("Callsign", "QLineEdit", "layoutWidget", 12, "Q0QQ", 0);
    row("sendButton", "QPushButton", "layoutWidget", 12, "Transmit KISS Frame", 0);
}

void DialogFormTest::widgets()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, className);
    QFETCH(QString, parent);
    QFETCH(int, pointSize);
    QFETCH(QString, text);
    QFETCH(int, alignment);

    TesterWindow tester;
    const QList<QWidget *> found = tester.dialog.findChildren<QWidget *>(name);
    QCOMPARE(found.size(), 1);
    QWidget *widget = found.constFirst();
    QCOMPARE(QByteArray(widget->metaObject()->className()), className);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QVERIFY(widget->isVisible());

    QFont expectedFont = QApplication::font(widget);
    if (pointSize) {
        expectedFont.setPointSize(pointSize);
        QCOMPARE(widget->font(), expectedFont);
        // Only the size is the form's own choice; family, weight and style follow the desktop.
        QCOMPARE(resolveMaskOf(widget->font()), uint(QFont::SizeResolved));
    } else {
        QVERIFY(!widget->testAttribute(Qt::WA_SetFont));
        QCOMPARE(widget->font(), expectedFont);
    }

    const QVariant shownText = widget->property("text");
    if (shownText.isValid())
        QCOMPARE(shownText.toString(), text);
    else
        QVERIFY(text.isEmpty());

    if (auto *label = qobject_cast<QLabel *>(widget)) {
        QCOMPARE(int(label->alignment()), alignment ? alignment : int(QLabel().alignment()));
        QCOMPARE(label->textFormat(), Qt::AutoText);
    }
}

void DialogFormTest::noOtherPropertiesSet_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("setByForm");
    QTest::addColumn<QStringList>("connectedSignals");

    // Following the widget's place, size or text rather than set for their own sake.
    const QStringList placed{QStringLiteral("geometry"), QStringLiteral("pos"), QStringLiteral("size"),
                             QStringLiteral("frameRect")};
    const QStringList sized = placed + QStringList{QStringLiteral("font")};
    const QStringList labelled = sized + QStringList{QStringLiteral("text")};
    const QStringList aligned = labelled + QStringList{QStringLiteral("alignment")};
    const QStringList none;

    QTest::newRow("window") << QStringLiteral("Dialog")
                            << QStringList{QStringLiteral("windowTitle"), QStringLiteral("geometry"),
                                           QStringLiteral("size"), QStringLiteral("pos")}
                            << none;
    QTest::newRow("QuitButton") << QStringLiteral("QuitButton") << labelled
                                << QStringList{QStringLiteral("clicked(bool)")};
    QTest::newRow("layoutWidget") << QStringLiteral("layoutWidget") << placed << none;
    QTest::newRow("label_4") << QStringLiteral("label_4") << labelled << none;
    QTest::newRow("recvEdit") << QStringLiteral("recvEdit") << placed + QStringList{QStringLiteral("acceptDrops")}
                              << none;
    QTest::newRow("label") << QStringLiteral("label") << aligned << none;
    QTest::newRow("portBox") << QStringLiteral("portBox") << sized << none;
    QTest::newRow("label_2") << QStringLiteral("label_2") << aligned << none;
    QTest::newRow("baudRateBox") << QStringLiteral("baudRateBox") << sized << none;
    QTest::newRow("PortLabel") << QStringLiteral("PortLabel") << aligned << none;
    QTest::newRow("OpenButton") << QStringLiteral("OpenButton") << labelled << none;
    QTest::newRow("CloseButton") << QStringLiteral("CloseButton") << labelled << none;
    QTest::newRow("label_3") << QStringLiteral("label_3") << labelled << none;
    // Setting the text moves the cursor to its end; the tooltip says what of the callsign goes out.
    QTest::newRow("Callsign") << QStringLiteral("Callsign")
                              << labelled + QStringList{QStringLiteral("cursorPosition"), QStringLiteral("toolTip")}
                              << none;
    QTest::newRow("sendButton") << QStringLiteral("sendButton") << labelled << none;
}

void DialogFormTest::noOtherPropertiesSet()
{
    QFETCH(QString, name);
    QFETCH(QStringList, setByForm);

    // The bare form: the tester fills the boxes and disables a button on top of it.
    BareForm bare;
    QWidget *widget = bare.widget(name);
    QVERIFY(widget);
    Reference reference(widget, &bare.window);
    QVERIFY(reference.widget);

    QStringList differing;
    const QMetaObject *meta = widget->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isWritable() || qstrcmp(property.name(), "objectName") == 0
            || setByForm.contains(QLatin1String(property.name())))
            continue;
        const QVariant value = property.read(widget);
        const QVariant defaultValue = property.read(reference.widget.get());
        if (!sameValue(value, defaultValue))
            differing.append(QStringLiteral("%1: %2 instead of %3")
                                     .arg(QLatin1String(property.name()), valueText(value), valueText(defaultValue)));
    }
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QStringLiteral("; "))));
}

void DialogFormTest::onlyQuitIsConnected_data()
{
    noOtherPropertiesSet_data();
}

void DialogFormTest::onlyQuitIsConnected()
{
    QFETCH(QString, name);
    QFETCH(QStringList, setByForm);
    QFETCH(QStringList, connectedSignals);

    BareForm bare;
    QWidget *widget = bare.widget(name);
    QVERIFY(widget);
    // Widgets connect to some of their own signals, setting a text among other things: a
    // reference given the same properties shows which connections are the widget's own.
    Reference reference(widget, &bare.window);
    QVERIFY(reference.widget);
    for (const QString &property : setByForm) {
        const QByteArray propertyName = property.toLatin1();
        reference.widget->setProperty(propertyName.constData(), widget->property(propertyName.constData()));
    }

    QStringList added;
    const QMetaObject *meta = widget->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // A signal with a default argument also appears without it, sharing its connections.
        if (method.methodType() != QMetaMethod::Signal || (method.attributes() & QMetaMethod::Cloned))
            continue;
        const int count = ProtectedAccess::receiverCount(widget, method)
                - ProtectedAccess::receiverCount(reference.widget.get(), method);
        for (int c = 0; c < count; ++c)
            added.append(QString::fromLatin1(method.methodSignature()));
        if (count < 0)
            added.append(QStringLiteral("fewer than a fresh one on ") + QString::fromLatin1(method.methodSignature()));
    }
    QCOMPARE(added, connectedSignals);
}

void DialogFormTest::namedObjects()
{
    BareForm bare;
    QStringList named;
    for (const QObject *object : bare.window.findChildren<QObject *>()) {
        // Qt's own parts of a widget carry qt_ names.
        if (!object->objectName().isEmpty() && !object->objectName().startsWith(QLatin1String("qt_")))
            named.append(object->objectName());
    }
    named.sort();
    QStringList expected = formWidgets + formLayouts;
    expected.sort();
    // Spacers are no objects and have no names; nothing else is named.
    QCOMPARE(named, expected);
}

void DialogFormTest::layouts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QString>("parentLayout"); // empty: layoutWidget's own
    QTest::addColumn<QStringList>("items");

    const auto row = [](const char *name, const char *className, const char *parentLayout, const char *items) {
        QTest::newRow(name) << QString::fromLatin1(name) << QByteArray(className) << QString::fromLatin1(parentLayout)
                            << QString::fromLatin1(items).split(QLatin1String(", "));
    };
    row("horizontalLayout_6", "QHBoxLayout", "", "layout verticalLayout_4, layout verticalLayout");
    row("verticalLayout_4", "QVBoxLayout", "horizontalLayout_6", "widget label_4, widget recvEdit");
    row("verticalLayout", "QVBoxLayout", "horizontalLayout_6",
        "layout horizontalLayout_5, layout horizontalLayout_2, layout horizontalLayout, spacer, layout "
        "verticalLayout_3");
    row("horizontalLayout_5", "QHBoxLayout", "verticalLayout", "widget label, widget portBox");
    row("horizontalLayout_2", "QHBoxLayout", "verticalLayout", "widget label_2, widget baudRateBox");
    row("horizontalLayout", "QHBoxLayout", "verticalLayout", "widget PortLabel, widget OpenButton, widget CloseButton");
    row("verticalLayout_3", "QVBoxLayout", "verticalLayout", "layout horizontalLayout_3, layout horizontalLayout_4");
    row("horizontalLayout_3", "QHBoxLayout", "verticalLayout_3", "widget label_3, widget Callsign");
    row("horizontalLayout_4", "QHBoxLayout", "verticalLayout_3", "spacer, widget sendButton");
}

void DialogFormTest::layouts()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, className);
    QFETCH(QString, parentLayout);
    QFETCH(QStringList, items);

    TesterWindow tester;
    QWidget *layoutWidget = tester.dialog.findChild<QWidget *>(QStringLiteral("layoutWidget"));
    QVERIFY(layoutWidget);
    auto *layout = tester.dialog.findChild<QBoxLayout *>(name);
    QVERIFY(layout);
    QCOMPARE(QByteArray(layout->metaObject()->className()), className);
    if (parentLayout.isEmpty()) {
        QCOMPARE(layoutWidget->layout(), layout);
        QCOMPARE(layout->parent(), layoutWidget);
    } else {
        QVERIFY(layout->parent());
        QCOMPARE(layout->parent()->objectName(), parentLayout);
    }
    // Every layout, nested ones too, lays out within layoutWidget.
    QCOMPARE(layout->parentWidget(), layoutWidget);

    QCOMPARE(layout->spacing(), 6);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));

    QStringList found;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        found.append(describe(item));
        QCOMPARE(layout->stretch(i), 0);
        QCOMPARE(int(item->alignment()), 0);
        if (QWidget *widget = item->widget())
            QCOMPARE(widget->parentWidget(), layoutWidget);
    }
    QCOMPARE(found, items);
}

void DialogFormTest::spacers_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("sizeHint");
    QTest::addColumn<QSizePolicy::Policy>("horizontal");
    QTest::addColumn<QSizePolicy::Policy>("vertical");

    QTest::newRow("vertical, above the callsign")
            << QStringLiteral("verticalLayout") << 3 << QSize(20, 40) << QSizePolicy::Minimum << QSizePolicy::Expanding;
    QTest::newRow("horizontal, left of Transmit") << QStringLiteral("horizontalLayout_4") << 0 << QSize(48, 20)
                                                  << QSizePolicy::Expanding << QSizePolicy::Minimum;
}

void DialogFormTest::spacers()
{
    QFETCH(QString, layout);
    QFETCH(int, index);
    QFETCH(QSize, sizeHint);
    QFETCH(QSizePolicy::Policy, horizontal);
    QFETCH(QSizePolicy::Policy, vertical);

    TesterWindow tester;
    auto *box = tester.dialog.findChild<QBoxLayout *>(layout);
    QVERIFY(box);
    QSpacerItem *spacer = box->itemAt(index)->spacerItem();
    QVERIFY(spacer);
    QCOMPARE(spacer->sizeHint(), sizeHint);
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), horizontal);
    QCOMPARE(spacer->sizePolicy().verticalPolicy(), vertical);
    QCOMPARE(spacer->expandingDirections(), horizontal == QSizePolicy::Expanding ? Qt::Horizontal : Qt::Vertical);
}

void DialogFormTest::geometry_data()
{
    QTest::addColumn<QSize>("windowSize"); // empty: as built

    QTest::newRow("as built") << QSize();
    QTest::newRow("larger") << QSize(900, 600);
    QTest::newRow("smaller") << QSize(300, 150);
}

void DialogFormTest::geometry()
{
    QFETCH(QSize, windowSize);

    TesterWindow tester;
    if (windowSize.isValid()) {
        tester.dialog.resize(windowSize);
        QTest::qWait(50);
        QCOMPARE(tester.dialog.size(), QSize(551, 295));
    }
    // Placed by hand, the two children of the window stay where the form put them.
    QCOMPARE(tester.dialog.findChild<QWidget *>(QStringLiteral("QuitButton"))->geometry(), QRect(460, 260, 75, 27));
    QWidget *layoutWidget = tester.dialog.findChild<QWidget *>(QStringLiteral("layoutWidget"));
    QCOMPARE(layoutWidget->geometry(), QRect(34, 14, 506, 221));
    QCOMPARE(tester.dialog.layout(), nullptr);

    // Within it the layouts place everything side by side: received text left of the controls.
    QVERIFY(tester.recvEdit->geometry().right() < tester.portBox->geometry().left());
    QVERIFY(layoutWidget->rect().contains(tester.recvEdit->geometry()));
    QVERIFY(layoutWidget->rect().contains(tester.sendButton->geometry()));
}

// The form's size, and no other: what the window system is told, so that the frame cannot be
// dragged; with the window flags any dialog has, and no size grip.
void DialogFormTest::keepsItsSize()
{
    TesterWindow tester;
    const QSize formSize(551, 295);
    QCOMPARE(tester.dialog.minimumSize(), formSize);
    QCOMPARE(tester.dialog.maximumSize(), formSize);
    QVERIFY(tester.dialog.windowHandle());
    QCOMPARE(tester.dialog.windowHandle()->minimumSize(), formSize);
    QCOMPARE(tester.dialog.windowHandle()->maximumSize(), formSize);
    QVERIFY(!tester.dialog.isSizeGripEnabled());
    QCOMPARE(tester.dialog.windowFlags(), QDialog().windowFlags());
}

void DialogFormTest::focusChain_data()
{
    addFormAndTesterRows();
}

void DialogFormTest::focusChain()
{
    QFETCH(bool, bare);
    const ShownForm shown(bare);
    QVERIFY(shown.isExposed());
    QWidget *window = shown.window;

    // As Tab walks it: a widget that hands its focus on, like an editable box's line edit, is passed over.
    QStringList chain;
    for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            chain = appendCollapsed(chain, formNameOf(w, window));
    }
    QCOMPARE(chain, focusOrder);
}

void DialogFormTest::focusMovesInOrder_data()
{
    QTest::addColumn<bool>("bare");
    QTest::addColumn<QStringList>("order");

    // On the bare form every control is enabled, so each takes its turn.
    QTest::newRow("form on a plain dialog") << true << focusOrder;
    // The tester starts with the port closed and "Close Port" disabled, passed over.
    QStringList withoutClose = focusOrder;
    withoutClose.removeOne(QStringLiteral("CloseButton"));
    QTest::newRow("tester window") << false << withoutClose;
}

void DialogFormTest::focusMovesInOrder()
{
    QFETCH(bool, bare);
    QFETCH(QStringList, order);

    const ShownForm shown(bare);
    QVERIFY(shown.isExposed());
    QWidget *window = shown.window;
    QWidget *quit = window->findChild<QWidget *>(QStringLiteral("QuitButton"));
    quit->setFocus();
    QCOMPARE(window->focusWidget(), quit);

    // Moved by the window, as Tab does: the received text would take a Tab as text itself.
    QStringList visited{formNameOf(window->focusWidget(), window)};
    for (int i = 0; i < order.size(); ++i) {
        QVERIFY(ProtectedAccess::moveFocusOn(window));
        visited.append(formNameOf(window->focusWidget(), window));
    }
    // Round once, and back to the start.
    QCOMPARE(visited, order + QStringList{order.constFirst()});
}

void DialogFormTest::keyboardGoesRound_data()
{
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<bool>("backwards");

    QTest::newRow("Tab, port closed") << false << false;
    QTest::newRow("Shift+Tab, port closed") << false << true;
    // "Close Port" enabled takes its turn, "Open Port" disabled is passed over. The port opened is
    // a pseudo-terminal, which Windows does not have.
#ifdef Q_OS_UNIX
    QTest::newRow("Tab, port open") << true << false;
    QTest::newRow("Shift+Tab, port open") << true << true;
#endif
}

// Keys pressed in the tester's window, as a user goes round it: each enabled control in the
// form's order, the received text included, and Shift+Tab in exactly the reverse order.
void DialogFormTest::keyboardGoesRound()
{
    QFETCH(bool, portOpen);
    QFETCH(bool, backwards);

    TesterWindow tester;
    QWidget *window = &tester.dialog;
#ifdef Q_OS_UNIX
    PseudoTerminal device;
    if (portOpen) {
        QVERIFY(device.isValid());
        tester.open(device.devicePath());
        QVERIFY(tester.isShownOpen());
    }
#endif
    QStringList order = focusOrder;
    order.removeOne(portOpen ? QStringLiteral("OpenButton") : QStringLiteral("CloseButton"));
    if (backwards)
        std::reverse(order.begin() + 1, order.end());

    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->findChild<QWidget *>(QStringLiteral("QuitButton"))->setFocus();
    QStringList visited{formNameOf(QApplication::focusWidget(), window)};
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        visited.append(formNameOf(QApplication::focusWidget(), window));
    }
    QCOMPARE(visited, order + QStringList{order.constFirst()});
    // The keys moved the focus only: nothing was typed into the received text on the way.
    QCOMPARE(tester.recvEdit->toPlainText(), QString());
}

void DialogFormTest::receivedTextIsEditable()
{
    TesterWindow tester;
    QVERIFY(!tester.recvEdit->isReadOnly());
    QVERIFY(tester.recvEdit->textInteractionFlags() & Qt::TextEditable);
    QTest::keyClicks(tester.recvEdit, QStringLiteral("notes 1"));
    QCOMPARE(tester.recvEdit->toPlainText(), QStringLiteral("notes 1"));
    QTest::keyClick(tester.recvEdit, Qt::Key_Backspace);
    QCOMPARE(tester.recvEdit->toPlainText(), QStringLiteral("notes "));
}

void DialogFormTest::receivedTextRefusesDrop_data()
{
    QTest::addColumn<bool>("throughPlatform");
    QTest::addColumn<bool>("acceptingControl");
    QTest::newRow("window events, as built") << false << false;
    // Shows the drag reaches the edit at all: with drops allowed, the same drag inserts its text.
    QTest::newRow("window events, control: drops allowed") << false << true;
    QTest::newRow("platform drag, as built") << true << false;
    QTest::newRow("platform drag, control: drops allowed") << true << true;
}

void DialogFormTest::receivedTextRefusesDrop()
{
    QFETCH(bool, throughPlatform);
    QFETCH(bool, acceptingControl);

    TesterWindow tester;
    QPlainTextEdit *edit = tester.recvEdit;
    QTest::keyClicks(edit, QStringLiteral("kept"));
    if (acceptingControl)
        edit->setAcceptDrops(true);
    else
        QVERIFY(!edit->acceptDrops());

    bool dropped = false;
    if (throughPlatform) {
        // Other platforms may take the pointer from elsewhere than the events sent here.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("The drag is driven as under X only");
        dropped = dragThroughPlatform(edit->viewport(), QStringLiteral("DROPPED")) != Qt::IgnoreAction;
    } else {
        dropped = dragTextOnto(edit->viewport(), QStringLiteral("DROPPED"));
    }
    QCOMPARE(dropped, acceptingControl);
    if (acceptingControl)
        QVERIFY(edit->toPlainText().contains(QLatin1String("DROPPED")));
    else
        QCOMPARE(edit->toPlainText(), QStringLiteral("kept"));
}

void DialogFormTest::quitClosesTheWindow()
{
    BareForm bare;
    bare.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bare.window));

    int closeEvents = 0;
    struct CloseCounter : QObject
    {
        explicit CloseCounter(int &counted)
            : count(counted)
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Close)
                ++count;
            return false;
        }
        int &count;
    } counter(closeEvents);
    bare.window.installEventFilter(&counter);
    QSignalSpy finished(&bare.window, &QDialog::finished);
    QSignalSpy rejected(&bare.window, &QDialog::rejected);
    QSignalSpy accepted(&bare.window, &QDialog::accepted);
    QPointer<QDialog> alive(&bare.window);

    QTest::mouseClick(bare.form.QuitButton, Qt::LeftButton);

    QVERIFY(!bare.window.isVisible());
    // close(), not merely hide() or reject(): the window is asked with a close event.
    QCOMPARE(closeEvents, 1);
    // A dialog closed by close() is rejected.
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.constFirst().constFirst().toInt(), int(QDialog::Rejected));
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(bare.window.result(), int(QDialog::Rejected));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive);
}

QTEST_MAIN(DialogFormTest)
#include "tst_dialogform.moc"
