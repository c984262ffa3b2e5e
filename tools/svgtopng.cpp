// Renders an SVG file at build time, on the build host:
//   svgtopng SOURCE.svg 48 TARGET.png            a square of 48 pixels
//   svgtopng SOURCE.svg 1.25x TARGET.png         the drawing's own size, scaled
//   svgtopng SOURCE.svg 16,32,256 TARGET.ico     a Windows icon with those sizes
// The build makes the fixed-size icon from the icon's vector source, and for
// Windows, which has no QtSvg, every picture at the usual display scales.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>
#include <optional>

namespace {
QImage render(QSvgRenderer& renderer, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

// An icon file of PNG images, as Windows reads them since Vista.
std::optional<QByteArray> iconFile(QSvgRenderer& renderer, const QList<int>& sizes)
{
    QList<QByteArray> images;
    for (const int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !render(renderer, {size, size}).save(&buffer, "PNG"))
            return std::nullopt;
        images.append(png);
    }
    QByteArray file;
    const auto put16 = [&file](quint16 value) {
        file.append(2, '\0');
        qToLittleEndian(value, file.end() - 2);
    };
    const auto put32 = [&file](quint32 value) {
        file.append(4, '\0');
        qToLittleEndian(value, file.end() - 4);
    };
    put16(0); // reserved
    put16(1); // an icon
    put16(quint16(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = sizes[i];
        file.append(char(size >= 256 ? 0 : size)); // 0 stands for 256
        file.append(char(size >= 256 ? 0 : size));
        file.append(char(0)); // no palette
        file.append(char(0));
        put16(1);  // colour planes
        put16(32); // bits per pixel
        put32(quint32(images[i].size()));
        put32(offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray& png : images)
        file += png;
    return file;
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("usage: svgtopng SOURCE.svg SIZE|SCALEx|SIZE,SIZE... TARGET.png|TARGET.ico\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    const QByteArray size = argv[2];
    const QString target = QString::fromLocal8Bit(argv[3]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "svgtopng: cannot render %s\n", argv[1]);
        return 1;
    }

    bool written = false;
    if (target.endsWith(QLatin1String(".ico"))) {
        QList<int> sizes;
        for (const QByteArray& one : size.split(',')) {
            const int pixels = one.toInt();
            if (pixels <= 0 || pixels > 256) {
                std::fprintf(stderr, "svgtopng: an icon's sizes are 1 to 256 pixels, not %s\n", one.constData());
                return 2;
            }
            sizes.append(pixels);
        }
        const std::optional<QByteArray> icon = iconFile(renderer, sizes);
        QFile file(target);
        written = icon && file.open(QIODevice::WriteOnly) && file.write(*icon) == icon->size() && file.flush();
    } else {
        QSize pixels;
        if (size.endsWith('x')) {
            const double scale = size.chopped(1).toDouble();
            pixels = (QSizeF(renderer.defaultSize()) * scale).toSize();
        } else {
            pixels = QSize(size.toInt(), size.toInt());
        }
        if (pixels.isEmpty()) {
            std::fprintf(stderr, "svgtopng: no size in %s\n", size.constData());
            return 2;
        }
        written = render(renderer, pixels).save(target);
    }
    if (!written) {
        std::fprintf(stderr, "svgtopng: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
