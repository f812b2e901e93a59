#include "render/stamp.h"

#include "geometry/polygon.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Sets `n` pixels to `word`: the inner loop of every opaque dab row and
// polygon span, written out because the compiler leaves it one store a pixel.
inline void fill_words(quint32* p, int n, quint32 word)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i v = _mm_set1_epi32(int(word));
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
#endif
    for (; i < n; ++i)
        p[i] = word;
}

constexpr int MAX_RADIUS = 18;

// Four bytes R, G, B, A as they lie in a Format_RGBA8888 pixel.
struct Rgba {
    std::array<uchar, 4> c;
    quint32 word() const
    {
        quint32 w;
        std::memcpy(&w, c.data(), 4);
        return w;
    }
};

Rgba rgba(QRgb argb)
{
    return {{uchar(qRed(argb)), uchar(qGreen(argb)), uchar(qBlue(argb)), uchar(qAlpha(argb))}};
}

Rgba colour_of(const StampMark& mark)
{
    if (mark.tool == InkTool::Eraser || mark.tool == InkTool::Hole)
        return {{0, 0, 0, 0}};
    return rgba(mark.color);
}

QPointF point(const StampMark& mark, size_t i, bool mirrored)
{
    const QPointF p = mark.points[i];
    return mirrored ? QPointF(INK_WIDTH - p.x(), p.y()) : p;
}

// Clamped to [lo, hi] before it becomes an int, so far-off values cannot overflow.
int clamp_int(double v, int lo, int hi)
{
    if (!(v >= lo))
        return lo;
    if (v > hi)
        return hi;
    return int(v);
}

// For each radius and row offset j = y - q.y + r of a dab of mosaic 1, the
// integer square root s of the budget 4 r^2 - (2 (y - q.y) + 1)^2: the pixels
// of that row whose centres lie within r are those with |2 (x - q.x) + 1| <= s.
// -1 where the row holds none.
struct RowTable {
    std::array<std::array<int, 2 * MAX_RADIUS + 1>, MAX_RADIUS + 1> s{};
    RowTable()
    {
        for (int r = 1; r <= MAX_RADIUS; ++r)
            for (int j = 0; j <= 2 * r; ++j) {
                const int dy = 2 * (j - r) + 1;
                const int budget = 4 * r * r - dy * dy;
                int root = budget < 0 ? -1 : int(std::sqrt(double(budget)));
                while (root >= 0 && root * root > budget)
                    --root;
                while (budget >= 0 && (root + 1) * (root + 1) <= budget)
                    ++root;
                s[size_t(r)][size_t(j)] = root;
            }
    }
};
const RowTable ROWS;

struct Brush {
    int r = 1;
    int g = 1;
    double sigma = 0;
    Rgba colour;

    // Coverage of a pixel whose cell centre lies sqrt(d4) / 2 from the dab centre.
    double coverage(int d4) const
    {
        if (sigma == 0)
            return 1;
        const double d = std::sqrt(double(d4)) / 2;
        return std::clamp((r - d) / std::max(0.5, r * sigma), 0.0, 1.0);
    }

    void apply(uchar* px, double cov) const
    {
        if (cov >= 1) {
            std::memcpy(px, colour.c.data(), 4);
            return;
        }
        for (int i = 0; i < 4; ++i)
            px[i] = uchar(int(px[i] + (colour.c[size_t(i)] - px[i]) * cov + 0.5));
    }

    // `bits` and `stride` of the ink image, fetched once: QImage::scanLine
    // checks for sharing on every call.
    void dab(uchar* bits, qsizetype stride, int qx, int qy) const
    {
        const int x0 = std::max(0, qx - r), x1 = std::min(INK_WIDTH, qx + r + 1);
        const int y0 = std::max(0, qy - r), y1 = std::min(INK_HEIGHT, qy + r + 1);
        if (x0 >= x1 || y0 >= y1)
            return;
        const int limit = 4 * r * r;
        const quint32 word = colour.word();
        for (int y = y0; y < y1; ++y) {
            uchar* row = bits + y * stride;
            if (g == 1) {
                const int s = ROWS.s[size_t(r)][size_t(y - qy + r)];
                if (s < 0)
                    continue;
                // |2 dx + 1| <= s
                const int lo = std::max(x0, qx - (s + 1) / 2),
                          hi = std::min(x1 - 1, qx + (s - 1) / 2);
                if (lo > hi)
                    continue;
                if (sigma == 0) {
                    fill_words(reinterpret_cast<quint32*>(row) + lo, hi - lo + 1, word);
                    continue;
                }
                const int dy = 2 * (y - qy) + 1;
                for (int x = lo; x <= hi; ++x) {
                    const int dx = 2 * (x - qx) + 1;
                    apply(row + 4 * x, coverage(dx * dx + dy * dy));
                }
                continue;
            }
            const int dy = 2 * (y / g) * g + g - 2 * qy;
            if (dy * dy > limit)
                continue;
            for (int x = x0; x < x1; ++x) {
                const int dx = 2 * (x / g) * g + g - 2 * qx;
                const int d4 = dx * dx + dy * dy;
                if (d4 <= limit)
                    apply(row + 4 * x, coverage(d4));
            }
        }
    }
};

Brush brush_of(const StampMark& mark)
{
    Brush b;
    b.r = clamp_int(std::trunc(mark.radius), 1, MAX_RADIUS);
    b.g = clamp_int(std::trunc(mark.mosaic), 1, 8);
    b.sigma = std::isnan(mark.feather) ? 0 : std::clamp(mark.feather / 100, 0.0, 1.0);
    b.colour = colour_of(mark);
    return b;
}

// The index range [lo, hi] of k for which a + d k / n can come within reach
// of [-reach, size + reach) on one axis; empty when lo > hi.
void clip_axis(double a, double d, double n, int size, int reach, double& lo, double& hi)
{
    const double low = -reach - 1.0, high = size + reach + 1.0;
    if (d == 0) {
        if (!(a >= low && a <= high))
            hi = -1;
        return;
    }
    double t0 = (low - a) / d * n, t1 = (high - a) / d * n;
    if (t0 > t1)
        std::swap(t0, t1);
    lo = std::max(lo, std::floor(t0) - 1);
    hi = std::min(hi, std::ceil(t1) + 1);
}

void walk(QImage& image, const StampMark& mark, bool mirrored, size_t first)
{
    const Brush b = brush_of(mark);
    const double spacing = std::max(1.0, 0.6 * b.r);
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // A full-coverage dab only sets pixels to the colour, so one at the very
    // place of the dab before it changes nothing: the end of one segment and
    // the start of the next are dabbed once.
    const bool idempotent = b.sigma == 0;
    int last_x = INT_MIN, last_y = INT_MIN;
    for (size_t i = first; i < mark.points.size(); ++i) {
        const QPointF a = point(mark, i == 0 ? 0 : i - 1, mirrored), e = point(mark, i, mirrored);
        const double dx = e.x() - a.x(), dy = e.y() - a.y();
        const double n = std::max(1.0, std::ceil(std::sqrt(dx * dx + dy * dy) / spacing));
        if (!std::isfinite(n))
            continue;
        // Far-off dabs would touch nothing: only the stretch that reaches the image is walked.
        double lo = 0, hi = n;
        clip_axis(a.x(), dx, n, INK_WIDTH, b.r, lo, hi);
        clip_axis(a.y(), dy, n, INK_HEIGHT, b.r, lo, hi);
        for (double k = lo; k <= hi; ++k) {
            const double x = std::trunc(a.x() + dx * k / n), y = std::trunc(a.y() + dy * k / n);
            if (x < -b.r || x >= INK_WIDTH + b.r || y < -b.r || y >= INK_HEIGHT + b.r)
                continue;
            if (idempotent && int(x) == last_x && int(y) == last_y)
                continue;
            last_x = int(x);
            last_y = int(y);
            b.dab(bits, stride, last_x, last_y);
        }
    }
}

// Scanline even-odd fill of the pixels whose corner lies inside or on the
// polygon; row by row it decides exactly what geometry::point_in_polygon does
// for each corner.
void fill(QImage& image, const StampMark& mark, bool mirrored, Rgba colour)
{
    const size_t n = mark.points.size();
    std::vector<QPointF> p(n);
    double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
    for (size_t i = 0; i < n; ++i) {
        p[i] = point(mark, i, mirrored);
        min_x = std::min(min_x, p[i].x());
        max_x = std::max(max_x, p[i].x());
        min_y = std::min(min_y, p[i].y());
        max_y = std::max(max_y, p[i].y());
    }
    const int y0 = clamp_int(std::floor(min_y), 0, INK_HEIGHT),
              y1 = clamp_int(std::ceil(max_y) + 1, 0, INK_HEIGHT);
    const int x0 = clamp_int(std::floor(min_x), 0, INK_WIDTH),
              x1 = clamp_int(std::ceil(max_x) + 1, 0, INK_WIDTH);
    if (y0 >= y1 || x0 >= x1)
        return;

    struct Edge {
        QPointF a, b;
        int lo, hi; // rows the edge spans, both ends included
    };
    std::vector<Edge> edges;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const QPointF a = p[j], b = p[i];
        const double lo = std::max<double>(y0, std::ceil(std::min(a.y(), b.y())));
        const double hi = std::min<double>(y1 - 1, std::floor(std::max(a.y(), b.y())));
        if (lo <= hi)
            edges.push_back({a, b, int(lo), int(hi)});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.lo < r.lo; });

    const quint32 word = colour.word();
    std::vector<const Edge*> active;
    std::vector<double> xs;
    size_t next = 0;
    for (int y = y0; y < y1; ++y) {
        while (next < edges.size() && edges[next].lo <= y)
            active.push_back(&edges[next++]);
        std::erase_if(active, [y](const Edge* e) { return e->hi < y; });
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        const double yy = y;
        xs.clear();
        for (const Edge* e : active) {
            const QPointF a = e->a, b = e->b;
            if ((a.y() > yy) != (b.y() > yy))
                xs.push_back(geometry::crossing_x(a, b, yy));
            if (a.y() == b.y()) {
                const double from = std::max<double>(x0, std::ceil(std::min(a.x(), b.x())));
                const double to = std::min<double>(x1 - 1, std::floor(std::max(a.x(), b.x())));
                if (from <= to)
                    fill_words(row + int(from), int(to) - int(from) + 1, word);
                continue;
            }
            const double at = std::floor(geometry::crossing_x(a, b, yy));
            for (double x = std::max(double(x0), at - 1); x <= std::min(double(x1 - 1), at + 2);
                 ++x)
                if (geometry::on_segment(QPointF(x, yy), a, b))
                    row[int(x)] = word;
        }
        std::sort(xs.begin(), xs.end());
        for (size_t t = 0; t + 1 < xs.size(); t += 2) {
            const int from = clamp_int(std::ceil(xs[t]), x0, x1),
                      to = clamp_int(std::ceil(xs[t + 1]), x0, x1);
            fill_words(row + from, to - from, word);
        }
    }
}

} // namespace

InkTool ink_tool(QStringView name)
{
    if (name == u"画笔")
        return InkTool::Brush;
    if (name == u"套索")
        return InkTool::Lasso;
    if (name == u"擦除")
        return InkTool::Eraser;
    if (name == u"挖孔")
        return InkTool::Hole;
    return InkTool::None;
}

QImage new_ink_image()
{
    QImage image(INK_WIDTH, INK_HEIGHT, QImage::Format_RGBA8888);
    image.fill(0);
    return image;
}

bool fills_polygon(const StampMark& mark)
{
    return (mark.tool == InkTool::Lasso || mark.tool == InkTool::Hole) && mark.points.size() >= 3;
}

void stamp(QImage& image, const StampMark& mark, bool mirrored)
{
    if (mark.points.empty() || mark.tool == InkTool::None)
        return;
    if (fills_polygon(mark))
        fill(image, mark, mirrored, colour_of(mark));
    else
        walk(image, mark, mirrored, 0);
}

void stamp_dabs_from(QImage& image, const StampMark& mark, bool mirrored, size_t first)
{
    if (mark.tool == InkTool::None || fills_polygon(mark))
        return;
    walk(image, mark, mirrored, first);
}

void stamp_mark(QImage& image, const StampMark& mark)
{
    stamp(image, mark, false);
    if (mark.mirror)
        stamp(image, mark, true);
}
