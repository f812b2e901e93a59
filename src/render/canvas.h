#pragma once

#include "render/texture.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>
#include <array>
#include <optional>
#include <span>
#include <vector>

// 64-bit FNV-1a, fed field by field.
class Hasher {
public:
    void add(const void* data, size_t size);
    void add(double v) { add(&v, sizeof v); }
    void add(quint64 v) { add(&v, sizeof v); }
    void add(int v) { add(&v, sizeof v); }
    void add(const QTransform& t);
    void add(const QRectF& r);
    void add(QPointF p);
    void add(const QColor& c);
    void add(const QString& s);
    quint64 value() const { return hash; }

private:
    quint64 hash = 1469598103934665603ull;
};

// One texture of a hair fan with its tint (k, k, k, alpha).
struct FanSource {
    const Texture* texture;
    double k;
    double alpha;
};

// The untinted samples of the textures of one hair fan at the frame's
// resolution, for the fan geometry they were made for: while only the tints
// change (a colour drag), repaints blend these instead of sampling again.
// Dropped whole when the geometry changes; at most a few textures are kept.
struct FanSamples {
    struct Entry {
        quint64 serial = 0; // the texture's
        QImage image;
        quint64 last_use = 0;
    };
    quint64 geometry = 0;
    QRect bounds; // device pixels the samples cover
    std::vector<Entry> entries;
    quint64 clock = 0;
};

// Eight textured triangles around a fixed centre. `unwarped` and `warped`
// are the handle positions before and after the warp, `uv` their texel
// coordinates; `stretch` maps texel coordinates to layer space the way the
// texture stretched over its rectangle does.
struct Fan {
    QPointF centre;
    QPointF centre_uv;
    std::array<QPointF, 8> unwarped;
    std::array<QPointF, 8> warped;
    std::array<QPointF, 8> uv;
    QTransform stretch;
    FanSamples* samples = nullptr; // where to keep the samples; none kept when null
};

// What a layer step paints, said twice: first to a measuring canvas, which
// paints nothing and keeps a hash of every operation with its parameters and
// the device pixels it can touch, then, only when that hash is new, to a
// painting canvas over a surface holding just those pixels. The hash is thus
// exactly what the surface is built from.
class Canvas {
public:
    // Measuring. `device` is the size of the frame in device pixels.
    explicit Canvas(QSize device);
    // Painting into `target`, whose pixel (0, 0) is device pixel `origin`.
    Canvas(QImage& target, QPoint origin, QSize device);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool measuring() const { return target == nullptr; }
    // The current transform: layer space to device pixels.
    void set_transform(const QTransform& t) { transform = t; }

    // The whole artwork of `texture` stretched over `dest`, untinted.
    void draw_texture(const Texture& texture, const QRectF& dest);
    void fill_polygon(const QPolygonF& polygon, const QColor& color);
    // An open polyline, or closed when `closed`; round caps, mitred corners.
    void stroke(const QPolygonF& points, const QColor& color, double width, bool closed = false);
    void draw_fan(const Fan& fan, std::span<const FanSource> sources);

    quint64 key() const { return hasher.value(); }
    // Measuring: when everything measured is one texture laid unscaled on
    // whole device pixels, that texture and the device pixel its image's
    // corner lands on. Painting it onto a transparent surface gives its very
    // pixels, so they may be copied instead.
    struct Blit {
        const Texture* texture = nullptr;
        QPoint at;
    };
    Blit sole_blit() const { return operations == 1 ? blit : Blit{}; }
    // Device pixels the operations can touch, within the frame.
    QRect bounds() const { return touched & QRect(QPoint(), device); }
    bool empty() const { return touched.isEmpty(); }

private:
    QPainter& painter();
    QRect device_rect(const QRectF& rect) const;
    void touch(const QRectF& device_rect);

    QImage* target = nullptr;
    QPoint origin;
    QSize device;
    QTransform transform;
    Hasher hasher;
    QRect touched;
    int operations = 0;
    Blit blit;
    std::optional<QPainter> open_painter;
};
