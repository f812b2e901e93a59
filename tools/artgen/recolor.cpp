#include "recolor.h"

#include <QHash>
#include <cmath>
#include <functional>

namespace {

double to_linear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double to_srgb(double c)
{
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// Share of the HSV turn's lightness change that is taken back: most of it
// where the turn darkens (blues sink), little where it brightens, or yellow
// hair comes out olive.
constexpr double KEEP_WHEN_DARKER = 0.65;
constexpr double KEEP_WHEN_LIGHTER = 0.2;

// 1 - (1 - s)^p takes the drawn fill's 0.35 to about 0.65.
constexpr double SATURATION_POWER = 2.4;

// Degrees the darkest tones of yellow hair turn towards orange.
constexpr double WARM_SHADOW_TURN = 36;

QColor from_hsv(double h, double s, double v)
{
    return QColor::fromHsvF(float(std::fmod(h + 360.0, 360.0) / 360.0), float(s), float(v));
}

// Finds x in [0, 1] with f(x) = target for f increasing in x.
double solve(const std::function<double(double)>& f, double target)
{
    double lo = 0, hi = 1;
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2;
        (f(mid) < target ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

QImage map_colors(const QImage& source, const std::function<QRgb(QRgb)>& map)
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
                it = seen.insert(opaque, map(opaque) | 0xff000000u);
            line[x] = (*it & 0x00ffffffu) | (px & 0xff000000u);
        }
    }
    return image;
}

} // namespace

double lightness(QColor c)
{
    const double r = to_linear(c.redF()), g = to_linear(c.greenF()), b = to_linear(c.blueF());
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
}

namespace {

// The drawings' pastel saturations raised so that the main fill (0.35 as
// drawn) reads as the colour itself at about 0.65; shading and line work,
// drawn more saturated, rise with it, and white stays white.
double boosted(double s)
{
    return 1 - std::pow(1 - s, SATURATION_POWER);
}

} // namespace

QImage rotate_hue(const QImage& image, int hue)
{
    const int turn = hue - BASE_HUE;
    const double h_fill = std::fmod(QColor(BASE_FILL).hsvHueF() * 360.0 + turn + 360.0, 360.0);
    // Where even the brightest fill at this hue and saturation is darker than
    // the drawn one (blue), every tone is darkened alike, so shading and line
    // work keep their steps below the fill.
    const double reach = lightness(from_hsv(h_fill, boosted(QColor(BASE_FILL).hsvSaturationF()), 1.0));
    const double fill_lightness = lightness(QColor(BASE_FILL));
    // Yellow darkened turns olive: near it, the tones are a little lighter
    // and those below the fill lean towards orange, the line work most (a
    // brown line on blonde hair).
    const double warm = std::max(0.0, 1 - std::abs(h_fill - 60) / 45);
    const double scale = std::min(1.0 + 0.1 * warm, 0.97 * reach / fill_lightness);
    return map_colors(image, [turn, scale, fill_lightness, warm](QRgb px) {
        const QColor c = QColor::fromRgb(px);
        const double s = c.hsvSaturationF(), v = c.valueF();
        if (s < 0.02)
            return px; // white highlights and grey stay as they are
        const double below = std::clamp((fill_lightness - lightness(c)) / (fill_lightness - 0.45), 0.0, 1.0);
        const double h = c.hsvHueF() * 360.0 + turn - WARM_SHADOW_TURN * warm * below;
        const double sat = boosted(s);
        const double turned = lightness(from_hsv(h, sat, v));
        const double original = lightness(c) * scale;
        const double keep = turned < original ? KEEP_WHEN_DARKER : KEEP_WHEN_LIGHTER;
        const double target = turned + keep * (original - turned);
        const auto at_value = [&](double x) { return lightness(from_hsv(h, sat, x)); };
        if (at_value(1.0) >= target)
            return from_hsv(h, sat, solve(at_value, target)).rgb();
        return from_hsv(h, sat, 1.0).rgb();
    });
}

QImage desaturate(const QImage& image)
{
    return map_colors(image, [](QRgb px) {
        // For a neutral grey OKLab L is the cube root of the linear value.
        const double l = lightness(QColor::fromRgb(px));
        const int g = int(std::lround(to_srgb(l * l * l) * 255));
        return qRgb(g, g, g);
    });
}
