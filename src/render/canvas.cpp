#include "render/canvas.h"

#include "render/textured_triangle.h"

#include <QPainterPath>
#include <algorithm>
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

QRect Canvas::device_rect(const QRectF& rect) const
{
    if (rect.isEmpty() || !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
        return {};
    // Antialiased edges and bilinear sampling reach a pixel or so past the shape.
    const QRectF grown = rect.adjusted(-2, -2, 2, 2) & QRectF(-4, -4, device.width() + 8, device.height() + 8);
    if (grown.isEmpty())
        return {};
    return QRect(QPoint(int(std::floor(grown.left())), int(std::floor(grown.top()))),
                 QPoint(int(std::ceil(grown.right())), int(std::ceil(grown.bottom()))));
}

void Canvas::touch(const QRectF& rect)
{
    touched |= device_rect(rect);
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
        const QRectF mapped = transform.mapRect(sub);
        touch(mapped);
        ++operations;
        blit = {};
        // Only a plain translation by whole pixels: the painter blits that
        // without sampling.
        const QPoint at(int(mapped.x()), int(mapped.y()));
        if (transform.type() <= QTransform::TxTranslate && sub.size() == QSizeF(texture.image.size()) &&
            mapped.topLeft() == QPointF(at))
            blit = {&texture, at};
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
        ++operations;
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
        ++operations;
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

namespace {

// What a fan's samples are kept for: its geometry under `transform` over
// the device pixels `bounds`.
quint64 fan_geometry(const Fan& fan, const QTransform& transform, const QRect& bounds)
{
    Hasher geometry;
    geometry.add(transform);
    geometry.add(fan.stretch);
    geometry.add(fan.centre);
    geometry.add(fan.centre_uv);
    for (size_t k = 0; k < 8; ++k) {
        geometry.add(fan.unwarped[k]);
        geometry.add(fan.warped[k]);
        geometry.add(fan.uv[k]);
    }
    geometry.add(QRectF(bounds));
    return geometry.value();
}

// Per triangle of the fan (centre, ring k, ring k + 1, in device pixels),
// the map from device pixels to texels; none where it has no area.
std::array<std::optional<QTransform>, 8> triangle_maps(const Fan& fan, const QTransform& transform, QPointF centre,
                                                       const std::array<QPointF, 8>& ring)
{
    // Triangles whose corners did not move share the stretched map, so an
    // unmoved fan samples exactly the stretched texture.
    bool invertible = false;
    const QTransform stretched = (fan.stretch * transform).inverted(&invertible);
    std::array<std::optional<QTransform>, 8> maps;
    for (size_t k = 0; k < 8; ++k) {
        const size_t k2 = (k + 1) % 8;
        if (fan.warped[k] == fan.unwarped[k] && fan.warped[k2] == fan.unwarped[k2]) {
            if (invertible)
                maps[k] = stretched;
        } else {
            const QPointF corners[3] = {centre, ring[k], ring[k2]};
            const QPointF uv[3] = {fan.centre_uv, fan.uv[k], fan.uv[k2]};
            QTransform to_texel;
            if (triangle_map(corners, uv, to_texel))
                maps[k] = to_texel;
        }
    }
    return maps;
}

// A source's tint as the blends take it: (k * alpha, alpha) in 256ths.
std::pair<int, int> tint_multipliers(const FanSource& s)
{
    const double k = std::clamp(s.k, 0.0, 1.0), a = std::clamp(s.alpha, 0.0, 1.0);
    return std::pair{int(std::lround(k * a * 256)), int(std::lround(a * 256))};
}

// The textures of `sources` that `cache` holds no samples of, each once;
// those it holds are marked as used now.
std::vector<const Texture*> missing_samples(FanSamples& cache, std::span<const FanSource> sources)
{
    std::vector<const Texture*> missing;
    for (const FanSource& s : sources) {
        const Texture* t = s.texture;
        if (t->image.isNull())
            continue;
        auto held = std::find_if(cache.entries.begin(), cache.entries.end(),
                                 [&](const FanSamples::Entry& e) { return e.serial == t->serial; });
        if (held != cache.entries.end())
            held->last_use = ++cache.clock; // in use: not to be dropped for the ones still missing
        else if (std::find(missing.begin(), missing.end(), t) == missing.end())
            missing.push_back(t);
    }
    return missing;
}

// `missing` sampled over `bounds` through the fan's triangles and kept in
// `cache`, which drops the least recently used beyond a few.
void sample_missing(FanSamples& cache, const std::vector<const Texture*>& missing, const QRect& bounds,
                    QPointF centre, const std::array<QPointF, 8>& ring,
                    const std::array<std::optional<QTransform>, 8>& maps)
{
    // A colour drag needs the two files around the hue and the grey one.
    constexpr size_t KEEP = 4;
    for (size_t first = 0; first < missing.size();) {
        // One pass per run of textures whose crops have one size.
        size_t end = first + 1;
        while (end < missing.size() && end - first < 8 && missing[end]->image.size() == missing[first]->image.size() &&
               missing[end]->image.bytesPerLine() == missing[first]->image.bytesPerLine() &&
               missing[end]->origin == missing[first]->origin)
            ++end;
        std::vector<QImage> made(end - first);
        std::vector<QImage*> outs;
        std::vector<const QImage*> images;
        for (size_t i = first; i < end; ++i) {
            QImage& image = made[i - first];
            image = QImage(bounds.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            outs.push_back(&image);
            images.push_back(&missing[i]->image);
        }
        for (size_t k = 0; k < 8; ++k) {
            if (!maps[k])
                continue;
            const QPointF corners[3] = {centre, ring[k], ring[(k + 1) % 8]};
            sample_textured_triangle(outs, bounds.topLeft(), corners, *maps[k], images, missing[first]->origin);
        }
        for (size_t i = first; i < end; ++i) {
            if (cache.entries.size() >= KEEP)
                cache.entries.erase(std::min_element(
                    cache.entries.begin(), cache.entries.end(),
                    [](const FanSamples::Entry& a, const FanSamples::Entry& b) { return a.last_use < b.last_use; }));
            cache.entries.push_back({missing[i]->serial, std::move(made[i - first]), ++cache.clock});
        }
        first = end;
    }
}

} // namespace

void Canvas::draw_fan(const Fan& fan, std::span<const FanSource> sources)
{
    QPolygonF hull;
    hull << fan.centre;
    for (const QPointF& p : fan.warped)
        hull << p;
    const QRect bounds = device_rect(transform.map(hull).boundingRect()) & QRect(QPoint(), device);
    const quint64 geometry = fan_geometry(fan, transform, bounds);
    if (measuring()) {
        hasher.add(int(FAN));
        ++operations;
        hasher.add(geometry);
        for (const FanSource& s : sources) {
            hasher.add(s.texture->serial);
            hasher.add(s.k);
            hasher.add(s.alpha);
        }
        touched |= bounds;
        return;
    }
    if (bounds.isEmpty())
        return;
    if (open_painter)
        open_painter.reset(); // the samples are blended into the pixels directly

    FanSamples scratch;
    FanSamples& cache = fan.samples ? *fan.samples : scratch;
    const bool seen = cache.geometry == geometry && cache.bounds == bounds;
    if (!seen) {
        cache.entries.clear();
        cache.geometry = geometry;
        cache.bounds = bounds;
    }
    const QPointF centre = transform.map(fan.centre);
    std::array<QPointF, 8> ring;
    for (size_t k = 0; k < 8; ++k)
        ring[k] = transform.map(fan.warped[k]);
    const std::array<std::optional<QTransform>, 8> maps = triangle_maps(fan, transform, centre, ring);
    // A geometry seen for the first time is blended as it is sampled: a zoom
    // or warp drag brings a new one every repaint, and samples kept for it
    // would never be used. Seen again (only the tints changed), its samples
    // are kept.
    if (!seen) {
        std::vector<TexelSource> direct;
        for (const FanSource& s : sources) {
            if (s.texture->image.isNull())
                continue;
            const auto [cm, am] = tint_multipliers(s);
            direct.push_back({&s.texture->image, s.texture->origin, cm, am, s.texture->rows});
        }
        if (direct.empty() || blend_textured_fan(*target, origin, bounds, centre, ring, maps, direct))
            return;
    }
    // Textures not sampled yet for this geometry are sampled together.
    sample_missing(cache, missing_samples(cache, sources), bounds, centre, ring, maps);
    for (const FanSource& s : sources) {
        if (s.texture->image.isNull())
            continue;
        auto it = std::find_if(cache.entries.begin(), cache.entries.end(),
                               [&](const FanSamples::Entry& e) { return e.serial == s.texture->serial; });
        if (it == cache.entries.end())
            continue;
        it->last_use = ++cache.clock;
        const auto [cm, am] = tint_multipliers(s);
        blend_tinted(*target, origin, it->image, bounds.topLeft(), cm, am);
    }
}
