// The two hair layers: colour by cross-fading pre-coloured artwork, and the
// warp through eight handles.
#include "render/canvas.h"
#include "render/portrait_renderer.h"
#include "render/render_util.h"

#include <QJsonArray>
#include <cmath>
#include <vector>

using namespace render_util;

#define S QStringLiteral

namespace {

const double STOPS[] = {0, 60, 120, 165, 180, 240, 300, 360};

// Handle positions on the used rect, clockwise from the top-left corner.
const QPointF RELATIVE[8] = {{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0.5, 1}, {0, 1}, {0, 0.5}};

bool same_geometry(const Texture& a, const Texture& b)
{
    return a.size == b.size && a.used == b.used;
}

} // namespace

void PortraitRenderer::draw_hair(Canvas& canvas, const QString& key, const QString& form, const QRectF& rect,
                                 double hue, bool front)
{
    double h = std::fmod(hue, 360.0);
    if (h < 0)
        h += 360;
    if (!(h >= 0 && h < 360))
        h = 0;
    size_t i = 0;
    while (i + 2 < std::size(STOPS) && STOPS[i + 1] <= h)
        ++i;
    const double a = STOPS[i], b = STOPS[i + 1];
    const double value = front ? num(look, "fringeValue", 100) : num(look, "hairValue", 100);
    const double sat = front ? num(look, "fringeSat", 100) : num(look, "hairSat", 100);
    const double k = std::clamp(value / 100, 0.0, 1.0);
    auto stop_file = [&](double stop) {
        return stop == 165 ? form : form + S("-h") + QString::number(int(stop) % 360);
    };

    // A colour file that is missing is left out, as missing artwork is elsewhere.
    std::vector<FanSource> sources;
    auto add = [&](const QString& name, double alpha) {
        if (const Texture* t = texture(name))
            sources.push_back({t, k, alpha});
    };
    add(stop_file(a), 1);
    const double t = (h - a) / (b - a);
    if (t > 0)
        add(stop_file(b), t);
    const double g = std::clamp(1 - sat / 100, 0.0, 1.0);
    if (g > 0)
        add(form + S("-gray"), g);

    // Files in register are painted in one pass; the result is the same as
    // painting them one after the other.
    size_t first = 0;
    for (size_t j = 1; j <= sources.size(); ++j) {
        if (j == sources.size() || !same_geometry(*sources[first].texture, *sources[j].texture)) {
            draw_hair_texture(canvas, key, std::span<const FanSource>(sources).subspan(first, j - first), rect);
            first = j;
        }
    }
}

// A hair layer with a custom outline paints each colour file masked by it,
// each with its own fill colour and tint, and never warped.
bool PortraitRenderer::draw_masked_hair(Canvas& canvas, const QString& key, std::span<const FanSource> textures,
                                        const QRectF& rect)
{
    const QList<Mark> marks = part_edges(key);
    if (marks.isEmpty())
        return false;
    std::vector<FanSource> masked;
    masked.reserve(textures.size());
    for (const FanSource& source : textures) {
        const Texture* t = masked_texture(key, *source.texture, marks).get();
        // Its outline is being made beside: the layer waits for it.
        if (!t)
            return true;
        masked.push_back({t, source.k, source.alpha});
    }
    draw_fan_over(canvas, key, masked, rect, masked.front().texture->used, false);
    return true;
}

QRect PortraitRenderer::hair_bound(const Texture& texture)
{
    auto it = hair_bounds.constFind(texture.path);
    if (it == hair_bounds.constEnd())
        it = hair_bounds.insert(texture.path, texture.used);
    return *it;
}

void PortraitRenderer::draw_hair_texture(Canvas& canvas, const QString& key, std::span<const FanSource> textures,
                                         const QRectF& rect)
{
    if (textures.empty())
        return;
    if (draw_masked_hair(canvas, key, textures, rect))
        return;
    draw_fan_over(canvas, key, textures, rect, hair_bound(*textures.front().texture), true);
}

void PortraitRenderer::draw_fan_over(Canvas& canvas, const QString& key, std::span<const FanSource> textures,
                                     const QRectF& rect, const QRect& used, bool warped)
{
    const Texture& tex = *textures.front().texture;
    if (used.isEmpty() || tex.size.isEmpty())
        return;

    Fan fan;
    QList<QPointF> base;
    for (size_t k = 0; k < 8; ++k) {
        const QPointF uv(used.x() + used.width() * RELATIVE[k].x(), used.y() + used.height() * RELATIVE[k].y());
        const QPointF u(uv.x() / tex.size.width(), uv.y() / tex.size.height());
        fan.uv[k] = uv;
        fan.unwarped[k] = QPointF(rect.x() + rect.width() * u.x(), rect.y() + rect.height() * u.y());
        base << fan.unwarped[k];
    }
    fan.warped = fan.unwarped;
    if (warped) {
        // The handles belong to the artwork as drawn, not to a custom outline.
        base_handle_positions.insert(key, base);
        if (!look.value(S("warp")).toObject().value(key).toObject().isEmpty()) {
            const QList<QPointF> moved = hair_handles(key);
            for (size_t k = 0; k < 8; ++k)
                fan.warped[k] = moved[qsizetype(k)];
        }
    }
    fan.centre = (fan.unwarped[0] + fan.unwarped[4]) / 2;
    fan.centre_uv = (fan.uv[0] + fan.uv[4]) / 2;
    fan.stretch = affine(rect.width() / tex.size.width(), 0, 0, rect.height() / tex.size.height(), rect.x(),
                         rect.y());
    fan.samples = &hair_samples[key];
    canvas.draw_fan(fan, textures);
}

QList<QPointF> PortraitRenderer::hair_handles(const QString& key) const
{
    QList<QPointF> handles = base_handle_positions.value(key);
    const QJsonObject warp = look.value(S("warp")).toObject().value(key).toObject();
    for (qsizetype i = 0; i < handles.size(); ++i) {
        const QJsonValue entry = warp.value(QString::number(i));
        if (!entry.isArray())
            continue;
        const QJsonArray pair = entry.toArray();
        if (pair.size() == 2 && pair[0].isDouble() && pair[1].isDouble())
            handles[i] += QPointF(pair[0].toDouble(), pair[1].toDouble());
    }
    return handles;
}
