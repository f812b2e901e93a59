#include "render/portrait_renderer.h"

#include <QPainter>

PortraitRenderer::PortraitRenderer() = default;
PortraitRenderer::~PortraitRenderer() = default;

void PortraitRenderer::paint(QPainter& painter, QSize size)
{
    if (background)
        painter.fillRect(QRect(QPoint(), size), QColor(look_text(look, QStringLiteral("bg"), QStringLiteral("#f5f5ed"))));
}

QImage PortraitRenderer::render_image(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, size);
    return image;
}

QTransform PortraitRenderer::base_transform(QSize size) const
{
    const double z = look_number(look, QStringLiteral("zoom"), 1.0);
    const double f = std::min(size.width() / 400.0, size.height() / 330.0) * z;
    return QTransform(f, 0, 0, f, (size.width() - 400 * f) / 2, (size.height() - 330 * f) / 2);
}

QPointF PortraitRenderer::model_point(QPointF widget_point, QSize size) const
{
    return base_transform(size).inverted().map(widget_point);
}

QTransform PortraitRenderer::layer_transform(const QString&) const { return {}; }
QTransform PortraitRenderer::limb_transform(const QString&) const { return {}; }
QRectF PortraitRenderer::part_rect(const QString&) const { return QRectF(0, 0, 400, 330); }
QTransform PortraitRenderer::part_transform(const QString&) const { return {}; }
QStringList PortraitRenderer::layer_order() const { return {}; }
QList<QPointF> PortraitRenderer::hair_handles(const QString&) const { return {}; }
