#include "render/portrait_renderer.h"

#include "recipe/catalogue.h"
#include "recipe/paths.h"
#include "render/canvas.h"
#include "render/outline_pass.h"
#include "render/render_util.h"
#include "render/shared_work.h"
#include "render/textured_triangle.h"

#include <QJsonArray>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace render_util;

#define S QStringLiteral

const QStringList ORDER = {S("bg"),    S("rear"),  S("style"), S("legs"),   S("body"),
                           S("bottom"), S("cloth"), S("hands"), S("ears"),   S("face"),
                           S("expr"),  S("mouth"), S("lashes"), S("fringe"), S("accessory")};

namespace {

// Dirty pixels times the surfaces laid over them past which a repaint's
// rects are laid on several threads.
constexpr qint64 SHARED_LAYING = qint64(1) << 18;
constexpr int LAYING_STRIP = 64;

// `image`, its corner at device pixel `at`, copied into `target`, whose
// corner is device pixel `origin`, where they overlap inside `clip` (device
// pixels).
void copy_into(QImage& target, QPoint origin, const QImage& image, QPoint at, const QRect& clip)
{
    const QRect part = QRect(at, image.size()) & QRect(origin, target.size()) & clip;
    for (int y = part.top(); y <= part.bottom(); ++y)
        std::memcpy(target.scanLine(y - origin.y()) + qsizetype(part.left() - origin.x()) * 4,
                    image.constScanLine(y - at.y()) + qsizetype(part.left() - at.x()) * 4, size_t(part.width()) * 4);
}

// Whether `a` and `b` differ, over `n` pixels, in the bits of `compared`.
bool differ(const uint32_t* a, const uint32_t* b, int n, quint32 compared)
{
    int x = 0;
    uint32_t any = 0;
#ifdef __SSE2__
    const __m128i mask = _mm_set1_epi32(int(compared));
    __m128i acc = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4)
        acc = _mm_or_si128(acc, _mm_and_si128(mask, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)),
                                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)))));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(acc, _mm_setzero_si128())) != 0xffff)
        return true;
#endif
    for (; x < n; ++x)
        any |= (a[x] ^ b[x]) & compared;
    return any != 0;
}

// `target` (corner at device pixel `origin`) laid again row by row from
// `row_at`, which gives row y of the new pixels (with a scratch row of the
// target's width, zero where it does not write, to hold them); the tiles
// where the new pixels differ from the old in the bits of `compared` are
// added to `damage` (device pixels) when given. Bands of tile rows are laid
// on a few threads at once, the rects added in order afterwards.
template<typename RowAt>
void relay_tiles(QImage& target, QPoint origin, RowAt row_at, quint32 compared, QRegion* damage)
{
    constexpr int TILE = 32;
    const int w = target.width(), h = target.height();
    const int tiles = (w + TILE - 1) / TILE, bands = (h + TILE - 1) / TILE;
    // Per band and tile, whether the new pixels differ there.
    std::vector<quint8> changed(size_t(bands) * size_t(tiles), 0);
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    share_rows(qint64(w) * h, [&](int part, int parts) {
        std::vector<uint32_t> scratch(size_t(w), 0);
        for (int band = part; band < bands; band += parts) {
            quint8* const flags = changed.data() + size_t(band) * size_t(tiles);
            for (int y = band * TILE; y < std::min(h, (band + 1) * TILE); ++y) {
                auto* line = reinterpret_cast<uint32_t*>(bits + qsizetype(y) * stride);
                const uint32_t* row = row_at(y, scratch);
                if (damage)
                    for (int t = 0; t < tiles; ++t)
                        if (!flags[t])
                            flags[t] = differ(line + t * TILE, row + t * TILE, std::min(TILE, w - t * TILE), compared);
                std::memcpy(line, row, size_t(w) * 4);
            }
        }
    });
    if (!damage)
        return;
    for (int band = 0; band < bands; ++band) {
        const quint8* const flags = changed.data() + size_t(band) * size_t(tiles);
        for (int t = 0; t < tiles;) {
            if (!flags[t]) {
                ++t;
                continue;
            }
            int end = t;
            while (end < tiles && flags[end])
                ++end;
            *damage += QRect(origin.x() + t * TILE, origin.y() + band * TILE, std::min(w, end * TILE) - t * TILE,
                             std::min(h, (band + 1) * TILE) - band * TILE);
            t = end;
        }
    }
}

} // namespace

namespace render_util {

QColor parse_colour(const QString& text, const QColor& fallback)
{
    QString digits = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    const qsizetype n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8)
        return fallback;
    for (QChar ch : digits)
        if (!ch.isDigit() && !(ch.toLower() >= QLatin1Char('a') && ch.toLower() <= QLatin1Char('f')))
            return fallback;
    if (n <= 4) {
        QString doubled;
        for (QChar ch : digits)
            doubled += QString(2, ch);
        digits = doubled;
    }
    const uint v = digits.toUInt(nullptr, 16);
    if (digits.size() == 6)
        return QColor(int(v >> 16) & 255, int(v >> 8) & 255, int(v) & 255);
    return QColor(int(v >> 24) & 255, int(v >> 16) & 255, int(v >> 8) & 255, int(v) & 255);
}

QColor look_colour(const Look& look, const QString& key, const char* fallback)
{
    const QColor def = parse_colour(QString::fromLatin1(fallback), Qt::black);
    const QJsonValue v = look.value(key);
    return v.isString() ? parse_colour(v.toString(), def) : def;
}

} // namespace render_util

namespace {

bool is_body_group(const QString& key)
{
    return key == QLatin1String("body") || key == QLatin1String("cloth") || key == QLatin1String("hands") ||
           key == QLatin1String("legs") || key == QLatin1String("bottom");
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// p -> pivot + offset + R(angle) (sx (p.x - pivot.x), sy (p.y - pivot.y))
QTransform pose(QPointF pivot, QPointF offset, double angle, double sx, double sy)
{
    const double c = std::cos(radians(angle)), s = std::sin(radians(angle));
    const double a = c * sx, b = -s * sy, cc = s * sx, d = c * sy;
    return affine(a, b, cc, d, pivot.x() + offset.x() - a * pivot.x() - b * pivot.y(),
                  pivot.y() + offset.y() - cc * pivot.x() - d * pivot.y());
}

} // namespace

PortraitRenderer::PortraitRenderer() : outline_pass(std::make_unique<OutlinePass>()) {}
PortraitRenderer::~PortraitRenderer()
{
    close_ink_mailbox();
}

namespace {

QTransform base_for(double zoom, QSize size)
{
    const double f = std::min(size.width() / 400.0, size.height() / 330.0) * zoom;
    return QTransform(f, 0, 0, f, (size.width() - 400 * f) / 2, (size.height() - 330 * f) / 2);
}

} // namespace

QTransform PortraitRenderer::base_transform(QSize size) const
{
    return base_for(look_number(look, S("zoom"), 1.0), size);
}

QPointF PortraitRenderer::model_point(QPointF widget_point, QSize size) const
{
    return base_transform(size).inverted().map(widget_point);
}

QTransform PortraitRenderer::limb_transform(const QString& key) const
{
    const char* prefix = key == QLatin1String("hands") ? "hand"
                         : key == QLatin1String("legs") ? "leg"
                         : key == QLatin1String("bottom") ? "bottom"
                                                          : nullptr;
    if (!prefix)
        return {};
    const QString p = QString::fromLatin1(prefix);
    auto value = [&](const char* suffix, double def) {
        return look_number(look, p + QString::fromLatin1(suffix), def);
    };
    const QPointF pivot(200, key == QLatin1String("hands") ? 242 : 253);
    const double size = value("Size", 100) / 100;
    return pose(pivot, QPointF(value("X", 0), value("Y", 0)), value("Angle", 0),
                value("Width", 100) / 100 * size, value("Height", 100) / 100 * size);
}

QTransform PortraitRenderer::layer_transform(const QString& key) const
{
    if (is_body_group(key)) {
        double sy = num(look, "bodySize", 100) / 100;
        if (look_text(look, S("body"), QString()) == QLatin1String("small"))
            sy *= 0.78;
        const QTransform vertical = affine(1, 0, 0, sy, 0, 211 - 211 * sy);
        const QTransform body = pose(QPointF(200, 211), QPointF(num(look, "bodyX", 0), num(look, "bodyY", 0)),
                                     num(look, "bodyAngle", 0), num(look, "bodyWidth", 100) / 100, 1);
        return limb_transform(key) * vertical * body;
    }
    if (key == QLatin1String("rear") || key == QLatin1String("accessory")) {
        const bool acc = key == QLatin1String("accessory");
        const QPointF c = acc ? QPointF(200, 180) : QPointF(200, 115);
        const double k = num(look, acc ? "accSize" : "rearSize", 100) / 100;
        const QPointF d(num(look, acc ? "accX" : "rearX", 0), num(look, acc ? "accY" : "rearY", 0));
        return affine(k, 0, 0, k, c.x() * (1 - k) + d.x(), c.y() * (1 - k) + d.y());
    }
    if (key == QLatin1String("face")) {
        const double angle = num(look, "faceAngle", 0);
        if (angle != 0)
            return pose(QPointF(200, 175), QPointF(), angle, 1, 1);
    }
    return {};
}

QRectF PortraitRenderer::part_rect(const QString& key) const
{
    const bool back = key == QLatin1String("style"), front = key == QLatin1String("fringe");
    if (!back && !front && key != QLatin1String("face"))
        return QRectF(0, 0, 400, 330);
    const QString p = back ? S("back") : front ? S("front") : S("face");
    double sx = look_number(look, p + S("Width"), 100) / 100;
    double sy = look_number(look, p + S("Height"), 100) / 100;
    QPointF c(200, 175), d(num(look, "faceX", 0), num(look, "faceY", 0));
    if (back || front) {
        const double size = look_number(look, p + S("Size"), 100) / 100;
        sx *= size;
        sy *= size;
        c = QPointF(200, 130);
        d = QPointF(0, look_number(look, p + S("Y"), 0));
    }
    return QRectF(c.x() * (1 - sx) + d.x(), c.y() * (1 - sy) + d.y(), 400 * sx, 330 * sy);
}

QTransform PortraitRenderer::part_transform(const QString& key) const
{
    const QRectF r = part_rect(key);
    return affine(r.width() / 400, 0, 0, r.height() / 330, r.x(), r.y()) * layer_transform(key);
}

QStringList PortraitRenderer::layer_order() const
{
    QStringList order = ORDER;
    if (!look_flag(look, S("lashFront"), true)) {
        order.removeOne(S("lashes"));
        order.insert(order.indexOf(S("expr")), S("lashes"));
    }
    return order;
}

QString PortraitRenderer::variant(const QString& key) const
{
    const QJsonValue v = look.value(key);
    if (v.isString())
        return v.toString();
    if (v.isUndefined() || v.isNull())
        return default_variant(key);
    return v.toVariant().toString();
}

const Texture* PortraitRenderer::texture(const QString& name)
{
    if (mask_owner)
        return mask_owner->texture(name);
    if (const auto it = texture_cache.constFind(name); it != texture_cache.constEnd())
        return it->get();
    const QString path = name.contains(QLatin1Char('/')) ? name : asset_path(S("assets/") + name + S(".png"));
    TexturePtr t = load_texture(path);
    if (!t)
        return nullptr;
    texture_cache.insert(name, t);
    return t.get();
}

// ---- The repaint -------------------------------------------------------

std::vector<PortraitRenderer::Step> PortraitRenderer::steps_for(QSize) const
{
    auto make_step = [](Step::Kind kind, const QString& key, const QString& id) {
        Step s{kind, key, id};
        return s;
    };
    const QJsonObject hidden = look.value(S("hidden")).toObject();
    auto is_hidden = [&](const QString& key) {
        const QJsonValue h = hidden.value(key);
        return h.isBool() && h.toBool();
    };
    std::vector<Step> steps;
    steps.push_back(make_step(Step::BACKGROUND, QString(), S("background")));
    const bool mask_mode = !mask_key.isEmpty();
    for (const QString& key : layer_order()) {
        if (is_hidden(key))
            continue;
        if (mask_mode) {
            if (key == QLatin1String("bg") || (mask_key != QLatin1String("whole") && key != mask_key))
                continue;
            steps.push_back(make_step(Step::LAYER, key, S("layer:") + key));
        } else if (key == QLatin1String("bg")) {
            steps.push_back(make_step(Step::BG, key, S("bg")));
        } else {
            steps.push_back(make_step(Step::MASK, key, S("mask:") + key));
            steps.push_back(make_step(Step::LAYER, key, S("layer:") + key));
        }
    }
    if (!mask_mode)
        steps.push_back(make_step(Step::VISUAL, S("visual"), S("visual")));
    return steps;
}

void PortraitRenderer::run_step(Canvas& canvas, const Step& step, QSize size, qreal dpr)
{
    const QTransform root = QTransform::fromScale(dpr, dpr);
    const QTransform base = base_transform(size) * root;
    switch (step.kind) {
    case Step::BACKGROUND:
        break;
    case Step::MASK:
        canvas.set_transform(root);
        draw_mask(canvas, step.key);
        break;
    case Step::LAYER: {
        const QTransform t = layer_transform(step.key) * base;
        canvas.set_transform(t);
        draw_layer(canvas, step.key);
        canvas.set_transform(t);
        draw_ink(canvas, step.key);
        break;
    }
    case Step::BG:
        canvas.set_transform(base);
        draw_custom_layer(canvas, step.key);
        draw_ink(canvas, step.key);
        canvas.set_transform(root);
        draw_mask(canvas, S("whole"));
        break;
    case Step::VISUAL:
        canvas.set_transform(base);
        draw_custom_layer(canvas, step.key);
        draw_ink(canvas, step.key);
        break;
    }
}

QImage& PortraitRenderer::compose(QSize size, qreal dpr)
{
    const QSize device(int(std::ceil(std::max(0, size.width()) * dpr)), int(std::ceil(std::max(0, size.height()) * dpr)));
    if (device.isEmpty()) {
        frame = QImage();
        frame_origin = QPoint();
        frame_steps.clear();
        ++frame_serial;
        return frame;
    }
    if (mask_key.isEmpty()) {
        sync_outline_pass(layer_order(), size, dpr);
        composed_look = look;
        composed_size = size;
        composed_dpr = dpr;
    }

    prepare_ink();
    std::vector<Step> steps = steps_for(size);
    const Pass pass{size, dpr, device, background && mask_key.isEmpty(), look_colour(look, S("bg"), "#f5f5ed")};
    measure_steps(steps, pass);
    place_frame(steps, device);
    const size_t changed = unchanged_steps(steps);
    if (changed == steps.size() && changed == frame_steps.size())
        return frame;
    ++frame_serial;

    if (!mask_key.isEmpty()) {
        const Step* sole = sole_painted_step(steps);
        if (sole && borrow_into_frame(*sole)) {
            frame_steps = std::move(steps);
            return frame;
        }
    }
    if (lays_dirty_rects_only(steps, changed)) {
        lay_dirty_rects(dirty_rects(steps, changed, pass), steps, pass);
        frame_steps = std::move(steps);
        return frame;
    }
    lay_steps(steps, changed, pass);
    frame_steps = std::move(steps);
    return frame;
}

// The measuring pass: each step's hash, the device pixels it touches and
// whether it is one unscaled texture, with nothing painted.
void PortraitRenderer::measure_steps(std::vector<Step>& steps, const Pass& pass)
{
    for (Step& step : steps) {
        Canvas measure(pass.device);
        if (step.kind == Step::BACKGROUND) {
            Hasher h;
            h.add(int(pass.fill));
            h.add(pass.bg);
            h.add(pass.dpr);
            h.add(look_text(look, S("bgTexture"), S("plain")));
            h.add(pass.size.width());
            h.add(pass.size.height());
            step.hash = h.value() ^ measure.key();
            continue;
        }
        run_step(measure, step, pass.size, pass.dpr);
        step.hash = measure.key();
        step.bounds = measure.bounds();
        step.blit = measure.sole_blit();
    }
}

// The frame's place and size, a new frame dropping what was kept of the
// last one.
void PortraitRenderer::place_frame(const std::vector<Step>& steps, QSize device)
{
    // An outline source keeps only the pixels its layers cover.
    QRect area(QPoint(), device);
    if (!mask_key.isEmpty()) {
        area = QRect();
        for (const Step& step : steps)
            area |= step.bounds;
        if (area.isEmpty())
            area = QRect(0, 0, 1, 1);
        // Grown only, while no more than twice what is needed, so that
        // through a drag the frame, and the band made from it, keep their
        // place and buffers. Pixels outside the layers stay transparent.
        const QRect kept(frame_origin, frame.size());
        if (!frame.isNull() && frame_device == device && qint64((kept | area).width()) * (kept | area).height() <=
                                                            2 * qint64(area.width()) * area.height())
            area |= kept;
        frame_device = device;
    }
    if (frame.size() != area.size() || frame_origin != area.topLeft()) {
        frame = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        frame_origin = area.topLeft();
        frame_steps.clear();
        snapshot = QImage();
        snapshot_steps.clear();
        snapshot_count = 0;
    }
}

bool PortraitRenderer::same_prefix(const std::vector<Step>& a, const std::vector<Step>& b, size_t n)
{
    if (a.size() < n || b.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!a[i].same_as(b[i]))
            return false;
    return true;
}

// How many steps, from the first, measured what the frame's did.
size_t PortraitRenderer::unchanged_steps(const std::vector<Step>& steps) const
{
    size_t changed = 0;
    while (changed < steps.size() && changed < frame_steps.size() && steps[changed].same_as(frame_steps[changed]))
        ++changed;
    return changed;
}

// The step's surface, painted again when what it measured changed. A
// step that is one unscaled texture over the same pixels as before is
// copied in, and the tiles it changed are added to `damage` when given.
const PortraitRenderer::Surface& PortraitRenderer::surface_for(const Step& step, const Pass& pass, QRegion* damage)
{
    Surface& surface = surfaces[step.id];
    const bool same_pixels = surface.covers(step.bounds);
    if (same_pixels && surface.hash == step.hash)
        return surface;
    const QImage* theirs = borrowable(step, step.bounds.topLeft(), step.bounds.size());
    if (same_pixels && (theirs || step.blit.texture)) {
        surface.hash = step.hash;
        // An outline source is read for its alpha alone.
        const quint32 compared = mask_owner ? 0xff000000u : 0xffffffffu;
        if (theirs) {
            relay_tiles(
                surface.image, surface.origin,
                [&](int y, std::vector<uint32_t>&) { return reinterpret_cast<const uint32_t*>(theirs->constScanLine(y)); },
                compared,
                damage);
            return surface;
        }
        const Texture& texture = *step.blit.texture;
        const QImage& image = texture.image;
        const QPoint at = step.blit.at, origin = surface.origin;
        const QRect part = QRect(at, image.size()) & QRect(origin, surface.image.size());
        const bool derived = surface.blit_serial && texture.changed_from == surface.blit_serial &&
                             surface.blit_at == at;
        surface.blit_serial = texture.serial;
        surface.blit_at = at;
        if (derived) {
            // The texture says where it differs from the one held.
            for (const QRect& rect : texture.changed)
                copy_into(surface.image, origin, image, at, rect.translated(at));
            // One union, not one per rect.
            if (damage)
                *damage += texture.changed.translated(at) & part;
            return surface;
        }
        relay_tiles(
            surface.image, origin,
            [&](int y, std::vector<uint32_t>& row) {
                const int device_y = origin.y() + y;
                if (device_y >= part.top() && device_y <= part.bottom())
                    std::memcpy(row.data() + (part.left() - origin.x()),
                                image.constScanLine(device_y - at.y()) + qsizetype(part.left() - at.x()) * 4,
                                size_t(part.width()) * 4);
                else
                    std::fill(row.begin(), row.end(), 0u);
                return static_cast<const uint32_t*>(row.data());
            },
            compared, damage);
        return surface;
    }
    if (damage) {
        *damage += QRect(surface.origin, surface.image.size());
        *damage += step.bounds;
    }
    surface.hash = step.hash;
    surface.blit_serial = 0;
    const size_t needed = size_t(step.bounds.width()) * size_t(step.bounds.height());
    surface.image = QImage();
    if (surface.pixels.size() < needed)
        surface.pixels = std::vector<uint32_t>(needed);
    surface.image = QImage(reinterpret_cast<uchar*>(surface.pixels.data()), step.bounds.width(),
                           step.bounds.height(), qsizetype(step.bounds.width()) * 4,
                           QImage::Format_ARGB32_Premultiplied);
    surface.origin = step.bounds.topLeft();
    // A borrowed painting covers every pixel; otherwise a kept buffer
    // holds the last painting: clear every pixel.
    if (theirs) {
        copy_into(surface.image, surface.origin, *theirs, surface.origin, step.bounds);
    } else {
        surface.image.fill(Qt::transparent);
        if (step.blit.texture) {
            copy_into(surface.image, surface.origin, step.blit.texture->image, step.blit.at, step.bounds);
            surface.blit_serial = step.blit.texture->serial;
            surface.blit_at = step.blit.at;
        } else {
            Canvas paint_canvas(surface.image, surface.origin, pass.device);
            run_step(paint_canvas, step, pass.size, pass.dpr);
        }
    }
    return surface;
}

// The one step that paints anything, or null when none or several do.
const PortraitRenderer::Step* PortraitRenderer::sole_painted_step(const std::vector<Step>& steps)
{
    const Step* sole = nullptr;
    int painted = 0;
    for (const Step& step : steps)
        if (step.kind != Step::BACKGROUND && !step.bounds.isEmpty()) {
            sole = &step;
            ++painted;
        }
    return painted == 1 ? sole : nullptr;
}

// An outline source of one layer whose painting its owner holds: the
// frame is that painting laid on transparent pixels, that is, a copy of it.
bool PortraitRenderer::borrow_into_frame(const Step& step)
{
    const QRect at = step.bounds.translated(-frame_origin);
    if (!mask_owner || !frame.rect().contains(at))
        return false;
    const QImage* theirs = borrowable(step, step.bounds.topLeft(), step.bounds.size());
    if (!theirs)
        return false;
    uchar* const bits = frame.bits();
    const qsizetype stride = frame.bytesPerLine();
    const int w = frame.width(), h = frame.height();
    // Each row is written by one part alone.
    share_rows(qint64(w) * h, [&](int part, int parts) {
        for (int y = 0; y < h; ++y) {
            if (!in_part(y, part, parts))
                continue;
            uchar* line = bits + y * stride;
            if (y < at.top() || y > at.bottom()) {
                std::memset(line, 0, size_t(w) * 4);
                continue;
            }
            std::memset(line, 0, size_t(at.left()) * 4);
            std::memcpy(line + qsizetype(at.left()) * 4, theirs->constScanLine(y - at.top()), size_t(at.width()) * 4);
            std::memset(line + qsizetype(at.right() + 1) * 4, 0, size_t(w - at.right() - 1) * 4);
        }
    });
    return true;
}

// Outside the pixels the changed steps cover, before and after, the
// frame already holds what this repaint would lay there. When a kept
// snapshot lies at or below the first changed step, only those pixels
// are taken back from it and laid again; whole frames are copied only
// when the snapshot must move. Each pixel is laid by the same blends in
// the same order as a whole composition, so the frame is the same.
bool PortraitRenderer::lays_dirty_rects_only(const std::vector<Step>& steps, size_t changed) const
{
    if (!(changed > 0 && snapshot_count > 0 && snapshot_count <= changed && frame_steps.size() == steps.size() &&
          same_prefix(steps, snapshot_steps, snapshot_count)))
        return false;
    bool aligned = true;
    for (size_t i = changed; i < steps.size() && aligned; ++i)
        aligned = steps[i].id == frame_steps[i].id;
    return aligned;
}

// The frame's pixels (frame coordinates) that the changed steps cover,
// before and after.
QRegion PortraitRenderer::dirty_rects(const std::vector<Step>& steps, size_t changed, const Pass& pass)
{
    QRegion dirty;
    for (size_t i = changed; i < steps.size(); ++i) {
        const Step &now = steps[i], &then = frame_steps[i];
        if (now.same_as(then))
            continue;
        // A surface laid again over the pixels of the one the frame
        // holds: only the tiles where the two differ, when it can tell.
        const auto kept = surfaces.constFind(now.id);
        if (now.bounds == then.bounds && kept != surfaces.constEnd() && kept->hash == then.hash &&
            kept->covers(then.bounds)) {
            surface_for(now, pass, &dirty);
        } else {
            dirty += then.bounds;
            dirty += now.bounds;
        }
    }
    dirty = dirty.translated(-frame_origin) & frame.rect();
    // Each rect costs a few short blends per surface: past a thousand,
    // their bounds it is.
    if (dirty.rectCount() > 1024)
        dirty = dirty.boundingRect();
    return dirty;
}

// The snapshot taken back over `dirty` and the surfaces above it laid
// there again.
void PortraitRenderer::lay_dirty_rects(const QRegion& dirty, const std::vector<Step>& steps, const Pass& pass)
{
    std::vector<const Surface*> laid;
    if (!dirty.isEmpty())
        for (size_t i = snapshot_count; i < steps.size(); ++i)
            if (!steps[i].bounds.isEmpty())
                laid.push_back(&surface_for(steps[i], pass));
    // The rects share no pixel, so they are laid on a few threads at
    // once; a tall rect is cut in strips, so that a few large ones
    // share out too. Each surface is blended row by row as QPainter
    // blends it, without a painter's cost per rect.
    std::vector<QRect> rects;
    qint64 work = 0;
    for (const QRect& rect : dirty) {
        work += qint64(rect.width()) * rect.height();
        for (int y = rect.top(); y <= rect.bottom(); y += LAYING_STRIP)
            rects.push_back(QRect(rect.left(), y, rect.width(), std::min(LAYING_STRIP, rect.bottom() + 1 - y)));
    }
    uchar* const frame_bits = frame.bits();
    const qsizetype frame_stride = frame.bytesPerLine();
    share_work(work * qint64(laid.size()) >= SHARED_LAYING, [&](int part_index, int parts) {
        for (size_t r = size_t(part_index); r < rects.size(); r += size_t(parts)) {
            const QRect& rect = rects[r];
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                std::memcpy(frame_bits + y * frame_stride + qsizetype(rect.left()) * 4,
                            snapshot.constScanLine(y) + qsizetype(rect.left()) * 4, size_t(rect.width()) * 4);
            for (const Surface* laid_surface : laid) {
                const Surface& surface = *laid_surface;
                const QRect part = QRect(surface.origin - frame_origin, surface.image.size()) & rect;
                if (part.isEmpty())
                    continue;
                const QPoint at = part.topLeft() - (surface.origin - frame_origin);
                for (int y = 0; y < part.height(); ++y)
                    blend_over(reinterpret_cast<uint32_t*>(frame_bits + (part.top() + y) * frame_stride) + part.left(),
                               reinterpret_cast<const uint32_t*>(surface.image.constScanLine(at.y() + y)) + at.x(),
                               part.width());
            }
        }
    });
}

// The whole frame laid step by step, from the snapshot when it still
// holds the steps beneath, keeping a new one below the step that changed.
void PortraitRenderer::lay_steps(const std::vector<Step>& steps, size_t changed, const Pass& pass)
{
    size_t start = 0;
    if (snapshot_count > 0 && same_prefix(steps, snapshot_steps, snapshot_count)) {
        std::memcpy(frame.bits(), snapshot.constBits(), size_t(frame.sizeInBytes()));
        start = snapshot_count;
    }
    // Keep the pixels beneath the step that changed, for the next repaint.
    const bool keep = changed > 0 && changed < steps.size() &&
                      !(snapshot_count == changed && same_prefix(steps, snapshot_steps, changed));

    std::optional<QPainter> painter;
    for (size_t i = start; i < steps.size(); ++i) {
        if (keep && i == changed) {
            painter.reset();
            keep_snapshot(steps, changed);
        }
        const Step& step = steps[i];
        if (step.kind == Step::BACKGROUND) {
            painter.reset();
            lay_background(step, pass);
            continue;
        }
        if (step.bounds.isEmpty())
            continue;
        const Surface& surface = surface_for(step, pass);
        if (!painter)
            painter.emplace(&frame);
        painter->drawImage(surface.origin - frame_origin, surface.image);
    }
}

// The frame as it stands, as the first `count` steps laid it.
void PortraitRenderer::keep_snapshot(const std::vector<Step>& steps, size_t count)
{
    if (snapshot.size() != frame.size())
        snapshot = QImage(frame.size(), QImage::Format_ARGB32_Premultiplied);
    std::memcpy(snapshot.bits(), frame.constBits(), size_t(frame.sizeInBytes()));
    snapshot_steps.assign(steps.begin(), steps.begin() + std::ptrdiff_t(count));
    snapshot_count = count;
}

// The background step over the whole frame: its colour, and the pattern
// over it, copied back from the backdrop when that was kept for this hash.
void PortraitRenderer::lay_background(const Step& step, const Pass& pass)
{
    if (backdrop_hash == step.hash && backdrop.size() == frame.size()) {
        std::memcpy(frame.bits(), backdrop.constBits(), size_t(frame.sizeInBytes()));
        return;
    }
    frame.fill(pass.fill ? pass.bg : QColor(Qt::transparent));
    backdrop = QImage();
    backdrop_hash = 0;
    if (pass.fill && look_text(look, S("bgTexture"), S("plain")) != QLatin1String("plain")) {
        {
            QPainter p(&frame);
            p.scale(pass.dpr, pass.dpr);
            draw_pattern(p, pass.size);
        }
        // Thousands of pattern marks take far longer than a copy of them.
        backdrop = frame.copy();
        backdrop_hash = step.hash;
    }
}

bool PortraitRenderer::covers_target() const
{
    return background && mask_key.isEmpty() && look_colour(look, S("bg"), "#f5f5ed").alpha() == 255;
}

bool PortraitRenderer::paint_zoomed(QPainter& painter, QSize size, qreal dpr)
{
    if (!mask_key.isEmpty() || frame.isNull() || frame_steps.empty() || size != composed_size ||
        dpr != composed_dpr)
        return false;
    const double from = look_number(composed_look, S("zoom"), 1.0), to = look_number(look, S("zoom"), 1.0);
    if (from == to)
        return false; // the kept frame is shown at once
    Look now = look, then = composed_look;
    now.remove(S("zoom"));
    then.remove(S("zoom"));
    if (!(now == then))
        return false;
    const QRect inside = frame.rect().adjusted(1, 1, -1, -1);
    if (to < from)
        for (size_t i = 1; i < frame_steps.size(); ++i)
            if (!frame_steps[i].bounds.isEmpty() && !inside.contains(frame_steps[i].bounds))
                return false;
    const QTransform root = QTransform::fromScale(dpr, dpr);
    // The frame's device pixels to this repaint's widget pixels.
    const QTransform move = (base_for(from, size) * root).inverted() * base_for(to, size);
    painter.save();
    painter.resetTransform();
    painter.setOpacity(1);
    painter.setCompositionMode(covers_target() ? QPainter::CompositionMode_Source
                                               : QPainter::CompositionMode_SourceOver);
    if (backdrop_hash == frame_steps.front().hash && backdrop.size() == frame.size()) {
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(backdrop.size()) / dpr), backdrop);
    } else if (background) {
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), look_colour(look, S("bg"), "#f5f5ed"));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        draw_pattern(painter, size);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(move);
    for (size_t i = 1; i < frame_steps.size(); ++i) {
        const Step& step = frame_steps[i];
        const auto it = surfaces.constFind(step.id);
        if (step.bounds.isEmpty() || it == surfaces.constEnd() || it->hash != step.hash || it->image.isNull())
            continue;
        painter.drawImage(QPointF(it->origin), it->image);
    }
    painter.restore();
    return true;
}

void PortraitRenderer::paint(QPainter& painter, QSize size)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (quick_zoom && paint_zoomed(painter, size, dpr)) {
        painter.save();
        draw_overlays(painter, size);
        painter.restore();
        return;
    }
    const QImage& composed = compose(size, dpr);
    painter.save();
    painter.resetTransform();
    painter.setOpacity(1);
    // An opaque frame is copied rather than blended: the same pixels, a
    // plain copy of them.
    painter.setCompositionMode(covers_target() ? QPainter::CompositionMode_Source
                                               : QPainter::CompositionMode_SourceOver);
    if (!composed.isNull()) {
        if (dpr == 1)
            painter.drawImage(frame_origin, composed);
        else
            painter.drawImage(QRectF(QPointF(frame_origin) / dpr, QSizeF(composed.size()) / dpr), composed);
    }
    painter.restore();
    if (mask_key.isEmpty()) {
        painter.save();
        draw_overlays(painter, size);
        painter.restore();
    }
}

QImage PortraitRenderer::render_image(QSize size)
{
    QImage out = compose(size, 1.0);
    if (out.isNull() || out.size() != size) {
        QImage whole(size.expandedTo(QSize(0, 0)), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        if (!out.isNull()) {
            QPainter p(&whole);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(frame_origin, out);
        }
        out = whole;
    }
    if (mask_key.isEmpty()) {
        QPainter p(&out);
        draw_overlays(p, size);
    }
    return out;
}

// ---- Steps that later parts of the pipeline fill in ---------------------


