// SPDX-License-Identifier: GPL-3.0-or-later

#include "testerwindow.h"

#include <QImage>
#include <QTest>
#include <QWindow>

namespace {

// The sizes of the icon the window gives the X server, read back through Xlib; empty where
// there is no Xlib or no such property.
QList<QSize> x11IconSizes(unsigned long window);

} // namespace

// The window carries the application icon itself, in every size a window shows, also when run from the build
// tree where no desktop entry names it.
class WindowIconTest : public QObject
{
    Q_OBJECT

private slots:
    void iconHasEverySize();
    void xServerGetsTheIcon();
};

void WindowIconTest::iconHasEverySize()
{
    TesterWindow tester;
    const QIcon icon = tester.dialog.windowIcon();
    QVERIFY(!icon.isNull());
    for (const int size : {16, 32, 48, 64}) {
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
        const QImage shown
                = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage file = QImage(QStringLiteral(PELKOR_ICON_DIR "/hicolor/%1x%1/apps/pelkor-tester.png").arg(size))
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!file.isNull());
        QCOMPARE(shown, file);
    }
    // The window's handle has it too, which the platform passes on to the desktop.
    QVERIFY(!tester.dialog.windowHandle()->icon().isNull());
}

void WindowIconTest::xServerGetsTheIcon()
{
#ifndef PELKOR_HAVE_XLIB
    QSKIP("Built without Xlib");
#endif
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("The icon is read back from an X server");
    TesterWindow tester;
    // _NET_WM_ICON, which X11 desktops show in the task bar and the window's title.
    QTRY_VERIFY(!x11IconSizes(tester.dialog.winId()).isEmpty());
    const QList<QSize> sizes = x11IconSizes(tester.dialog.winId());
    QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(48, 48)), qPrintable(QString::number(sizes.size())));
}

QTEST_MAIN(WindowIconTest)
#include "tst_windowicon.moc"

#ifdef PELKOR_HAVE_XLIB
// Last, for Xlib's macros (None, KeyPress, Status...) clash with names in Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

QList<QSize> x11IconSizes(unsigned long window)
{
    QList<QSize> sizes;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return sizes;
    const Atom netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // Width, height, then that many pixels, for each size; format 32 arrives as longs.
    if (XGetWindowProperty(display, window, netWmIcon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data)
                == Success
        && data && format == 32) {
        const auto *values = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long at = 0; at + 2 <= count;) {
            const unsigned long width = values[at];
            const unsigned long height = values[at + 1];
            sizes.append(QSize(int(width), int(height)));
            at += 2 + width * height;
        }
    }
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return sizes;
}

} // namespace
#else
namespace {
QList<QSize> x11IconSizes(unsigned long)
{
    return {};
}
} // namespace
#endif
