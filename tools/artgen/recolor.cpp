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

QImage rotate_hue(const QImage& image, int hue)
{
    const int turn = hue - BASE_HUE;
    return map_colors(image, [turn](QRgb px) {
        const QColor c = QColor::fromRgb(px);
        const double s = c.hsvSaturationF(), v = c.valueF();
        if (s < 0.02)
            return px; // white highlights and grey stay as they are
        const double h = c.hsvHueF() * 360.0 + turn;
        const double turned = lightness(from_hsv(h, s, v));
        const double original = lightness(c);
        const double keep = turned < original ? KEEP_WHEN_DARKER : KEEP_WHEN_LIGHTER;
        const double target = turned + keep * (original - turned);
        const auto at_value = [&](double x) { return lightness(from_hsv(h, s, x)); };
        if (at_value(1.0) >= target)
            return from_hsv(h, s, solve(at_value, target)).rgb();
        // Even at full value too dark (blue): give up saturation instead.
        const auto at_sat = [&](double x) { return lightness(from_hsv(h, 1.0 - x, 1.0)); };
        return from_hsv(h, 1.0 - solve(at_sat, target), 1.0).rgb();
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
