// The layers that are not one artwork stretched over the canvas: drawn
// shapes, stickers, and artwork painted in two halves.
#include "recipe/paths.h"
#include "render/canvas.h"
#include "render/portrait_renderer.h"
#include "render/render_util.h"

#include <algorithm>
#include <cmath>

using namespace render_util;

#define S QStringLiteral

namespace {

// Model row below which the legs and lower garments stretch with "长度":
// under the waistband, above the shortest hem over it.
constexpr double HIP = 258;

} // namespace

// Each layer ends in one drawing route. A custom layer is tried first, then the layers with a
// method of their own, and what is left is a file named after the key and variant. A file that
// can't be loaded leaves the layer unpainted.
void PortraitRenderer::draw_layer(Canvas& canvas, const QString& key)
{
    QString v = variant(key);
    const bool hair = key == QLatin1String("style") || key == QLatin1String("fringe");
    // Hair with a chosen form skips this, because draw_hair masks each colour file by the custom
    // outline itself. With "none" there is no artwork to colour, so hair is then treated like the
    // other layers.
    if ((!hair || v == QLatin1String("none")) && draw_custom_layer(canvas, key))
        return;
    if (key == QLatin1String("legs") || key == QLatin1String("bottom") || key == QLatin1String("rear")) {
        draw_extra(canvas, key, v);
        return;
    }
    if (key == QLatin1String("body"))
        v = S("base");
    if (key == QLatin1String("lashes")) {
        draw_lashes(canvas, v);
        return;
    }
    if (key == QLatin1String("accessory")) {
        draw_accessory(canvas, v);
        return;
    }
    // Hairstyle files carry the bare variant as their name; other layers put the key in front, as
    // in "body-base".
    QString name = key == QLatin1String("style") ? v : key + S("-") + v;
    if (key == QLatin1String("face") && !look_flag(look, S("blush"), true))
        name += S("-plain");
    const Texture* tex = texture(name);
    if (!tex)
        return;
    const QRectF rect = part_rect(key);
    if (key == QLatin1String("hands") && num(look, "handThickness", 100) != 100) {
        draw_hand_thickness(canvas, *tex);
        return;
    }
    if (key == QLatin1String("expr") || key == QLatin1String("ears")) {
        draw_split(canvas, key, *tex);
        return;
    }
    // The suffix order is part of the file name: "-flat", then "-plain", then the "-h60" or
    // "-gray" that draw_hair appends.
    if (hair && v != QLatin1String("none")) {
        QString form = name;
        if (!look_flag(look, S("shade"), true))
            form += S("-flat");
        if (!look_flag(look, S("outline"), true))
            form += S("-plain");
        // A linked fringe takes the hue, value and saturation of the hair. The default hue of 165
        // is the stop whose file has no hue suffix.
        const bool front = key == QLatin1String("fringe") && !look_flag(look, S("hairLinked"), true);
        draw_hair(canvas, key, form, rect, front ? num(look, "fringeHue", 165) : num(look, "hue", 165), front);
        return;
    }
    canvas.draw_texture(*tex, rect);
}

void PortraitRenderer::draw_extra(Canvas& canvas, const QString& key, const QString& v)
{
    if (v == QLatin1String("none"))
        return;
    if (key == QLatin1String("rear")) {
        const QColor colour = look_colour(look, S("rearColor"), "#d1b978");
        static const QPointF LEAF[6] = {{85, 102}, {135, 80}, {116, 98}, {135, 91}, {104, 118}, {83, 121}};
        // The leaf is mirrored about the canvas centre line, x = 200: its first point lands at 115
        // and at 285.
        for (const double side : {-1.0, 1.0}) {
            QPolygonF leaf;
            for (const QPointF& p : LEAF)
                leaf << QPointF(200 + side * p.x(), p.y());
            canvas.fill_polygon(leaf, colour);
        }
        return;
    }
    const bool legs = key == QLatin1String("legs");
    const bool known = legs ? v == QLatin1String("short") || v == QLatin1String("long")
                            : v == QLatin1String("shorts") || v == QLatin1String("trousers") ||
                                  v == QLatin1String("skirt");
    const QString name = key + S("-") + v;
    const Texture* whole = known ? texture(name) : nullptr;
    if (!whole)
        return;
    // How far "长度" moves the end (feet, or a trouser hem) from where it is
    // drawn. Over legs, trousers end on their ankles wherever the legs' own
    // sliders put them; the trousers' sliders then move and size the whole.
    const double length = num(look, "legLength", 100) / 100 - 1;
    // In canvas units, positive downwards. A length of 120 gives 0.2, so long legs drop by 43 *
    // 0.2 = 8.6.
    double drop = 0;
    if (v == QLatin1String("short"))
        drop = 26 * length;
    else if (v == QLatin1String("long"))
        drop = 43 * length;
    else if (v == QLatin1String("trousers")) {
        constexpr double HEM = 293;
        const QString under = variant(S("legs"));
        double hem = HEM + 36 * length;
        // At length 120 over long legs the ankle is 293 + 8.6 = 301.6 before the legs' transform
        // moves it. Without legs the hem is 293 + 7.2 = 300.2.
        if (under == QLatin1String("long") || under == QLatin1String("short")) {
            const double ankle = under == QLatin1String("long") ? HEM + 43 * length : 276 + 26 * length;
            hem = limb_transform(S("legs")).map(QPointF(200, ankle)).y();
        }
        drop = hem - HEM;
    }
    const Texture* upper = drop != 0 ? texture(name + S("-upper")) : nullptr;
    const Texture* end = drop != 0 ? texture(name + S("-end")) : nullptr;
    // Converts texture rows to canvas units: a file 660 rows high gives 0.5.
    const double scale = upper ? 330.0 / upper->size.height() : 1;
    const double join = end && !end->used.isEmpty() ? end->used.top() * scale : 0;
    // A missing or empty end piece leaves join at 0 and is caught here too. Past this test join -
    // HIP is at least 1, so the division below is sound.
    if (!upper || join < HIP + 1) {
        canvas.draw_texture(*whole, QRectF(0, 0, 400, 330));
        return;
    }
    // The end piece moves unstretched; what lies between the hips and it
    // stretches, and what lies above the hips (a waistband) stays as drawn.
    const int hip_row = int(std::lround(HIP / scale));
    // With join at 280 and a drop of 8.6, f is 30.6 / 22, about 1.39. The floor keeps the height
    // positive when the drop would lift the join to the hips or above.
    const double f = std::max((join + drop - HIP) / (join - HIP), 0.05);
    // Scaling about HIP keeps that row in place, since HIP - HIP * f + HIP * f = HIP, while the
    // join row lands on join + drop, where the end piece begins.
    canvas.draw_texture(upper->split(hip_row, 1), QRectF(0, HIP - HIP * f, 400, 330 * f));
    canvas.draw_texture(upper->split(hip_row, 0), QRectF(0, 0, 400, 330));
    canvas.draw_texture(*end, QRectF(0, drop, 400, 330));
}

void PortraitRenderer::draw_lashes(Canvas& canvas, const QString& v)
{
    if (v == QLatin1String("none"))
        return;
    const int flicks = v == QLatin1String("fan") ? 3 : 1;
    const double s = num(look, "lashSize", 100) / 100;
    const double gap = num(look, "lashGap", 0), lift = num(look, "lashY", 0);
    const QColor colour(0x49, 0x36, 0x39);
    for (const double side : {-1.0, 1.0}) {
        const QPointF c(200 + side * (44 + gap), 183 + lift);
        canvas.stroke(QPolygonF({c - QPointF(14 * s, 0), c + QPointF(14 * s, 0)}), colour, 2);
        for (int i = 0; i < flicks; ++i) {
            // Flicks start 10, 6 and 2 units outward from the lash centre, times the size; a
            // single flick uses only the first.
            const QPointF p = c + QPointF(side * (10 - 4 * i) * s, 0);
            canvas.stroke(QPolygonF({p, p + QPointF(side * 3, -5) * s}), colour, 1.7);
        }
    }
}

void PortraitRenderer::draw_accessory(Canvas& canvas, const QString& v)
{
    if (v == QLatin1String("glasses")) {
        const QColor colour = look_colour(look, S("accessoryColor"), "#427a65");
        // A QPolygonF made from a rectangle repeats its first corner at the end; mid(0, 4) drops
        // the repeat.
        for (const QRectF& r : {QRectF(126, 166, 53, 35), QRectF(219, 166, 53, 35)})
            canvas.stroke(QPolygonF(r).mid(0, 4), colour, 4, true);
        canvas.stroke(QPolygonF(QList<QPointF>{{179, 177}, {219, 177}}), colour, 4);
        return;
    }
    QRectF rect;
    if (v == QLatin1String("star") || v == QLatin1String("ribbon") || v == QLatin1String("flower") ||
        v == QLatin1String("heart"))
        rect = QRectF(217, 86, 53, 53);
    else if (v == QLatin1String("hat"))
        rect = QRectF(154, 40, 94, 88);
    else
        return;
    if (const Texture* sticker = texture(asset_path(S("assets/gifts/") + v + S(".svg"))))
        canvas.draw_texture(*sticker, rect);
}

void PortraitRenderer::draw_split(Canvas& canvas, const QString& key, const Texture& texture)
{
    const bool eyes = key == QLatin1String("expr");
    const double s = num(look, eyes ? "eyeSize" : "earSize", 100) / 100;
    const double gap = num(look, eyes ? "eyeGap" : "earGap", 0);
    const double lift = num(look, eyes ? "eyeY" : "earY", 0);
    for (int side = 0; side < 2; ++side) {
        // Both halves scale about (200, 185), so they still meet at the centre line when gap is 0.
        // At s = 1.2 the left half runs from x = -40 to 200. The gap then moves the halves apart
        // by equal amounts.
        const QRectF dest(200 * side * s + 200 * (1 - s) + (2 * side - 1) * gap, 185 * (1 - s) + lift, 200 * s,
                          330 * s);
        canvas.draw_texture(texture.half(side), dest);
    }
}

void PortraitRenderer::draw_hand_thickness(Canvas& canvas, const Texture& texture)
{
    // Only widths change, each half about its own axis, x = 150 and x = 250. At 120 the halves
    // span -30 to 210 and 190 to 430, so their rectangles overlap in the middle.
    const double f = num(look, "handThickness", 100) / 100;
    canvas.draw_texture(texture.half(0), QRectF(150 - 150 * f, 0, 200 * f, 330));
    canvas.draw_texture(texture.half(1), QRectF(250 - 50 * f, 0, 200 * f, 330));
}
