#include "render/canvas.h"

#include "render/textured_triangle.h"

#include <QPainterPath>
#include <cmath>

void Hasher::add(const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
}

void Hasher::add(const QTransform& t)
{
    const double m[9] = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()};
    add(m, sizeof m);
}

void Hasher::add(const QRectF& r)
{
    const double v[4] = {r.x(), r.y(), r.width(), r.height()};
    add(v, sizeof v);
}

void Hasher::add(QPointF p)
{
    const double v[2] = {p.x(), p.y()};
    add(v, sizeof v);
}

void Hasher::add(const QColor& c)
{
    add(quint64(c.rgba64()));
}

void Hasher::add(const QString& s)
{
    add(int(s.size()));
    add(s.constData(), size_t(s.size()) * sizeof(QChar));
}

namespace {
enum Op { TEXTURE = 1, POLYGON, STROKE, FAN };
} // namespace

Canvas::Canvas(QSize device_size) : device(device_size)
{
    hasher.add(device.width());
    hasher.add(device.height());
}

Canvas::Canvas(QImage& image, QPoint image_origin, QSize device_size)
    : target(&image), origin(image_origin), device(device_size)
{
}

Canvas::~Canvas() = default;

QPainter& Canvas::painter()
{
    if (!open_painter) {
        open_painter.emplace(target);
        open_painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    }
    open_painter->setTransform(transform * QTransform::fromTranslate(-origin.x(), -origin.y()));
    return *open_painter;
}

void Canvas::touch(const QRectF& device_rect)
{
    if (device_rect.isEmpty() || !std::isfinite(device_rect.width()) || !std::isfinite(device_rect.height()))
        return;
    // Antialiased edges and bilinear sampling reach a pixel or so past the shape.
    const QRectF grown = device_rect.adjusted(-2, -2, 2, 2) & QRectF(-4, -4, device.width() + 8, device.height() + 8);
    if (grown.isEmpty())
        return;
    const QRect r(QPoint(int(std::floor(grown.left())), int(std::floor(grown.top()))),
                  QPoint(int(std::ceil(grown.right())), int(std::ceil(grown.bottom()))));
    touched |= r;
}

void Canvas::draw_texture(const Texture& texture, const QRectF& dest)
{
    if (texture.image.isNull() || texture.size.isEmpty() || dest.isEmpty())
        return;
    const double sx = dest.width() / texture.size.width(), sy = dest.height() / texture.size.height();
    const QRectF sub(dest.x() + texture.origin.x() * sx, dest.y() + texture.origin.y() * sy,
                     texture.image.width() * sx, texture.image.height() * sy);
    if (measuring()) {
        hasher.add(int(TEXTURE));
        hasher.add(texture.serial);
        hasher.add(transform);
        hasher.add(sub);
        touch(transform.mapRect(sub));
        return;
    }
    painter().drawImage(sub, texture.image);
}

void Canvas::fill_polygon(const QPolygonF& polygon, const QColor& color)
{
    if (polygon.size() < 3)
        return;
    if (measuring()) {
        hasher.add(int(POLYGON));
        hasher.add(transform);
        hasher.add(color);
        hasher.add(polygon.constData(), size_t(polygon.size()) * sizeof(QPointF));
        touch(transform.map(polygon).boundingRect());
        return;
    }
    QPainter& p = painter();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(polygon);
}

void Canvas::stroke(const QPolygonF& points, const QColor& color, double width, bool closed)
{
    if (points.size() < 2)
        return;
    if (measuring()) {
        hasher.add(int(STROKE));
        hasher.add(transform);
        hasher.add(color);
        hasher.add(width);
        hasher.add(int(closed));
        hasher.add(points.constData(), size_t(points.size()) * sizeof(QPointF));
        // Mitres of sharp corners reach further than half the width.
        const double reach = width * 2;
        touch(transform.mapRect(points.boundingRect().adjusted(-reach, -reach, reach, reach)));
        return;
    }
    QPainter& p = painter();
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (closed)
        p.drawPolygon(points);
    else
        p.drawPolyline(points);
}

void Canvas::draw_fan(const Fan& fan, std::span<const FanSource> sources)
{
    if (measuring()) {
        hasher.add(int(FAN));
        hasher.add(transform);
        hasher.add(fan.stretch);
        hasher.add(fan.centre);
        hasher.add(fan.centre_uv);
        QPolygonF hull;
        hull << fan.centre;
        for (int k = 0; k < 8; ++k) {
            hasher.add(fan.unwarped[size_t(k)]);
            hasher.add(fan.warped[size_t(k)]);
            hasher.add(fan.uv[size_t(k)]);
            hull << fan.warped[size_t(k)];
        }
        for (const FanSource& s : sources) {
            hasher.add(s.texture->serial);
            hasher.add(s.k);
            hasher.add(s.alpha);
        }
        touch(transform.map(hull).boundingRect());
        return;
    }
    if (open_painter)
        open_painter.reset(); // the triangles write the pixels directly

    const QTransform to_target = transform * QTransform::fromTranslate(-origin.x(), -origin.y());
    TexelSource texels[8];
    size_t n = 0;
    for (const FanSource& s : sources) {
        if (n == 8 || s.texture->image.isNull())
            continue;
        const double k = std::clamp(s.k, 0.0, 1.0), a = std::clamp(s.alpha, 0.0, 1.0);
        texels[n++] = {&s.texture->image, s.texture->origin, int(std::lround(k * a * 256)),
                       int(std::lround(a * 256))};
    }
    if (n == 0)
        return;
    const std::span<const TexelSource> used(texels, n);

    // Triangles whose corners did not move share the stretched map, so an
    // unmoved fan paints exactly the stretched texture.
    bool invertible = false;
    const QTransform stretched = (fan.stretch * to_target).inverted(&invertible);
    for (int k = 0; k < 8; ++k) {
        const int k2 = (k + 1) % 8;
        const QPointF corners_model[3] = {fan.centre, fan.warped[size_t(k)], fan.warped[size_t(k2)]};
        const QPointF corners[3] = {to_target.map(corners_model[0]), to_target.map(corners_model[1]),
                                    to_target.map(corners_model[2])};
        QTransform to_texel;
        if (fan.warped[size_t(k)] == fan.unwarped[size_t(k)] && fan.warped[size_t(k2)] == fan.unwarped[size_t(k2)]) {
            if (!invertible)
                continue;
            to_texel = stretched;
        } else {
            const QPointF uv[3] = {fan.centre_uv, fan.uv[size_t(k)], fan.uv[size_t(k2)]};
            if (!triangle_map(corners, uv, to_texel))
                continue;
        }
        draw_textured_triangle(*target, corners, to_texel, used);
    }
}
