// SPDX-License-Identifier: GPL-3.0-or-later

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>

#include <iterator>

// The committed icon files, read with Qt's own image readers: the Windows .ico, the freedesktop
// PNGs and SVG; and the resource script that puts the .ico into the executable, compiled and read
// back by windres.
class IconTest : public QObject
{
    Q_OBJECT

private slots:
    void icoImage_data();
    void icoImage();
    void hicolorPng_data();
    void hicolorPng();
    void scalableSvg();
    void resourceCompiles();
    void resourceHoldsIcon();

private:
    void findWindres(QStringList *command);
    void compileResource(const QStringList &command, const QString &input, const QString &format,
                         const QString &output);
};

namespace {

const QString iconDir = QStringLiteral(PELKOR_ICON_DIR);
const QString icoPath = iconDir + QStringLiteral("/pelkor-tester.ico");
const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const int sizes[] = {256, 128, 64, 48, 32, 16};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString hicolorPath(int size)
{
    return QStringLiteral("%1/hicolor/%2x%2/apps/pelkor-tester.png").arg(iconDir).arg(size);
}

// One image's entry in the .ico directory: width and height (0 standing for 256), colour count
// and reserved byte, then planes, bits per pixel, size and offset of the image data.
struct IcoEntry
{
    QByteArray sizeAndColours;
    int planes = 0;
    int bits = 0;
    quint32 bytes = 0;
    quint32 offset = 0;
};

IcoEntry icoEntry(const QByteArray &ico, int index)
{
    const int pos = 6 + 16 * index;
    if (ico.size() < pos + 16)
        return {};
    const char *entry = ico.constData() + pos;
    return {QByteArray(entry, 4), qFromLittleEndian<quint16>(entry + 4), qFromLittleEndian<quint16>(entry + 6),
            qFromLittleEndian<quint32>(entry + 8), qFromLittleEndian<quint32>(entry + 12)};
}

// Whether some pixel is neither fully transparent nor opaque: the AND mask of a 16- or 24-bit
// image only gives these two, so soft edges mean 32-bit colour with an alpha channel.
bool hasPartialAlpha(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            if (alpha != 0 && alpha != 255)
                return true;
        }
    }
    return false;
}

} // namespace

void IconTest::icoImage_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("size");

    for (int i = 0; i < int(std::size(sizes)); ++i)
        QTest::addRow("%dx%d", sizes[i], sizes[i]) << i << sizes[i];
}

void IconTest::icoImage()
{
    QFETCH(int, index);
    QFETCH(int, size);

    QImageReader reader(icoPath, "ico");
    QCOMPARE(reader.imageCount(), int(std::size(sizes)));
    QVERIFY(reader.jumpToImage(index));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    QVERIFY2(hasPartialAlpha(image), "no soft edges: not a 32-bit image with alpha");

    // Same artwork as the theme icon of that size: catches flipped rows, swapped channels and a
    // .ico left behind when the PNGs were made again. Compared premultiplied: Qt's reader takes the
    // BMP images through premultiplied alpha, which rounds the colour of soft edges by a step.
    const QImage reference(hicolorPath(size));
    QVERIFY(!reference.isNull());
    QVERIFY(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
            == reference.convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // Qt reads both kinds alike, so the first bytes tell how the image is stored: Windows Vista and
    // later look for the large image as PNG, older readers for the others as BMP (a DIB, which starts
    // with the size of its 40-byte header).
    const QByteArray ico = readAll(icoPath);
    const IcoEntry entry = icoEntry(ico, index);
    const QByteArray start = ico.mid(int(entry.offset), pngSignature.size());
    if (size == 256)
        QCOMPARE(start, pngSignature);
    else
        QCOMPARE(start.left(4), QByteArray("\x28\0\0\0", 4));
}

void IconTest::hicolorPng_data()
{
    QTest::addColumn<int>("size");

    for (int size : sizes)
        QTest::addRow("%dx%d", size, size) << size;
}

void IconTest::hicolorPng()
{
    QFETCH(int, size);

    QImageReader reader(hicolorPath(size));
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(reader.size(), QSize(size, size));
    // 8 bits per channel with alpha, as every icon theme reader takes.
    QCOMPARE(reader.imageFormat(), QImage::Format_ARGB32);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));

    // Drawn on a transparent background, not blank and not filled edge to edge.
    bool transparent = false;
    bool opaque = false;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            transparent |= alpha == 0;
            opaque |= alpha == 255;
        }
    }
    QVERIFY(transparent);
    QVERIFY(opaque);
}

void IconTest::scalableSvg()
{
    // Installed as is for the icon theme, so it has to stand on its own as SVG.
    const QByteArray svg = readAll(iconDir + QStringLiteral("/pelkor-tester.svg"));
    QVERIFY(!svg.isEmpty());
    QXmlStreamReader xml(svg);
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name().toString(), QStringLiteral("svg"));
    QCOMPARE(xml.namespaceUri().toString(), QStringLiteral("http://www.w3.org/2000/svg"));
    const QStringList viewBox = xml.attributes().value(QStringLiteral("viewBox")).toString().split(QLatin1Char(' '));
    QCOMPARE(viewBox.size(), 4);
    QCOMPARE(viewBox.at(2), viewBox.at(3)); // square, as theme icons are
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
}

// The windres command line in *command; left empty after skipping, or failing under CI, which
// installs the tool.
void IconTest::findWindres(QStringList *command)
{
    const bool ci = qgetenv("CI") == "true";
    const QString windres = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-windres"));
    if (windres.isEmpty()) {
        const char *reason = "x86_64-w64-mingw32-windres not on PATH (Debian: binutils-mingw-w64-x86-64)";
        if (ci)
            QFAIL(reason);
        QSKIP(reason);
    }
    // windres preprocesses with the MinGW gcc, which binutils alone lacks; the host's cpp does as well.
    QString preprocessor;
    if (QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-gcc")).isEmpty()) {
        preprocessor = QStandardPaths::findExecutable(QStringLiteral("cpp"));
        if (preprocessor.isEmpty()) {
            const char *reason = "neither x86_64-w64-mingw32-gcc nor cpp on PATH to preprocess the .rc";
            if (ci)
                QFAIL(reason);
            QSKIP(reason);
        }
    }
    *command = QStringList{windres};
    if (!preprocessor.isEmpty())
        *command << QStringLiteral("--preprocessor=") + preprocessor;
}

void IconTest::compileResource(const QStringList &command, const QString &input, const QString &format,
                               const QString &output)
{
    // Run elsewhere, as the build does, so that the icon path has to resolve against the .rc.
    QProcess windres;
    windres.setWorkingDirectory(QFileInfo(output).path());
    windres.start(command.first(),
                  command.mid(1) << QStringLiteral("-O") << format << QStringLiteral("-i") << input
                                 << QStringLiteral("-o") << output);
    QVERIFY(windres.waitForFinished(60000));
    QVERIFY2(windres.exitStatus() == QProcess::NormalExit && windres.exitCode() == 0,
             windres.readAllStandardError().constData());
}

void IconTest::resourceCompiles()
{
    QStringList command;
    findWindres(&command);
    if (command.isEmpty())
        return;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString object = dir.filePath(QStringLiteral("pelkor-tester.o"));
    compileResource(command, QStringLiteral(PELKOR_RC_FILE), QStringLiteral("coff"), object);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFileInfo(object).size() > 0);
}

void IconTest::resourceHoldsIcon()
{
    QStringList command;
    findWindres(&command);
    if (command.isEmpty())
        return;

    // Compiled, then written out again as a resource script: windres spells out every resource
    // the executable would carry, the icon group's directory and each image's data in hex words.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString res = dir.filePath(QStringLiteral("pelkor-tester.res"));
    compileResource(command, QStringLiteral(PELKOR_RC_FILE), QStringLiteral("res"), res);
    if (QTest::currentTestFailed())
        return;
    const QString script = dir.filePath(QStringLiteral("decompiled.rc"));
    compileResource(command, res, QStringLiteral("rc"), script);
    if (QTest::currentTestFailed())
        return;
    const QString decompiled = QString::fromLatin1(readAll(script));

    // The group (RT_GROUP_ICON, 14) repeats the .ico's directory and names each image (RT_ICON, 3)
    // by id: width, height, colours and reserved byte as octal escapes, planes, bits, bytes, id.
    const QRegularExpression groupPattern(QStringLiteral(R"re("IDI_ICON1" 14 [^\n]*\nBEGIN\n(.*?)\nEND)re"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch group = groupPattern.match(decompiled);
    QVERIFY2(group.hasMatch(), "no icon group IDI_ICON1");
    const QRegularExpression elementPattern(
            QStringLiteral(R"re("((?:\\[0-7]{3}){4})", (\d+), (\d+), 0x([0-9a-f]+)L, (\d+))re"));
    QRegularExpressionMatchIterator elements = elementPattern.globalMatch(group.captured(1));

    const QByteArray ico = readAll(icoPath);
    for (int i = 0; i < int(std::size(sizes)); ++i) {
        QVERIFY2(elements.hasNext(), qPrintable(QStringLiteral("the group lacks image %1").arg(i)));
        const QRegularExpressionMatch element = elements.next();
        const IcoEntry entry = icoEntry(ico, i);
        QVERIFY(entry.bytes >= 4 && qint64(entry.offset) + entry.bytes <= ico.size());
        QByteArray sizeAndColours;
        for (const QString &octal : element.captured(1).split(QLatin1Char('\\'), Qt::SkipEmptyParts))
            sizeAndColours.append(char(octal.toInt(nullptr, 8)));
        QCOMPARE(sizeAndColours, entry.sizeAndColours);
        QCOMPARE(element.captured(2).toInt(), entry.planes);
        QCOMPARE(element.captured(3).toInt(), entry.bits);
        QCOMPARE(element.captured(4).toUInt(nullptr, 16), entry.bytes);

        // The image it names starts as in the .ico: the executable keeps the 256 px one as PNG.
        const QRegularExpression imagePattern(
                QStringLiteral(R"re(\n%1 3 [^\n]*\nBEGIN\n\s*0x([0-9a-f]+)L)re").arg(element.captured(5)));
        const QRegularExpressionMatch image = imagePattern.match(decompiled);
        QVERIFY2(image.hasMatch(), qPrintable(QStringLiteral("image %1 of the group is missing").arg(i)));
        QCOMPARE(image.captured(1).toUInt(nullptr, 16), qFromLittleEndian<quint32>(ico.constData() + entry.offset));
    }
    QVERIFY2(!elements.hasNext(), "the group has more images than the .ico");
}

QTEST_GUILESS_MAIN(IconTest)
#include "tst_icon.moc"
