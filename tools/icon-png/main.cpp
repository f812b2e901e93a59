// Renders the application icon's SVG into a square PNG of one size, for the
// icon theme and the window. Usage: icon-png ICON.svg SIZE OUT.png
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv)
{
    // No application object: the icon has no text, so no fonts are needed.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const int size = args.value(2).toInt();
    QSvgRenderer svg(args.value(1));
    if (args.size() != 4 || size < 1 || size > 1024 || !svg.isValid()) {
        std::fputs("usage: icon-png ICON.svg SIZE OUT.png\n", stderr);
        return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image.save(args[3], "PNG") ? 0 : 1;
}
