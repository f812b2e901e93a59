#include "recolor.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Shading and line work drawn a little deeper than their step from the
// pastel fill, so they stay readable on the pure colours.
constexpr double DEPTH_GAIN = 1.25;

// Degrees the shading of yellow hair turns towards orange, at most: darkened
// yellow reads as olive.
constexpr double WARM_SHADOW_TURN = 15;

// How far below white the highlight band of white hair lies, at a full step
// towards white.
constexpr double PALE_BAND = 0.12;

QImage map_colors(const QImage& source, const std::function<QRgb(QColor)>& map)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            if (qAlpha(px) == 0) {
                line[x] = 0;
                continue;
            }
            const QRgb opaque = px | 0xff000000u;
            auto it = seen.constFind(opaque);
            if (it == seen.cend())
                it = seen.insert(opaque, map(QColor::fromRgb(opaque)) | 0xff000000u);
            line[x] = (*it & 0x00ffffffu) | (px & 0xff000000u);
        }
    }
    return image;
}

double deepened(double depth)
{
    return depth >= 1 ? 1 : std::clamp(1 - (1 - depth) * DEPTH_GAIN, 0.0, 1.0);
}

} // namespace

Tone tone_of(QColor drawn)
{
    const QColor fill = QColor::fromRgb(BASE_FILL);
    return {std::min(1.0, double(drawn.valueF()) / fill.valueF()),
            std::clamp(1.0 - double(drawn.hsvSaturationF()) / fill.hsvSaturationF(), 0.0, 1.0)};
}

QImage hue_stop(const QImage& image, int hue)
{
    // Nearness of the stop to yellow, where the shading leans warm.
    const double warm = std::max(0.0, 1 - std::abs(hue % 360 - 60) / 45.0);
    return map_colors(image, [hue, warm](QColor c) {
        const Tone t = tone_of(c);
        const double depth = deepened(t.depth);
        const double h = hue - WARM_SHADOW_TURN * warm * std::min(1.0, (1 - depth) / 0.3);
        const QColor pure = QColor::fromHsvF(float(std::fmod(h + 360.0, 360.0) / 360.0), 1.0f, 1.0f);
        const auto channel = [&](float p) {
            return int(std::lround((p * (1 - t.white) + t.white) * depth * 255));
        };
        return qRgb(channel(pure.redF()), channel(pure.greenF()), channel(pure.blueF()));
    });
}

QImage grey_stop(const QImage& image)
{
    return map_colors(image, [](QColor c) {
        const Tone t = tone_of(c);
        const int g = int(std::lround((1 - PALE_BAND * t.white) * deepened(t.depth) * 255));
        return qRgb(g, g, g);
    });
}
