/*
 * Draws the silhouettes of the code-drawn parts on transparent 800 x 660 images and returns them
 * by file name. draw_contours calls one helper per picture, and each helper opens a ModelPainter
 * on a fresh image, draws in 400 x 330 model units and ends the painter before returning. Only the
 * sticker helper reports failure: it sets the error string and yields a null image while the other
 * pictures are still drawn, so a caller has to look at the error before using the hash.
 */
#include "contours.h"

#include <QFile>
#include <QPainter>
#include <QPolygonF>
#include <QSvgRenderer>

namespace {

// The model canvas is 400 x 330; the artwork twice that.
constexpr double SCALE = 2.0;
const QSize SIZE(800, 660);

QImage blank()
{
    QImage image(SIZE, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A painter in model units over a fresh artwork image.
struct ModelPainter {
    // Must stay declared before `p`: members are built in declaration order, and `p` opens on this
    // image's address.
    QImage image = blank();
    QPainter p{&image};
    ModelPainter()
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(SCALE, SCALE);
    }
};

QImage rear_pair()
{
    ModelPainter m;
    m.p.setPen(Qt::NoPen);
    m.p.setBrush(QColor(0xd1, 0xb9, 0x78));
    const QPointF leaf[] = {{85, 102}, {135, 80}, {116, 98}, {135, 91}, {104, 118}, {83, 121}};
    for (int side : {-1, 1}) {
        QPolygonF polygon;
        // x is a distance from the model's centre line at 200, so 85 lands at 115 on one side and
        // at 285 on the other.
        for (const QPointF& q : leaf)
            polygon << QPointF(200 + side * q.x(), q.y());
        m.p.drawPolygon(polygon);
    }
    m.p.end();
    return m.image;
}

QImage lashes(int flicks)
{
    ModelPainter m;
    const QColor ink(0x49, 0x36, 0x39);
    for (int side : {-1, 1}) {
        const QPointF c(200 + side * 44, 183);
        m.p.setPen(QPen(ink, 2));
        m.p.drawLine(c - QPointF(14, 0), c + QPointF(14, 0));
        m.p.setPen(QPen(ink, 1.7));
        for (int i = 0; i < flicks; ++i) {
            // Three flicks start 10, 6 and 2 units outward from the eye's centre; for side 1 that
            // is x = 254, 250 and 246.
            const QPointF start = c + QPointF(side * (10 - 4 * i), 0);
            m.p.drawLine(start, start + QPointF(side * 3, -5));
        }
    }
    m.p.end();
    return m.image;
}

QImage glasses()
{
    ModelPainter m;
    m.p.setPen(QPen(QColor(0x42, 0x7a, 0x65), 4));
    m.p.setBrush(Qt::NoBrush);
    m.p.drawRect(QRectF(126, 166, 53, 35));
    m.p.drawRect(QRectF(219, 166, 53, 35));
    m.p.drawLine(QPointF(179, 177), QPointF(219, 177));
    m.p.end();
    return m.image;
}

QImage sticker(const QString& path, const QRectF& rect, QString* error)
{
    QSvgRenderer svg(path);
    if (!svg.isValid()) {
        *error = QStringLiteral("cannot render %1").arg(path);
        return {};
    }
    ModelPainter m;
    svg.render(&m.p, rect);
    m.p.end();
    return m.image;
}

} // namespace

QHash<QString, QImage> draw_contours(const QString& gift_dir, QString* error)
{
    QHash<QString, QImage> out;
    out[QStringLiteral("rear-pair")] = rear_pair();
    out[QStringLiteral("lashes-single")] = lashes(1);
    out[QStringLiteral("lashes-fan")] = lashes(3);
    out[QStringLiteral("accessory-glasses")] = glasses();
    for (const char* key : {"star", "ribbon", "flower", "heart"}) {
        const QString k = QString::fromLatin1(key);
        out[QStringLiteral("accessory-") + k] =
            sticker(gift_dir + QLatin1Char('/') + k + QStringLiteral(".svg"),
                    QRectF(217, 86, 53, 53), error);
    }
    out[QStringLiteral("accessory-hat")] =
        sticker(gift_dir + QStringLiteral("/hat.svg"), QRectF(154, 40, 94, 88), error);
    return out;
}
