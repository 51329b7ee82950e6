#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>

#include <iterator>
#include <optional>
#include <utility>

// The committed icon files: the Windows .ico read byte by byte (Qt's ICO plugin may be absent), the
// freedesktop PNGs and SVG, and the resource script that puts the .ico into the executable.
class IconTest : public QObject
{
    Q_OBJECT

private slots:
    void icoDirectory();
    void icoImage_data();
    void icoImage();
    void hicolorPng_data();
    void hicolorPng();
    void scalableSvg();
    void resourceCompiles();
    void resourceHoldsIcon();

private:
    void findWindres(QStringList *command);
    void compileResource(const QStringList &command, const QString &format, const QString &output);
};

namespace {

const QString iconDir = QStringLiteral(PELKOR_ICON_DIR);
const QString icoPath = iconDir + QStringLiteral("/pelkor-tester.ico");
const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const int sizes[] = {256, 128, 64, 48, 32, 16};
const int icoHeaderSize = 6;
const int icoEntrySize = 16;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint16 u16(const QByteArray &data, int pos)
{
    return qFromLittleEndian<quint16>(data.constData() + pos);
}

quint32 u32(const QByteArray &data, int pos)
{
    return qFromLittleEndian<quint32>(data.constData() + pos);
}

QString hicolorPath(int size)
{
    return QStringLiteral("%1/hicolor/%2x%2/apps/pelkor-tester.png").arg(iconDir).arg(size);
}

// A 32-bit BMP image as .ico files hold it: bottom-up BGRA rows after the header, then the AND mask.
QImage decodeDib(const QByteArray &dib, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        const char *row = dib.constData() + 40 + (size - 1 - y) * size * 4;
        for (int x = 0; x < size; ++x) {
            const auto *p = reinterpret_cast<const uchar *>(row + 4 * x);
            image.setPixel(x, y, qRgba(p[2], p[1], p[0], p[3]));
        }
    }
    return image;
}

// One entry of a compiled .res file; ids are written "#n", names as they are.
struct Resource
{
    QString type;
    QString name;
    QByteArray data;
};

std::optional<QString> readResourceId(const QByteArray &res, int &pos, int end)
{
    if (pos + 4 > end)
        return std::nullopt;
    if (u16(res, pos) == 0xFFFF) {
        const quint16 id = u16(res, pos + 2);
        pos += 4;
        return QStringLiteral("#%1").arg(id);
    }
    QString name;
    for (; pos + 2 <= end; pos += 2) {
        const quint16 c = u16(res, pos);
        if (c == 0) {
            pos += 2;
            return name;
        }
        name += QChar(c);
    }
    return std::nullopt;
}

std::optional<QList<Resource>> parseRes(const QByteArray &res)
{
    QList<Resource> resources;
    int pos = 0;
    while (pos < res.size()) {
        if (pos + 8 > res.size())
            return std::nullopt;
        const quint32 dataSize = u32(res, pos);
        const quint32 headerSize = u32(res, pos + 4);
        if (headerSize < 8 || pos + qint64(headerSize) + dataSize > res.size())
            return std::nullopt;
        const int headerEnd = pos + int(headerSize);
        int field = pos + 8;
        const std::optional<QString> type = readResourceId(res, field, headerEnd);
        const std::optional<QString> name = readResourceId(res, field, headerEnd);
        if (!type || !name)
            return std::nullopt;
        resources.append({*type, *name, res.mid(headerEnd, int(dataSize))});
        pos = (headerEnd + int(dataSize) + 3) & ~3;
    }
    return resources;
}

} // namespace

void IconTest::icoDirectory()
{
    const QByteArray ico = readAll(icoPath);
    QVERIFY2(ico.size() > icoHeaderSize, qPrintable(icoPath));
    QCOMPARE(u16(ico, 0), quint16(0)); // reserved
    QCOMPARE(u16(ico, 2), quint16(1)); // icon, not cursor
    QCOMPARE(int(u16(ico, 4)), int(std::size(sizes)));

    // Each image lies after the directory, inside the file, and apart from the others.
    const int directoryEnd = icoHeaderSize + icoEntrySize * int(std::size(sizes));
    QVERIFY(ico.size() >= directoryEnd);
    QList<std::pair<quint32, quint32>> ranges;
    for (int i = 0; i < int(std::size(sizes)); ++i) {
        const int entry = icoHeaderSize + icoEntrySize * i;
        const quint32 bytes = u32(ico, entry + 8);
        const quint32 offset = u32(ico, entry + 12);
        QVERIFY2(bytes > 0, qPrintable(QStringLiteral("entry %1 is empty").arg(i)));
        QVERIFY2(offset >= quint32(directoryEnd) && qint64(offset) + bytes <= ico.size(),
                 qPrintable(QStringLiteral("entry %1 at %2+%3 outside the file").arg(i).arg(offset).arg(bytes)));
        for (const auto &[otherOffset, otherBytes] : ranges)
            QVERIFY2(offset + bytes <= otherOffset || otherOffset + otherBytes <= offset,
                     qPrintable(QStringLiteral("entry %1 overlaps another").arg(i)));
        ranges.append({offset, bytes});
    }
}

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

    const QByteArray ico = readAll(icoPath);
    const int entry = icoHeaderSize + icoEntrySize * index;
    QVERIFY(ico.size() >= entry + icoEntrySize);
    const auto field = [&](int pos) {
        return int(uchar(ico.at(entry + pos)));
    };
    QCOMPARE(field(0), size % 256); // width, 0 standing for 256
    QCOMPARE(field(1), size % 256); // height
    QCOMPARE(field(2), 0); // no palette
    QCOMPARE(field(3), 0); // reserved
    QCOMPARE(u16(ico, entry + 4), quint16(1)); // planes
    QCOMPARE(u16(ico, entry + 6), quint16(32)); // bit count
    const quint32 bytes = u32(ico, entry + 8);
    const quint32 offset = u32(ico, entry + 12);
    QVERIFY(qint64(offset) + bytes <= ico.size());
    const QByteArray data = ico.mid(int(offset), int(bytes));

    QImage image;
    if (data.startsWith(pngSignature)) {
        image = QImage::fromData(data, "PNG");
        QVERIFY2(!image.isNull(), "PNG entry does not decode");
    } else {
        // Windows Vista and later look for the large image as PNG.
        QVERIFY2(size < 256, "the 256 px image must be stored as PNG");
        QVERIFY(data.size() >= 40);
        QCOMPARE(u32(data, 0), quint32(40)); // BITMAPINFOHEADER
        QCOMPARE(qint32(u32(data, 4)), size);
        QCOMPARE(qint32(u32(data, 8)), 2 * size); // colours and AND mask together
        QCOMPARE(u16(data, 12), quint16(1));
        QCOMPARE(u16(data, 14), quint16(32));
        QCOMPARE(u32(data, 16), quint32(0)); // uncompressed
        const int maskStride = (size + 31) / 32 * 4;
        QCOMPARE(data.size(), 40 + size * size * 4 + maskStride * size);
        image = decodeDib(data, size);

        // Readers that ignore alpha use the mask: fully transparent pixels must be masked out,
        // opaque ones not.
        const char *mask = data.constData() + 40 + size * size * 4;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const bool masked = uchar(mask[(size - 1 - y) * maskStride + x / 8]) & (0x80 >> (x % 8));
                const int alpha = qAlpha(image.pixel(x, y));
                if (alpha == 0 || alpha == 255)
                    QVERIFY2(masked == (alpha == 0), qPrintable(QStringLiteral("mask wrong at %1,%2").arg(x).arg(y)));
            }
        }
    }
    QCOMPARE(image.size(), QSize(size, size));

    // Same artwork as the theme icon of that size: catches flipped rows, swapped channels and a
    // .ico left behind when the PNGs were made again.
    const QImage reference(hicolorPath(size));
    QVERIFY(!reference.isNull());
    QVERIFY(image.convertToFormat(QImage::Format_ARGB32) == reference.convertToFormat(QImage::Format_ARGB32));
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

    const QByteArray png = readAll(hicolorPath(size));
    QVERIFY2(png.startsWith(pngSignature), qPrintable(hicolorPath(size)));
    QVERIFY(png.size() > 26);
    QCOMPARE(int(png.at(24)), 8); // bits per channel
    QCOMPARE(int(png.at(25)), 6); // RGBA

    const QImage image = QImage::fromData(png, "PNG");
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());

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

void IconTest::compileResource(const QStringList &command, const QString &format, const QString &output)
{
    // Run elsewhere, as the build does, so that the icon path has to resolve against the .rc.
    QProcess windres;
    windres.setWorkingDirectory(QFileInfo(output).path());
    windres.start(command.first(),
                  command.mid(1) << QStringLiteral("-O") << format << QStringLiteral("-i")
                                 << QStringLiteral(PELKOR_RC_FILE) << QStringLiteral("-o") << output);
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
    compileResource(command, QStringLiteral("coff"), object);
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

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString resFile = dir.filePath(QStringLiteral("pelkor-tester.res"));
    compileResource(command, QStringLiteral("res"), resFile);
    if (QTest::currentTestFailed())
        return;

    const std::optional<QList<Resource>> resources = parseRes(readAll(resFile));
    QVERIFY2(resources, "windres wrote a .res that does not parse");
    const auto find = [&](const QString &type, const QString &name) -> const Resource * {
        for (const Resource &resource : *resources) {
            if (resource.type == type && resource.name == name)
                return &resource;
        }
        return nullptr;
    };

    // The group (RT_GROUP_ICON) repeats the .ico directory, naming each image (RT_ICON) by id.
    const Resource *group = find(QStringLiteral("#14"), QStringLiteral("IDI_ICON1"));
    QVERIFY2(group, "no icon group IDI_ICON1");
    const QByteArray ico = readAll(icoPath);
    QVERIFY(ico.size() > icoHeaderSize);
    const int count = u16(ico, 4);
    QVERIFY(ico.size() >= icoHeaderSize + icoEntrySize * count);
    const int groupEntrySize = 14;
    QCOMPARE(group->data.size(), icoHeaderSize + groupEntrySize * count);
    QCOMPARE(group->data.left(icoHeaderSize), ico.left(icoHeaderSize));
    for (int i = 0; i < count; ++i) {
        const int icoEntry = icoHeaderSize + icoEntrySize * i;
        const int groupEntry = icoHeaderSize + groupEntrySize * i;
        QCOMPARE(group->data.mid(groupEntry, 12), ico.mid(icoEntry, 12));
        const Resource *image
                = find(QStringLiteral("#3"), QStringLiteral("#%1").arg(u16(group->data, groupEntry + 12)));
        QVERIFY2(image, qPrintable(QStringLiteral("image %1 of the group is missing").arg(i)));
        QVERIFY(image->data == ico.mid(int(u32(ico, icoEntry + 12)), int(u32(ico, icoEntry + 8))));
    }
}

QTEST_GUILESS_MAIN(IconTest)
#include "tst_icon.moc"
