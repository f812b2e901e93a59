#include "render/textured_triangle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Vertex positions carry 8 fractional bits, texel positions 16.
constexpr int64_t SUB = 256;
constexpr double TEXEL_ONE = 65536.0;
// Far beyond any target; keeps the edge products inside 64 bits.
constexpr double COORD_LIMIT = 1 << 22;

int64_t floor_div(int64_t a, int64_t b) // b > 0
{
    int64_t q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return q;
}

int64_t ceil_div(int64_t a, int64_t b) // b > 0
{
    return -floor_div(-a, b);
}

inline uint32_t lerp_pixel(uint32_t x, uint32_t a, uint32_t y, uint32_t b) // a + b = 256
{
    uint32_t t = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
    t = (t >> 8) & 0xff00ff;
    uint32_t u = ((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b;
    u &= 0xff00ff00;
    return u | t;
}

inline uint32_t byte_mul(uint32_t x, uint32_t a) // a in 0..255, rounded
{
    uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    uint32_t u = ((x >> 8) & 0xff00ff) * a;
    u = (u + ((u >> 8) & 0xff00ff) + 0x800080);
    u &= 0xff00ff00;
    return u | t;
}

// Rounded; colour stays within alpha because color_mul <= alpha_mul.
inline uint32_t scale_pixel(uint32_t p, uint32_t color_mul, uint32_t alpha_mul) // muls in 0..256
{
    const uint32_t a = ((p >> 24) * alpha_mul + 128) >> 8;
    const uint32_t rb = (((p & 0xff00ff) * color_mul + 0x800080) >> 8) & 0xff00ff;
    const uint32_t g = ((((p >> 8) & 0xff) * color_mul + 128) >> 8) & 0xff;
    return (a << 24) | rb | (g << 8);
}

struct Edge {
    int64_t a; // coefficient of the pixel column
    int64_t c; // the rest at the current row, owner bias included
    int64_t step; // change of c per row
};

struct Source {
    const uint32_t* bits;
    int stride; // in pixels
    int w, h;
    int64_t ou, ov; // origin in 16.16, with the half-texel shift folded in
    uint32_t color_mul, alpha_mul;
};

} // namespace

bool triangle_map(const QPointF (&from)[3], const QPointF (&to)[3], QTransform& map)
{
    // Unit triangle -> `from` and unit triangle -> `to`, then compose.
    const QTransform f(from[1].x() - from[0].x(), from[1].y() - from[0].y(),
                       from[2].x() - from[0].x(), from[2].y() - from[0].y(), from[0].x(), from[0].y());
    const QTransform t(to[1].x() - to[0].x(), to[1].y() - to[0].y(), to[2].x() - to[0].x(),
                       to[2].y() - to[0].y(), to[0].x(), to[0].y());
    bool invertible = false;
    const QTransform fi = f.inverted(&invertible);
    if (!invertible || std::abs(f.determinant()) < 1e-12)
        return false;
    map = fi * t;
    return true;
}

void draw_textured_triangle(QImage& target, const QPointF (&corners)[3],
                            const QTransform& to_texel, std::span<const TexelSource> sources)
{
    if (target.format() != QImage::Format_ARGB32_Premultiplied || sources.empty())
        return;
    int64_t vx[3], vy[3];
    for (int i = 0; i < 3; ++i) {
        const double x = corners[i].x(), y = corners[i].y();
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        vx[i] = std::llround(std::clamp(x, -COORD_LIMIT, COORD_LIMIT) * SUB);
        vy[i] = std::llround(std::clamp(y, -COORD_LIMIT, COORD_LIMIT) * SUB);
    }
    int64_t area = (vx[1] - vx[0]) * (vy[2] - vy[0]) - (vy[1] - vy[0]) * (vx[2] - vx[0]);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(vx[1], vx[2]);
        std::swap(vy[1], vy[2]);
    }

    // Inside: every edge function E(P) = (b - a) x (P - a) is positive, or
    // zero on an edge that owns its points. Of the two directions of an edge
    // exactly one owns it, so neighbours never both take (or both drop) a
    // centre lying on their shared edge.
    const int64_t row0 = std::max<int64_t>(0, floor_div(std::min({vy[0], vy[1], vy[2]}), SUB) - 1);
    const int64_t row1 =
        std::min<int64_t>(target.height() - 1, ceil_div(std::max({vy[0], vy[1], vy[2]}), SUB) + 1);
    if (row0 > row1)
        return;
    Edge edges[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const int64_t dx = vx[j] - vx[i], dy = vy[j] - vy[i];
        const bool owner = dy > 0 || (dy == 0 && dx < 0);
        // E at pixel (x, row): centre (SUB * x + SUB / 2, SUB * row + SUB / 2).
        const int64_t py = SUB * row0 + SUB / 2;
        edges[i].a = -dy * SUB;
        edges[i].c = dx * (py - vy[i]) - dy * (SUB / 2 - vx[i]) - (owner ? 0 : 1);
        edges[i].step = dx * SUB;
    }

    Source src[8];
    const int n = int(std::min<size_t>(sources.size(), 8));
    int used_sources = 0;
    for (int i = 0; i < n; ++i) {
        const TexelSource& s = sources[size_t(i)];
        if (!s.image || s.image->isNull() || s.image->format() != QImage::Format_ARGB32_Premultiplied)
            continue;
        Source& d = src[used_sources++];
        d.bits = reinterpret_cast<const uint32_t*>(s.image->constBits());
        d.stride = int(s.image->bytesPerLine() / 4);
        d.w = s.image->width();
        d.h = s.image->height();
        // Sample positions are texel centres: shift by half a texel.
        d.ou = (int64_t(s.origin.x()) << 16) + 32768;
        d.ov = (int64_t(s.origin.y()) << 16) + 32768;
        d.color_mul = uint32_t(std::clamp(s.color_mul, 0, 256));
        d.alpha_mul = uint32_t(std::clamp(s.alpha_mul, 0, 256));
    }
    if (used_sources == 0)
        return;

    // Texel position of pixel (x, y): U0 + Ux * x + Uy * y, fixed 16.16,
    // the same integers whichever span or triangle reaches the pixel.
    const int64_t ux = std::llround(to_texel.m11() * TEXEL_ONE);
    const int64_t uy = std::llround(to_texel.m21() * TEXEL_ONE);
    const int64_t u0 = std::llround((to_texel.m11() * 0.5 + to_texel.m21() * 0.5 + to_texel.dx()) * TEXEL_ONE);
    const int64_t vxs = std::llround(to_texel.m12() * TEXEL_ONE);
    const int64_t vys = std::llround(to_texel.m22() * TEXEL_ONE);
    const int64_t v0 = std::llround((to_texel.m12() * 0.5 + to_texel.m22() * 0.5 + to_texel.dy()) * TEXEL_ONE);

    const int width = target.width();
    for (int64_t y = row0; y <= row1; ++y) {
        int64_t lo = 0, hi = width - 1;
        for (Edge& e : edges) {
            // a * x + c >= 0
            if (e.a > 0)
                lo = std::max(lo, ceil_div(-e.c, e.a));
            else if (e.a < 0)
                hi = std::min(hi, floor_div(e.c, -e.a));
            else if (e.c < 0)
                hi = -1;
            e.c += e.step;
        }
        if (lo > hi)
            continue;
        auto* row = reinterpret_cast<uint32_t*>(target.scanLine(int(y)));
        int64_t u = u0 + ux * lo + uy * y;
        int64_t v = v0 + vxs * lo + vys * y;
        for (int64_t x = lo; x <= hi; ++x, u += ux, v += vxs) {
            uint32_t d = row[x];
            for (int k = 0; k < used_sources; ++k) {
                const Source& s = src[k];
                const int64_t su = u - s.ou, sv = v - s.ov;
                const int64_t ix = su >> 16, iy = sv >> 16;
                const uint32_t fx = uint32_t(su >> 8) & 0xff, fy = uint32_t(sv >> 8) & 0xff;
                const int x0 = int(std::clamp<int64_t>(ix, 0, s.w - 1));
                const int x1 = int(std::clamp<int64_t>(ix + 1, 0, s.w - 1));
                const int y0 = int(std::clamp<int64_t>(iy, 0, s.h - 1));
                const int y1 = int(std::clamp<int64_t>(iy + 1, 0, s.h - 1));
                const uint32_t* r0 = s.bits + int64_t(y0) * s.stride;
                const uint32_t* r1 = s.bits + int64_t(y1) * s.stride;
                const uint32_t tl = r0[x0], tr = r0[x1], bl = r1[x0], br = r1[x1];
                if ((tl | tr | bl | br) == 0)
                    continue;
                const uint32_t top = lerp_pixel(tl, 256 - fx, tr, fx);
                const uint32_t bottom = lerp_pixel(bl, 256 - fx, br, fx);
                uint32_t p = lerp_pixel(top, 256 - fy, bottom, fy);
                if (s.color_mul != 256 || s.alpha_mul != 256)
                    p = scale_pixel(p, s.color_mul, s.alpha_mul);
                const uint32_t alpha = p >> 24;
                if (alpha == 255)
                    d = p;
                else if (p != 0)
                    d = p + byte_mul(d, 255 - alpha);
            }
            row[x] = d;
        }
    }
}
