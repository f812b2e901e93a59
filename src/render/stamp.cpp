#include "render/stamp.h"

#include "geometry/polygon.h"
#include "render/shared_work.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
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

// The pixels of the image as raw rows: fetched once, before any work is
// shared among threads, since QImage::bits and scanLine check for sharing
// (and note it) on every call.
struct Pixels {
    uchar* bits;
    qsizetype stride;
    quint32* row(int y) const { return reinterpret_cast<quint32*>(bits + y * stride); }
};

Pixels pixels_of(QImage& image)
{
    return {image.bits(), image.bytesPerLine()};
}

// The rows [y0, y1) a stamp may change; every other row is left to another
// band. A pixel is changed by the same steps, in the same order, whichever
// band holds it.
// Bands other than the whole image start and end on multiples of 8 rows
// (the last ends with the image), so that each lays whole tile rows of a Cover.
struct Band {
    int y0 = 0;
    int y1 = INK_HEIGHT;
};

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

// a / b rounded down, for b > 0.
int floor_div(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

constexpr int MAX_BUDGET = 4 * MAX_RADIUS * MAX_RADIUS;

// The integer square root of every budget a dab can have: the largest s
// with s * s <= v.
struct RootTable {
    std::array<int, MAX_BUDGET + 1> s{};
    RootTable()
    {
        for (int v = 0, root = 0; v <= MAX_BUDGET; ++v) {
            while ((root + 1) * (root + 1) <= v)
                ++root;
            s[size_t(v)] = root;
        }
    }
};
const RootTable ROOTS;

// One full-coverage dab of mosaic 1 as bits of 8 x 8 tiles (bit 8 row +
// column of a tile), for each of the 64 places of its corner within a tile:
// `size` x `size` tiles from the tile holding the corner, row by row.
struct DabTiles {
    int size = 0;
    std::vector<quint64> bits; // phase after phase
    const quint64* at(int phase) const { return bits.data() + phase * size * size; }
};

const DabTiles& dab_tiles(int r)
{
    static std::array<DabTiles, MAX_RADIUS + 1> made;
    static std::array<std::once_flag, MAX_RADIUS + 1> once;
    std::call_once(once[size_t(r)], [r] {
        DabTiles& t = made[size_t(r)];
        t.size = (2 * r + 1 + 7 + 7) / 8;
        t.bits.assign(size_t(64 * t.size * t.size), 0);
        for (int phase = 0; phase < 64; ++phase) {
            quint64* tiles = t.bits.data() + phase * t.size * t.size;
            const int px = phase % 8, py = phase / 8;
            for (int j = 0; j <= 2 * r; ++j) {
                const int dy = 2 * (j - r) + 1;
                const int budget = 4 * r * r - dy * dy;
                if (budget < 0)
                    continue;
                // |2 (x - qx) + 1| <= s
                const int s = ROOTS.s[size_t(budget)];
                for (int i = r - (s + 1) / 2; i <= r + (s - 1) / 2; ++i) {
                    const int x = px + i, y = py + j;
                    tiles[(y / 8) * t.size + x / 8] |= 1ull << ((y % 8) * 8 + x % 8);
                }
            }
        }
    });
    return made[size_t(r)];
}

// The pixels a walk of full-coverage dabs sets, as one bit per pixel in
// 8 x 8 tiles. Setting a pixel to the colour twice is setting it once, so
// the dabs only gather bits and each pixel is written once per walk, however
// many dabs lie over it; a dab of radius 4 is four words. The tiles reach
// MARGIN pixels past every side of the image, so that a dab centred within
// its radius of the image is gathered whole and clipped only when the bits
// are laid into the image.
struct Cover {
    static constexpr int MARGIN = 40; // at least a dab's width, a multiple of 8
    // Tiles a row: 60 would do, 64 makes a row index a shift.
    static constexpr int TX = 64;
    static_assert(TX * 8 >= 2 * MARGIN + INK_WIDTH);
    static constexpr int TY = (2 * MARGIN + INK_HEIGHT + 7) / 8;
    std::array<quint64, size_t(TX* TY)> tiles{};
    int lo = TY, hi = -1; // tile rows holding bits

    // Pixels x0 ... x1 (both included, within the image) of row y.
    void add_run(int y, int x0, int x1)
    {
        const int py = y + MARGIN, row = py / 8, shift = (py % 8) * 8;
        lo = std::min(lo, row);
        hi = std::max(hi, row);
        quint64* to = tiles.data() + row * TX;
        for (int x = x0 + MARGIN, end = x1 + MARGIN; x <= end; x = (x / 8 + 1) * 8) {
            const int from = x % 8, last = std::min(7, end - x + from);
            to[x / 8] |= quint64((0xffu >> (7 - (last - from))) << from) << shift;
        }
    }

    // Sets every gathered pixel of the band's rows to `word`.
    void lay(const Pixels& px, quint32 word, const Band& band) const
    {
        constexpr int first = MARGIN / 8, end = first + (INK_WIDTH + 7) / 8;
        const int from_row = std::max(lo, (band.y0 + MARGIN) / 8),
                  to_row = std::min(hi, (band.y1 - 1 + MARGIN) / 8);
        for (int row = from_row; row <= to_row; ++row) {
            const quint64* tile = tiles.data() + row * TX;
            for (int line = 0; line < 8; ++line) {
                const int y = row * 8 + line - MARGIN;
                if (y < band.y0 || y >= band.y1)
                    continue;
                quint32* out = px.row(y);
                // Eight tiles' lines make one word of 64 pixels.
                for (int t = first; t < end; t += 8) {
                    quint64 v = 0;
                    for (int i = 0; i < 8 && t + i < end; ++i)
                        v |= ((tile[t + i] >> (8 * line)) & 0xff) << (8 * i);
                    const int x = (t - first) * 8;
                    if (x + 64 > INK_WIDTH)
                        v &= ~0ull >> (x + 64 - INK_WIDTH);
                    while (v) {
                        const int from = std::countr_zero(v);
                        const int n = std::countr_one(v >> from);
                        fill_words(out + x + from, n, word);
                        if (from + n >= 64)
                            break;
                        v &= ~0ull << (from + n);
                    }
                }
            }
        }
    }

    // Forgets every bit.
    void clear()
    {
        if (lo <= hi)
            std::fill(tiles.data() + lo * TX, tiles.data() + (hi + 1) * TX, 0);
        lo = TY;
        hi = -1;
    }
};

struct Held;

struct Brush {
    int r = 1;
    int g = 1;
    double sigma = 0;
    Rgba colour;
    // The tiles of a full-coverage dab of mosaic 1; null for any other.
    const DabTiles* tiles = nullptr;
    // Coverage by d4, four times the squared distance from the dab centre to
    // a pixel's cell centre, for d4 up to 4 r^2; only while sigma > 0.
    std::vector<double> coverage;
#ifdef __SSE2__
    __m128i colour_lanes; // the colour's four channels as 32-bit lanes
#endif

    void prepare()
    {
#ifdef __SSE2__
        colour_lanes = _mm_setr_epi32(colour.c[0], colour.c[1], colour.c[2], colour.c[3]);
#endif
        if (g == 1 && sigma == 0)
            tiles = &dab_tiles(r);
        if (sigma == 0)
            return;
        coverage.resize(size_t(4 * r * r + 1));
        for (size_t d4 = 0; d4 < coverage.size(); ++d4) {
            const double d = std::sqrt(double(d4)) / 2;
            coverage[d4] = std::clamp((r - d) / std::max(0.5, r * sigma), 0.0, 1.0);
        }
    }

    // old + (colour - old) * cov + 0.5, truncated, for each of the four
    // channels; the colour itself at full coverage.
    void apply(quint32* px, double cov) const
    {
        if (cov >= 1) {
            *px = colour.word();
            return;
        }
#ifdef __SSE2__
        // The same operations on doubles, in the same order, two channels a
        // step: the same bits as the loop below.
        const __m128i zero = _mm_setzero_si128();
        const __m128i old =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(*px)), zero), zero);
        const __m128i diff = _mm_sub_epi32(colour_lanes, old);
        const __m128d c = _mm_set1_pd(cov), half = _mm_set1_pd(0.5);
        const __m128d lo = _mm_add_pd(
            _mm_add_pd(_mm_cvtepi32_pd(old), _mm_mul_pd(_mm_cvtepi32_pd(diff), c)), half);
        const __m128d hi = _mm_add_pd(_mm_add_pd(_mm_cvtepi32_pd(_mm_srli_si128(old, 8)),
                                                 _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(diff, 8)), c)),
                                      half);
        const __m128i lanes = _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
        *px = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(lanes, zero), zero)));
#else
        auto* p = reinterpret_cast<uchar*>(px);
        for (int i = 0; i < 4; ++i)
            p[i] = uchar(int(p[i] + (colour.c[size_t(i)] - p[i]) * cov + 0.5));
#endif
    }

    // The pixels x0 ... x1 of row y whose cell centres lie within r of the
    // dab centre (qx, qy), clipped to [cx0, cx1]; false when there are none.
    // With mosaic 1 a pixel is its own cell: |2 (x - qx) + 1| <= s.
    bool row_span(int y, int qx, int qy, int cx0, int cx1, int& x0, int& x1) const
    {
        if (g == 1) {
            const int dy = 2 * (y - qy) + 1;
            const int budget = 4 * r * r - dy * dy;
            if (budget < 0)
                return false;
            const int s = ROOTS.s[size_t(budget)];
            x0 = std::max(cx0, qx - (s + 1) / 2);
            x1 = std::min(cx1, qx + (s - 1) / 2);
            return x0 <= x1;
        }
        const int dy = 2 * (y / g) * g + g - 2 * qy;
        const int budget = 4 * r * r - dy * dy;
        if (budget < 0)
            return false;
        const int s = ROOTS.s[size_t(budget)];
        // Cells c with |2 c g + g - 2 qx| <= s.
        const int c0 = -floor_div(-(2 * qx - g - s), 2 * g), c1 = floor_div(2 * qx - g + s, 2 * g);
        x0 = std::max(cx0, c0 * g);
        x1 = std::min(cx1, c1 * g + g - 1);
        return x0 <= x1;
    }

    // One full-coverage dab at (qx, qy), gathered into `cover` row by row.
    void gather(Cover& cover, int qx, int qy) const
    {
        const int cx0 = std::max(0, qx - r), cx1 = std::min(INK_WIDTH, qx + r + 1) - 1;
        const int y0 = std::max(0, qy - r), y1 = std::min(INK_HEIGHT, qy + r + 1);
        for (int y = y0; y < y1 && cx0 <= cx1; ++y) {
            int x0, x1;
            if (row_span(y, qx, qy, cx0, cx1, x0, x1))
                cover.add_run(y, x0, x1);
        }
    }

    // One soft dab at (qx, qy), blended into the band's rows at once.
    // A pixel that already holds the colour keeps it whatever the coverage
    // (old + 0 * cov + 0.5 truncates to old): `held` knows those pixels, and
    // only the others are blended, which is little of a layer that many dabs
    // have filled.
    void blend(const Pixels& px, const Band& band, int qx, int qy, Held& held) const;
};

// Which pixels of the rows a walk of soft dabs reaches hold its colour, one
// bit a pixel, for the walk under way: a row's bits are read from its pixels
// the first time a dab reaches it, then kept true as the dabs blend, since
// only this walk changes the band's pixels meanwhile.
struct Held {
    static constexpr int WORDS = (INK_WIDTH + 63) / 64;
    std::array<quint64, size_t(INK_HEIGHT* WORDS)> bits{};
    std::array<unsigned, INK_HEIGHT> made{}; // the walk each row's bits are for
    // Rows of this walk whose every pixel holds the colour: a dab over
    // nothing but those is passed over whole.
    std::array<quint64, (INK_HEIGHT + 63) / 64> full{};
    unsigned walk = 0;
    quint32 word = 0;
    static constexpr quint64 LAST = ~0ull >> (WORDS * 64 - INK_WIDTH);

    void start(quint32 colour)
    {
        word = colour;
        full.fill(0);
        if (++walk == 0) {
            made.fill(0);
            walk = 1;
        }
    }

    // Whether every row of [y0, y1) is full.
    bool all_full(int y0, int y1) const
    {
        for (int y = y0; y < y1;) {
            const int w = y / 64, from = y % 64, n = std::min(64 - from, y1 - y);
            const quint64 want = (~0ull >> (64 - n)) << from;
            if ((full[size_t(w)] & want) != want)
                return false;
            y += n;
        }
        return true;
    }

    void note_if_full(int y, const quint64* b)
    {
        for (int w = 0; w + 1 < WORDS; ++w)
            if (b[w] != ~0ull)
                return;
        if (b[WORDS - 1] == LAST)
            full[size_t(y / 64)] |= 1ull << (y % 64);
    }

    quint64* row(const Pixels& px, int y)
    {
        quint64* b = bits.data() + y * WORDS;
        if (made[size_t(y)] == walk)
            return b;
        made[size_t(y)] = walk;
        const quint32* p = px.row(y);
        for (int w = 0; w < WORDS; ++w) {
            quint64 v = 0;
            const int from = w * 64, to = std::min(INK_WIDTH, from + 64);
            int x = from;
#ifdef __SSE2__
            const __m128i same = _mm_set1_epi32(int(word));
            for (; x + 4 <= to; x += 4) {
                const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
                const int eq = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, same)));
                v |= quint64(eq) << (x - from);
            }
#endif
            for (; x < to; ++x)
                v |= quint64(p[x] == word) << (x - from);
            b[w] = v;
        }
        note_if_full(y, b);
        return b;
    }
};

void Brush::blend(const Pixels& px, const Band& band, int qx, int qy, Held& held) const
{
    const int cx0 = std::max(0, qx - r), cx1 = std::min(INK_WIDTH, qx + r + 1) - 1;
    const int y0 = std::max(band.y0, qy - r), y1 = std::min(band.y1, qy + r + 1);
    const quint32 word = colour.word();
    if (y0 < y1 && held.all_full(y0, y1))
        return;
    for (int y = y0; y < y1 && cx0 <= cx1; ++y) {
        int x0, x1;
        if (!row_span(y, qx, qy, cx0, cx1, x0, x1))
            continue;
        quint32* row = px.row(y);
        quint64* bits = held.row(px, y);
        bool gained = false;
        const int dy = 2 * (y / g) * g + g - 2 * qy;
        const int dy2 = dy * dy;
        for (int w = x0 / 64; w <= x1 / 64; ++w) {
            const int from = std::max(x0, w * 64) - w * 64, to = std::min(x1, w * 64 + 63) - w * 64;
            const quint64 span = (~0ull >> (63 - (to - from))) << from;
            for (quint64 todo = span & ~bits[w]; todo; todo &= todo - 1) {
                const int i = std::countr_zero(todo), x = w * 64 + i;
                const int dx = 2 * (x / g) * g + g - 2 * qx;
                apply(row + x, coverage[size_t(dx * dx + dy2)]);
                if (row[x] == word) {
                    bits[w] |= 1ull << i;
                    gained = true;
                }
            }
        }
        if (gained)
            held.note_if_full(y, bits);
    }
}

double sigma_of(const StampMark& mark)
{
    return std::isnan(mark.feather) ? 0 : std::clamp(mark.feather / 100, 0.0, 1.0);
}

Brush brush_of(const StampMark& mark)
{
    Brush b;
    b.r = clamp_int(std::trunc(mark.radius), 1, MAX_RADIUS);
    b.g = clamp_int(std::trunc(mark.mosaic), 1, 8);
    b.sigma = sigma_of(mark);
    b.colour = colour_of(mark);
    b.prepare();
    return b;
}

// The index range [lo, hi] of k for which a + d k / n can come within reach
// of [from - reach, to + reach) on one axis; empty when lo > hi.
void clip_axis(double a, double d, double n, int from, int to, int reach, double& lo, double& hi)
{
    const double low = from - reach - 1.0, high = to + reach + 1.0;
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

// floor(a + d k / n) = at + rest / n, 0 <= rest < n, stepped from one k to the next.
template <typename Int>
struct Stepper {
    Int at = 0, rest = 0, step = 0, step_rest = 0;
    void next(Int n)
    {
        at += step;
        rest += step_rest;
        const bool carry = rest >= n;
        rest = carry ? rest - n : rest;
        at += carry;
    }
};

// The dab centres (trunc(ax + dx k / n), trunc(ay + dy k / n)) for k = lo,
// lo + 1, ..., when the ends and n are whole numbers of moderate size, as
// they are for the points the editor records: then each exact quotient is a
// fraction of denominator n, which lies at least 1 / n from any whole number
// unless it is one, far beyond the rounding of the double computation, so
// both truncate alike. Stepped by whole-number division with remainder
// instead of a division per dab.
class WholeSteps {
public:
    bool start(QPointF a, double dx, double dy, double n, double lo)
    {
        constexpr double LIMIT = 1 << 20;
        const auto whole = [](double v, double limit) {
            return std::abs(v) <= limit && v == double(qint64(v));
        };
        if (!(n <= LIMIT) || !whole(a.x(), LIMIT) || !whole(a.y(), LIMIT) ||
            !whole(dx, 2 * LIMIT) || !whole(dy, 2 * LIMIT))
            return false;
        den = qint64(n);
        start(x, qint64(a.x()), qint64(dx), qint64(lo));
        start(y, qint64(a.y()), qint64(dy), qint64(lo));
        return true;
    }
    int cx() const { return truncated(x); }
    int cy() const { return truncated(y); }
    void next()
    {
        x.next(den);
        y.next(den);
    }

private:
    void start(Stepper<qint64>& s, qint64 a, qint64 d, qint64 k) const
    {
        split(a * den + d * k, s.at, s.rest);
        split(d, s.step, s.step_rest);
    }
    // v = q den + r with 0 <= r < den.
    void split(qint64 v, qint64& q, qint64& r) const
    {
        q = v / den;
        r = v % den;
        if (r < 0) {
            r += den;
            --q;
        }
    }
    // Without branches: the carries follow no pattern a predictor could learn.
    static int truncated(const Stepper<qint64>& s)
    {
        return int(s.at + qint64((s.at < 0) & (s.rest != 0)));
    }
    qint64 den = 1;
    Stepper<qint64> x, y;
};

// Calls visit(x, y) for every dab centre of the walk of a brush of radius r
// over the points from index `first` on (the segment into point `first`
// included), in order, that lies within r of the band's rows and of the
// image's columns; no other centre can touch them.
template <typename Visit>
void for_each_centre(const StampMark& mark, bool mirrored, size_t first, int r, const Band& band,
                     Visit&& visit)
{
    const double spacing = std::max(1.0, 0.6 * r);
    const auto near = [&](int x, int y) {
        return unsigned(x + r) < unsigned(INK_WIDTH + 2 * r) &&
               unsigned(y - band.y0 + r) < unsigned(band.y1 - band.y0 + 2 * r);
    };
    // A whole-number end within the image's columns and at most the band's
    // rows (or r above them).
    const auto inside = [&](QPointF p) {
        return p.x() >= 0 && p.x() <= INK_WIDTH && p.y() >= std::max(0, band.y0 - r) &&
               p.y() <= band.y1 && p.x() == std::trunc(p.x()) && p.y() == std::trunc(p.y());
    };
    const auto from_start = [](int a, int d, int n) {
        Stepper<int> s;
        s.at = a;
        s.step = floor_div(d, n);
        s.step_rest = d - s.step * n;
        return s;
    };
    for (size_t i = first; i < mark.points.size(); ++i) {
        const QPointF a = point(mark, i == 0 ? 0 : i - 1, mirrored), e = point(mark, i, mirrored);
        // Every centre of the segment lies between its ends (give or take a
        // unit of truncation): one wholly beyond the band or the image is
        // passed over before any division.
        const double reach = r + 1;
        if (std::max(a.y(), e.y()) < band.y0 - reach || std::min(a.y(), e.y()) > band.y1 + reach ||
            std::max(a.x(), e.x()) < -reach || std::min(a.x(), e.x()) > INK_WIDTH + reach)
            continue;
        const double dx = e.x() - a.x(), dy = e.y() - a.y();
        const double n = std::max(1.0, std::ceil(std::sqrt(dx * dx + dy * dy) / spacing));
        if (!std::isfinite(n))
            continue;
        if (inside(a) && inside(e)) {
            // Most segments: every centre lies between the ends, at or
            // above zero, so it is near and truncates to its floor.
            const int steps = int(n);
            Stepper<int> x = from_start(int(a.x()), int(dx), steps),
                         y = from_start(int(a.y()), int(dy), steps);
            for (int k = 0; k <= steps; ++k, x.next(steps), y.next(steps))
                visit(x.at, y.at);
            continue;
        }
        // Far-off dabs would touch nothing: only the stretch that reaches the band is walked.
        double lo = 0, hi = n;
        clip_axis(a.x(), dx, n, 0, INK_WIDTH, r, lo, hi);
        clip_axis(a.y(), dy, n, band.y0, band.y1, r, lo, hi);
        if (WholeSteps w; lo <= hi && w.start(a, dx, dy, n, lo)) {
            for (qint64 left = qint64(hi - lo); left >= 0; --left, w.next())
                if (const int x = w.cx(), y = w.cy(); near(x, y))
                    visit(x, y);
            continue;
        }
        // The clipped stretch lies within a few radii of the image, so its
        // centres truncate to ints without overflow.
        const auto [ax, ay] = std::pair(a.x(), a.y());
        for (double k = lo; k <= hi; ++k) {
#ifdef __SSE2__
            // Both coordinates at once, by the same operations in the same order.
            const __m128d q = _mm_add_pd(_mm_set_pd(ay, ax),
                                         _mm_div_pd(_mm_mul_pd(_mm_set_pd(dy, dx), _mm_set1_pd(k)),
                                                    _mm_set1_pd(n)));
            const __m128i t = _mm_cvttpd_epi32(q);
            const int x = _mm_cvtsi128_si32(t), y = _mm_cvtsi128_si32(_mm_shuffle_epi32(t, 1));
#else
            const int x = int(std::trunc(ax + dx * k / n)), y = int(std::trunc(ay + dy * k / n));
#endif
            if (near(x, y))
                visit(x, y);
        }
    }
}

// *to |= w, one word at a time. The next dab usually lands on the same
// tiles, one over: were two words joined into one wider access, as
// compilers like to, it would read what the last one half wrote, which the
// processor cannot hand on from its store and waits for.
inline void or_word(quint64* to, quint64 w)
{
#if defined(__GNUC__)
    asm("" : "+r"(w));
#endif
    *to |= w;
}

// Gathers the full-coverage dabs of a walk (see for_each_centre) into `cover`.
void gather_walk(Cover& cover, const Brush& b, const StampMark& mark, bool mirrored, size_t first)
{
    if (first >= mark.points.size())
        return;
    if (b.tiles) {
        // Every centre lies between the ends of its segment, give or take a
        // unit of truncation, and within r of the image: the tile rows are
        // known before the walk.
        double min_y = INFINITY, max_y = -INFINITY;
        for (size_t i = first == 0 ? 0 : first - 1; i < mark.points.size(); ++i) {
            min_y = std::min(min_y, mark.points[i].y());
            max_y = std::max(max_y, mark.points[i].y());
        }
        const int y0 = clamp_int(std::floor(min_y) - 1, -b.r, INK_HEIGHT + b.r - 1),
                  y1 = clamp_int(std::ceil(max_y) + 1, -b.r, INK_HEIGHT + b.r - 1);
        cover.lo = std::min(cover.lo, (y0 - b.r + Cover::MARGIN) / 8);
        cover.hi = std::max(cover.hi, (y1 + b.r + Cover::MARGIN) / 8);
        // A dab placed twice only sets its bits again.
        const int size = b.tiles->size, r = b.r;
        const quint64* bits = b.tiles->bits.data();
        quint64* tiles = cover.tiles.data();
        constexpr int TX = Cover::TX;
        if (size == 2) {
            // Radius 4 and less, the brush's default: written out.
            for_each_centre(mark, mirrored, first, r, Band(), [=](int qx, int qy) {
                const unsigned x = unsigned(qx - r + Cover::MARGIN),
                               y = unsigned(qy - r + Cover::MARGIN);
                const quint64* from = bits + 4 * ((y % 8) * 8 + x % 8);
                quint64* to = tiles + (y / 8) * TX + x / 8;
                or_word(to, from[0]);
                or_word(to + 1, from[1]);
                or_word(to + TX, from[2]);
                or_word(to + TX + 1, from[3]);
            });
            return;
        }
        int last_x = INT_MIN, last_y = INT_MIN;
        for_each_centre(mark, mirrored, first, r, Band(), [&](int qx, int qy) {
            if (qx == last_x && qy == last_y)
                return;
            last_x = qx;
            last_y = qy;
            const unsigned x = unsigned(qx - r + Cover::MARGIN), y = unsigned(qy - r + Cover::MARGIN);
            const quint64* from = bits + size * size * ((y % 8) * 8 + x % 8);
            quint64* to = tiles + (y / 8) * TX + x / 8;
            for (int row = 0; row < size; ++row, to += TX, from += size)
                for (int i = 0; i < size; ++i)
                    to[i] |= from[i];
        });
        return;
    }
    // The end of one segment and the start of the next are one place: it is
    // gathered once.
    int last_x = INT_MIN, last_y = INT_MIN;
    for_each_centre(mark, mirrored, first, b.r, Band(), [&](int x, int y) {
        if (x == last_x && y == last_y)
            return;
        last_x = x;
        last_y = y;
        b.gather(cover, x, y);
    });
}

// Whether a mark's walk only sets pixels to its colour, so that it can be
// gathered first and laid at once.
bool gathers(const StampMark& mark)
{
    return !mark.points.empty() && mark.tool != InkTool::None && !fills_polygon(mark) &&
           sigma_of(mark) == 0;
}

// The walk of dabs from point `first` on, into the band's rows.
void walk(const Pixels& px, const StampMark& mark, bool mirrored, size_t first, const Band& band)
{
    const Brush b = brush_of(mark);
    if (b.sigma > 0) {
        thread_local Held held;
        held.start(b.colour.word());
        for_each_centre(mark, mirrored, first, b.r, band,
                        [&](int x, int y) { b.blend(px, band, x, y, held); });
        return;
    }
    thread_local Cover cover;
    gather_walk(cover, b, mark, mirrored, first);
    cover.lay(px, b.colour.word(), band);
    cover.clear();
}

// Scanline even-odd fill of the pixels whose corner lies inside or on the
// polygon; row by row it decides exactly what geometry::point_in_polygon does
// for each corner.
void fill(const Pixels& px, const StampMark& mark, bool mirrored, Rgba colour, const Band& band)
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
    const int y0 = clamp_int(std::floor(min_y), band.y0, band.y1),
              y1 = clamp_int(std::ceil(max_y) + 1, band.y0, band.y1);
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
        quint32* row = px.row(y);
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

void stamp_band(const Pixels& px, const StampMark& mark, bool mirrored, const Band& band)
{
    if (mark.points.empty() || mark.tool == InkTool::None)
        return;
    if (fills_polygon(mark))
        fill(px, mark, mirrored, colour_of(mark), band);
    else
        walk(px, mark, mirrored, 0, band);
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

long long stamp_work(const StampMark& mark)
{
    const size_t n = mark.points.size();
    if (n == 0 || mark.tool == InkTool::None)
        return 0;
    const long long passes = mark.mirror ? 2 : 1;
    double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
    for (const QPointF p : mark.points) {
        min_x = std::min(min_x, p.x());
        max_x = std::max(max_x, p.x());
        min_y = std::min(min_y, p.y());
        max_y = std::max(max_y, p.y());
    }
    // The image's part of the points' box grown by `reach`, in pixels (the
    // mirrored pass's box is as large).
    const auto box = [&](int reach) {
        const long long w = clamp_int(std::ceil(max_x) + reach + 1, 0, INK_WIDTH) -
                            clamp_int(std::floor(min_x) - reach, 0, INK_WIDTH);
        const long long h = clamp_int(std::ceil(max_y) + reach + 1, 0, INK_HEIGHT) -
                            clamp_int(std::floor(min_y) - reach, 0, INK_HEIGHT);
        return std::pair(std::max(0LL, w), std::max(0LL, h));
    };
    if (fills_polygon(mark)) {
        // Set a row at a time, four pixels a store; every edge is crossed on
        // each of its rows.
        const auto [w, h] = box(0);
        return passes * (w * h / 4 + 4 * (long long)n + 8 * h);
    }
    const int r = clamp_int(std::trunc(mark.radius), 1, MAX_RADIUS);
    const int g = clamp_int(std::trunc(mark.mosaic), 1, 8);
    const double per_spacing = 1 / std::max(1.0, 0.6 * r);
    // Dabs: ceil(length / spacing) + 1 a segment at most, the length bounded
    // by max + min / 2 of its sides. Dabs at least half a spacing apart, so
    // no more than 1200 units of a segment can reach the image.
    double dabs = 0;
    for (size_t i = 0; i < n; ++i) {
        const QPointF a = mark.points[i == 0 ? 0 : i - 1], b = mark.points[i];
        const double dx = std::abs(b.x() - a.x()), dy = std::abs(b.y() - a.y());
        const double length = std::max(dx, dy) + std::min(dx, dy) / 2;
        if (std::isfinite(length))
            dabs += std::min(length, 1200.0) * per_spacing + 2;
    }
    const long long side = 2 * r + 1;
    long long per_dab = 0, once = 0;
    if (sigma_of(mark) > 0) {
        per_dab = side * side * 4 / 5 + side;
    } else {
        // Gathered as bits, then laid once over the rows it reaches.
        const auto [w, h] = box(r);
        once = w * h / 4 + 8 * h;
        const long long tiles = (side + 14) / 8;
        per_dab = g == 1 ? tiles * tiles / 2 + 1 : 2 * side;
    }
    return passes * (qint64(dabs) * per_dab + once);
}

void stamp(QImage& image, const StampMark& mark, bool mirrored)
{
    stamp_band(pixels_of(image), mark, mirrored, Band());
}

void stamp_dabs_from(QImage& image, const StampMark& mark, bool mirrored, size_t first)
{
    if (mark.tool == InkTool::None || fills_polygon(mark))
        return;
    walk(pixels_of(image), mark, mirrored, first, Band());
}

void stamp_mark(QImage& image, const StampMark& mark)
{
    stamp(image, mark, false);
    if (mark.mirror)
        stamp(image, mark, true);
}

namespace {

// The marks in batches. First the walks of full coverage gather their dabs,
// each walk into a cover of its own (both passes of a mirrored one into the
// same: they set the same colour), the walks shared out by `run`. Then the
// batch is laid in order, the rows cut in bands: each part lays every cover
// and stamps every other mark into its own band. Every pixel sees what
// stamp_mark would do to it, in the same order, whichever band holds it.
// `run(work)` calls work(part, parts) once for each part of its choosing.
template <typename Run>
void stamp_in_bands(QImage& image, std::span<const StampMark> marks, Run&& run)
{
    constexpr size_t BATCH = 32;
    std::vector<Cover> covers(BATCH);
    std::vector<size_t> gathered; // marks of the batch held in covers, in order
    const Pixels px = pixels_of(image);
    for (size_t from = 0, to = 0; from < marks.size(); from = to) {
        gathered.clear();
        for (; to < marks.size() && gathered.size() < BATCH; ++to)
            if (gathers(marks[to]))
                gathered.push_back(to);
        if (!gathered.empty()) {
            std::atomic<size_t> next{0};
            run([&](int, int) {
                for (size_t i; (i = next.fetch_add(1)) < gathered.size();) {
                    const StampMark& mark = marks[gathered[i]];
                    const Brush b = brush_of(mark);
                    covers[i].clear();
                    gather_walk(covers[i], b, mark, false, 0);
                    if (mark.mirror)
                        gather_walk(covers[i], b, mark, true, 0);
                }
            });
        }
        run([&](int part, int parts) {
            const auto edge = [parts](int i) {
                return i == parts ? INK_HEIGHT : INK_HEIGHT * i / parts / 8 * 8;
            };
            const Band band{edge(part), edge(part + 1)};
            if (band.y0 >= band.y1)
                return;
            size_t held = 0;
            for (size_t i = from; i < to; ++i) {
                const StampMark& mark = marks[i];
                if (held < gathered.size() && gathered[held] == i) {
                    covers[held++].lay(px, colour_of(mark).word(), band);
                    continue;
                }
                stamp_band(px, mark, false, band);
                if (mark.mirror)
                    stamp_band(px, mark, true, band);
            }
        });
    }
}

} // namespace

namespace {
thread_local bool stamping_alone = false;
} // namespace

StampAlone::StampAlone(bool on) : was(stamping_alone)
{
    stamping_alone = was || on;
}

StampAlone::~StampAlone()
{
    stamping_alone = was;
}

void stamp_marks(QImage& image, std::span<const StampMark> marks)
{
    long long work = 0;
    for (const StampMark& mark : marks)
        work += stamp_work(mark);
    if (stamping_alone) {
        stamp_marks_in_bands(image, marks, 1);
        return;
    }
    if (work < SHARED_STAMP_WORK) {
        for (const StampMark& mark : marks)
            stamp_mark(image, mark);
        return;
    }
    stamp_in_bands(image, marks, [](const auto& job) { share_work(true, job); });
}

void stamp_marks_in_bands(QImage& image, std::span<const StampMark> marks, int bands)
{
    stamp_in_bands(image, marks, [bands](const auto& work) {
        for (int part = 0; part < bands; ++part)
            work(part, bands);
    });
}
