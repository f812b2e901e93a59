#include "render/outline_pass.h"

#include "render/canvas.h"
#include "render/portrait_renderer.h"
#include "render/shared_work.h"

#include <QJsonObject>
#include <QPainter>
#include <QScopeGuard>
#include <array>
#include <vector>
#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#define S QStringLiteral

const std::array<QPointF, 8> OFFSETS = {QPointF(-1, 0),          QPointF(1, 0),          QPointF(0, -1),
                                        QPointF(0, 1),           QPointF(-0.707, -0.707), QPointF(0.707, -0.707),
                                        QPointF(-0.707, 0.707), QPointF(0.707, 0.707)};

double outline_radius(QSize size)
{
    return std::clamp(std::min(size.width() / 400.0, size.height() / 330.0) * 1.7, 1.0, 4.0);
}

namespace {

bool is_hidden(const Look& look, const QString& key)
{
    const QJsonValue h = look.value(S("hidden")).toObject().value(key);
    return h.isBool() && h.toBool();
}

quint64 look_hash(const Look& look)
{
    return quint64(qHash(look));
}

// The band is computed in blocks of this many columns.
constexpr int BLOCK = 16;
// The band tells where it changed in tiles of this many pixels square: a
// thin line of changes along an edge lays again little beside it.
constexpr int TILE = 16;
// Let through no more than this and a pixel is opaque whatever comes after.
constexpr float COVERED = 1.0f / 1024;

// Whether a block of what the copies let through still lets anything through.
bool any_open(const float* t)
{
#ifdef __SSE2__
    const __m128 covered = _mm_set1_ps(COVERED);
    __m128 open = _mm_cmpgt_ps(_mm_loadu_ps(t), covered);
    for (int k = 4; k < BLOCK; k += 4)
        open = _mm_or_ps(open, _mm_cmpgt_ps(_mm_loadu_ps(t + k), covered));
    return _mm_movemask_ps(open) != 0;
#else
    return std::any_of(t, t + BLOCK, [](float v) { return v > COVERED; });
#endif
}

// A block of source alpha: all 0, some between, all 1. FULL has every bit of
// PART, so the AND of kinds is FULL only when all are.
enum : quint8 { EMPTY = 0, PART = 1, FULL = 3 };

quint8 block_kind(const float* a)
{
#ifdef __SSE2__
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    __m128 some = _mm_cmpgt_ps(_mm_loadu_ps(a), zero), short_of_one = _mm_cmplt_ps(_mm_loadu_ps(a), one);
    for (int k = 4; k < BLOCK; k += 4) {
        const __m128 v = _mm_loadu_ps(a + k);
        some = _mm_or_ps(some, _mm_cmpgt_ps(v, zero));
        short_of_one = _mm_or_ps(short_of_one, _mm_cmplt_ps(v, one));
    }
    if (!_mm_movemask_ps(some))
        return EMPTY;
    return _mm_movemask_ps(short_of_one) ? PART : FULL;
#else
    if (std::all_of(a, a + BLOCK, [](float v) { return v == 0.0f; }))
        return EMPTY;
    return std::all_of(a, a + BLOCK, [](float v) { return v == 1.0f; }) ? FULL : PART;
#endif
}

// The painting's alpha is told apart from the last one in runs of this many
// pixels of a row.
constexpr int RUN = 16;

// `n` alpha bytes as 0..1, divided so that 255 gives exactly 1.
void to_unit(const quint8* in, float* out, int n)
{
    int x = 0;
#ifdef __SSE2__
    const __m128 scale = _mm_set1_ps(255.0f);
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
        quint32 four;
        std::memcpy(&four, in + x, 4);
        const __m128i a = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero), zero);
        _mm_storeu_ps(out + x, _mm_div_ps(_mm_cvtepi32_ps(a), scale));
    }
#endif
    for (; x < n; ++x)
        out[x] = float(in[x]) / 255.0f;
}

// The sizes of a band of a painting `width` x `height` with `reach` pixels
// about it, and of the planes it is made from.
struct BandShape {
    int w, h; // the band
    // The source alpha in 0..1, with a transparent margin wide enough that
    // every tap of every copy lands inside it.
    int margin;
    // Rows run in blocks of BLOCK columns, so they reach up to a block past the band.
    int pw, ph;
    int row_blocks; // per plane row
    int runs;       // of RUN pixels, per painting row
};

BandShape band_shape(int width, int height, int reach)
{
    BandShape s;
    s.w = width + 2 * reach;
    s.h = height + 2 * reach;
    s.margin = 2 * reach + 2;
    s.pw = ((width + 2 * s.margin) / BLOCK + 2) * BLOCK;
    s.ph = height + 2 * s.margin;
    s.row_blocks = s.pw / BLOCK;
    s.runs = (width + RUN - 1) / RUN;
    return s;
}

// Whether the band cannot be made from what `planes` and `band` hold; they
// are then set up afresh for this shape.
bool reset_planes(OutlinePass::Planes& planes, QImage& band, const BandShape& shape, int width, int height,
                  int reach, double shift, const std::vector<quint8>& changed_rows,
                  const std::vector<quint8>& changed_runs)
{
    const bool fresh = planes.width != width || planes.height != height || planes.reach != reach ||
                       planes.shift != shift || band.size() != QSize(shape.w, shape.h) ||
                       changed_rows.size() != size_t(height) ||
                       changed_runs.size() != size_t(height) * size_t(shape.runs);
    if (fresh) {
        planes.width = width;
        planes.height = height;
        planes.reach = reach;
        planes.shift = shift;
        // Per row and block of `alpha`.
        planes.kind.assign(size_t(shape.ph) * size_t(shape.row_blocks), EMPTY);
        planes.alpha.assign(size_t(shape.pw) * size_t(shape.ph), 0.0f);
        // Per row of `alpha`, the columns that may be non-zero: [lo, hi).
        planes.lo.assign(size_t(shape.ph), shape.pw);
        planes.hi.assign(size_t(shape.ph), 0);
        band = QImage(shape.w, shape.h, QImage::Format_ARGB32_Premultiplied);
    }
    return fresh;
}

// The painting's alpha taken into the planes: every row when `fresh`, else
// only the runs that changed, each block they touch marked in `moved`.
void take_alpha(OutlinePass::Planes& planes, const quint8* bytes, int width, int height, const BandShape& shape,
                bool fresh, const std::vector<quint8>& changed_rows, const std::vector<quint8>& changed_runs,
                std::vector<quint8>& moved)
{
    const int margin = shape.margin, pw = shape.pw, row_blocks = shape.row_blocks, runs = shape.runs;
    std::vector<quint8>& kind = planes.kind;
    std::vector<float>& alpha = planes.alpha;
    std::vector<int>&lo = planes.lo, &hi = planes.hi;
    // Rows are shared out in bands: each row writes only its own row of the
    // plane and of its tables, and each band row only itself, so the image
    // is that of one pass.
    share_rows(qint64(shape.w) * shape.h, [&](int part, int parts) {
        for (int y = 0; y < height; ++y) {
            if (!in_part(y, part, parts) || !(fresh || changed_rows[size_t(y)]))
                continue;
            const int row = y + margin;
            float* plane = alpha.data() + size_t(row) * size_t(pw);
            quint8* kinds = kind.data() + size_t(row) * size_t(row_blocks);
            const quint8* line = bytes + size_t(y) * size_t(width);
            int first = 0, last = width;
            while (first < last && !line[first])
                ++first;
            while (last > first && !line[last - 1])
                --last;
            if (fresh) {
                if (first == last)
                    continue;
                to_unit(line + first, plane + margin + first, last - first);
                for (int q = (first + margin) / BLOCK; q * BLOCK < last + margin; ++q)
                    kinds[q] = block_kind(plane + q * BLOCK);
            } else {
                // Elsewhere the row holds the values of the same alpha already.
                quint8* marks = moved.data() + size_t(row) * size_t(row_blocks);
                const quint8* run_changed = changed_runs.data() + size_t(y) * size_t(runs);
                for (int r = 0; r < runs; ++r) {
                    if (!run_changed[r])
                        continue;
                    const int x0 = r * RUN, x1 = std::min(width, x0 + RUN);
                    to_unit(line + x0, plane + margin + x0, x1 - x0);
                    for (int q = (x0 + margin) / BLOCK; q * BLOCK < x1 + margin; ++q)
                        marks[q] = 1;
                }
                for (int q = 0; q < row_blocks; ++q)
                    if (marks[q])
                        kinds[q] = block_kind(plane + q * BLOCK);
            }
            lo[size_t(row)] = first == last ? pw : first + margin;
            hi[size_t(row)] = first == last ? 0 : last + margin;
        }
    });
}

// One of the eight copies, as the band samples it.
struct Copy {
    int ix, iy;             // whole pixels of the placement
    float w00, w01, w10, w11; // weights of the taps (row, column): up-left, up, left, here
    int skew;               // band block b reads blocks b + skew and b + skew + 1 of the plane
};

std::array<Copy, 8> place_copies(double shift, int reach, int margin)
{
    std::array<Copy, 8> copies;
    for (size_t i = 0; i < OFFSETS.size(); ++i) {
        const double dx = reach + OFFSETS[i].x() * shift, dy = reach + OFFSETS[i].y() * shift;
        const double fx0 = std::floor(dx), fy0 = std::floor(dy);
        const float fx = float(dx - fx0), fy = float(dy - fy0);
        // Band pixel x takes source x - dx: fx of column x - ix - 1, the rest of x - ix.
        const int ix = int(fx0);
        copies[i] = {ix, int(fy0), fx * fy, (1 - fx) * fy, fx * (1 - fy), (1 - fx) * (1 - fy),
                     (margin - ix - 1) / BLOCK};
    }
    return copies;
}

// Per band row, whether it reads a painting row that changed (every row
// when `fresh`): band row y reads painting rows y - iy - 1 and y - iy of
// each copy.
std::vector<quint8> rows_to_redo(int height, int h, bool fresh, const std::vector<quint8>& changed_rows,
                                 const std::array<Copy, 8>& copies)
{
    std::vector<quint8> redo(size_t(h), fresh ? 1 : 0);
    if (!fresh)
        for (int y = 0; y < height; ++y)
            if (changed_rows[size_t(y)])
                for (const Copy& c : copies)
                    for (int r = y + c.iy; r <= y + c.iy + 1; ++r)
                        if (r >= 0 && r < h)
                            redo[size_t(r)] = 1;
    return redo;
}

// The eight copies of the painting's alpha (`bytes`, `width` x `height`,
// row by row), each placed with its top-left corner at (reach, reach) +
// u * shift and sampled bilinearly there, laid over one another, in black,
// into `band`. QPainter would round a same-size translation to whole pixels,
// so the copies are placed here: each band pixel takes from every copy the
// blend of the four source pixels around its fractional position, and the
// copies combine as source-over does, 1 - the product of what each lets
// through. `planes` and `band` are kept from the last call: when they were
// made for the same size and geometry, only the runs of RUN pixels whose
// alpha changed (`changed_runs`, per painting row and run; `changed_rows`,
// per row, whether any did) are taken again, and only the blocks of the band
// that read them are computed again; each band pixel depends on nothing
// else, so the band is that of a fresh call.
// Returns false when the band was made afresh; otherwise `tiles` tells, per
// band row and TILE columns, where its pixels changed.
bool make_band(OutlinePass::Planes& planes, const quint8* bytes, int width, int height,
               const std::vector<quint8>& changed_rows, const std::vector<quint8>& changed_runs, double shift,
               int reach, QImage& band, std::vector<quint8>& tiles)
{
    const BandShape shape = band_shape(width, height, reach);
    const int w = shape.w, h = shape.h, margin = shape.margin, pw = shape.pw, row_blocks = shape.row_blocks;
    const bool fresh = reset_planes(planes, band, shape, width, height, reach, shift, changed_rows, changed_runs);
    const std::vector<quint8>& kind = planes.kind;
    const std::vector<float>& alpha = planes.alpha;
    const std::vector<int>&lo = planes.lo, &hi = planes.hi;
    // Per row and block of `alpha`, whether this call changed its values.
    // Slack past the end: the blocks are read sixteen at a time.
    std::vector<quint8> moved(fresh ? 0 : size_t(shape.ph) * size_t(row_blocks) + 32, 0);
    take_alpha(planes, bytes, width, height, shape, fresh, changed_rows, changed_runs, moved);
    const std::array<Copy, 8> copies = place_copies(shift, reach, margin);
    const std::vector<quint8> redo = rows_to_redo(height, h, fresh, changed_rows, copies);
    const int blocks = (w + BLOCK - 1) / BLOCK;
    const int row_tiles = (w + TILE - 1) / TILE;
    tiles.assign(fresh ? 0 : size_t(h) * size_t(row_tiles), 0);
    uchar* const band_bits = band.bits();
    const qsizetype band_stride = band.bytesPerLine();
    share_rows(qint64(w) * h, [&](int part, int parts) {
        std::vector<quint8> need(fresh ? 0 : size_t(blocks) + 16);
        for (int y = 0; y < h; ++y) {
            if (!in_part(y, part, parts) || !redo[size_t(y)])
                continue;
            auto* out = reinterpret_cast<QRgb*>(band_bits + y * band_stride);
            // Each copy's pair of source rows.
            struct Rows {
                int up_row, here_row;
                const float *up, *here;
                const quint8 *kind_up, *kind_here;
            } rows[8];
            for (size_t i = 0; i < copies.size(); ++i) {
                const int r1 = y - copies[i].iy + margin, r0 = r1 - 1;
                rows[i] = {r0, r1, alpha.data() + size_t(r0) * size_t(pw), alpha.data() + size_t(r1) * size_t(pw),
                           kind.data() + size_t(r0) * size_t(row_blocks), kind.data() + size_t(r1) * size_t(row_blocks)};
            }
            // The block of the band from column b * BLOCK, into `out`: nothing
            // when no copy reaches it.
            auto compute = [&](int b) {
                alignas(16) float t[BLOCK];
                std::fill(t, t + BLOCK, 1.0f);
                bool touched = false;
                for (size_t i = 0; i < copies.size(); ++i) {
                    const Copy& c = copies[i];
                    const Rows& r = rows[i];
                    // The taps of this block: columns s .. s + BLOCK of both rows.
                    const int s = b * BLOCK + margin - c.ix - 1, q0 = s / BLOCK, q1 = (s + BLOCK) / BLOCK;
                    const int any = r.kind_up[q0] | r.kind_up[q1] | r.kind_here[q0] | r.kind_here[q1];
                    if (any == EMPTY)
                        continue; // outside the figure: this copy adds nothing here
                    touched = true;
                    if ((r.kind_up[q0] & r.kind_up[q1] & r.kind_here[q0] & r.kind_here[q1]) == FULL) {
                        std::fill(t, t + BLOCK, 0.0f); // inside: this copy covers the block
                        break;
                    }
                    const float* u = r.up + s;
                    const float* v = r.here + s;
                    for (int k = 0; k < BLOCK; ++k)
                        t[k] *= 1.0f - (c.w00 * u[k] + c.w01 * u[k + 1] + c.w10 * v[k] + c.w11 * v[k + 1]);
                    if (!any_open(t))
                        break; // covered by the copies so far
                }
                const int x0 = b * BLOCK, n = std::min(BLOCK, w - x0);
                if (!touched) {
                    std::memset(out + x0, 0, size_t(n) * sizeof(QRgb));
                    return;
                }
                int k = 0;
    #ifdef __SSE2__
                const __m128 full = _mm_set1_ps(255.0f);
                for (; k + 4 <= n; k += 4) {
                    const __m128 a = _mm_sub_ps(full, _mm_mul_ps(full, _mm_load_ps(t + k)));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x0 + k), _mm_slli_epi32(_mm_cvtps_epi32(a), 24));
                }
    #endif
                for (; k < n; ++k)
                    out[x0 + k] = QRgb(std::lrint(255.0f - 255.0f * t[k])) << 24;
            };
            if (fresh) {
                std::memset(out, 0, size_t(w) * sizeof(QRgb));
                int first = blocks, last = 0;
                for (size_t i = 0; i < copies.size(); ++i) {
                    const Copy& c = copies[i];
                    const int r0 = rows[i].up_row, r1 = rows[i].here_row;
                    const int from = std::min(lo[size_t(r0)], lo[size_t(r1)]), to = std::max(hi[size_t(r0)], hi[size_t(r1)]);
                    if (from >= to)
                        continue;
                    // Columns x whose taps x - ix - 1 + margin .. x - ix + margin meet [from, to).
                    first = std::min(first, std::max(0, from + c.ix - margin) / BLOCK);
                    last = std::max(last, std::min(w, to + c.ix + 1 - margin));
                }
                for (int b = first; b * BLOCK < last; ++b)
                    compute(b);
                continue;
            }
            // Only the blocks that read values this call changed.
            quint8* const needed = need.data();
            std::fill(need.begin(), need.end(), quint8(0));
            for (size_t i = 0; i < copies.size(); ++i)
                for (const int r : {rows[i].up_row, rows[i].here_row}) {
                    if (r < margin || r >= margin + height || !changed_rows[size_t(r - margin)])
                        continue;
                    const quint8* const marks = moved.data() + size_t(r) * size_t(row_blocks) + copies[i].skew;
                    int b = 0;
#ifdef __SSE2__
                    // Lanes past the last block read and set only the slack.
                    for (; b < blocks; b += 16) {
                        auto* at = reinterpret_cast<__m128i*>(needed + b);
                        const __m128i pair = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(marks + b)),
                                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks + b + 1)));
                        _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), pair));
                    }
#endif
                    for (; b < blocks; ++b)
                        needed[b] = quint8(needed[b] | marks[b] | marks[b + 1]);
                }
            for (int b = 0; b < blocks; ++b) {
                if (!needed[b])
                    continue;
                const int x0 = b * BLOCK, n = std::min(BLOCK, w - x0);
                QRgb before[BLOCK];
                std::memcpy(before, out + x0, size_t(n) * sizeof(QRgb));
                compute(b);
                if (std::memcmp(before, out + x0, size_t(n) * sizeof(QRgb)) != 0)
                    tiles[size_t(y) * size_t(row_tiles) + size_t(x0 / TILE)] = 1;
            }
        }
    });
    return !fresh;
}

// Whether `painting` has the alpha held in `kept`, which holds its alpha
// afterwards, row by row; `changed_runs` tells, per row and run of RUN
// pixels, whether that run's differed, and `changed_rows`, per row, whether
// any did.
bool same_alpha(const QImage& painting, std::vector<quint8>& kept, std::vector<quint8>& changed_rows,
                std::vector<quint8>& changed_runs)
{
    static_assert(RUN == 16, "a run is compared as one vector");
    const size_t w = size_t(painting.width()), h = size_t(painting.height()), runs = (w + RUN - 1) / RUN;
    const bool sized = kept.size() == w * h;
    kept.resize(w * h);
    changed_rows.assign(h, sized ? 0 : 1);
    changed_runs.assign(h * runs, sized ? 0 : 1);
    // Each row reads and writes only its own row of every table.
    share_rows(qint64(w) * qint64(h), [&](int part, int parts) {
        for (size_t y = 0; y < h; ++y) {
            if (!in_part(qint64(y), part, parts))
                continue;
            const auto* line = reinterpret_cast<const QRgb*>(painting.constScanLine(int(y)));
            quint8* held = kept.data() + y * w;
            quint8* run_changed = changed_runs.data() + y * runs;
            bool row_same = true;
            size_t x = 0;
#ifdef __SSE2__
            for (; x + 16 <= w; x += 16) {
                auto alpha4 = [&](size_t at) {
                    return _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at)), 24);
                };
                const __m128i a = _mm_packus_epi16(_mm_packs_epi32(alpha4(x), alpha4(x + 4)),
                                                   _mm_packs_epi32(alpha4(x + 8), alpha4(x + 12)));
                auto* at = reinterpret_cast<__m128i*>(held + x);
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_loadu_si128(at))) != 0xffff) {
                    run_changed[x / RUN] = 1;
                    row_same = false;
                }
                _mm_storeu_si128(at, a);
            }
#endif
            for (; x < w; ++x) {
                const auto a = quint8(qAlpha(line[x]));
                if (held[x] != a) {
                    run_changed[x / RUN] = 1;
                    row_same = false;
                }
                held[x] = a;
            }
            if (!row_same)
                changed_rows[y] = 1;
        }
    });
    const bool same = sized && std::none_of(changed_rows.begin(), changed_rows.end(), [](quint8 c) { return c != 0; });
    return same;
}

} // namespace

void OutlinePass::sync(PortraitRenderer& owner, const QStringList& order, QSize size, qreal dpr)
{
    const QString next = look_text(owner.look, S("outlineScope"), S("off"));
    if (next != mode) {
        sources.clear();
        mode = next;
        signature = 0;
    }
    const bool whole = mode == QLatin1String("whole");
    if ((!whole && mode != QLatin1String("layer")) || size.width() < 1 || size.height() < 1)
        return;

    // This is the repaint after the one that handed these looks over.
    for (auto& [key, source] : sources)
        if (source.pending)
            render(key, source, dpr);

    Hasher h;
    h.add(look_hash(owner.look));
    h.add(size.width());
    h.add(size.height());
    h.add(dpr);
    const quint64 next_signature = std::max<quint64>(h.value(), 1);
    if (next_signature == signature)
        return;
    signature = next_signature;

    QStringList keys;
    if (whole)
        keys << S("whole");
    else
        for (const QString& key : order)
            if (key != QLatin1String("bg") && !is_hidden(owner.look, key))
                keys << key;
    for (const QString& key : keys) {
        Source& source = sources[key];
        if (!source.view) {
            source.view = std::make_unique<PortraitRenderer>();
            source.view->background = false;
            source.view->mask_key = key;
            source.view->mask_owner = &owner;
        }
        source.view->look = owner.look;
        source.size = size;
        source.pending = true;
    }
    if (owner.request_repaint)
        owner.request_repaint();
}

void OutlinePass::render(const QString& key, Source& source, qreal dpr)
{
    source.pending = false;
    PortraitRenderer& view = *source.view;
    const QImage& painting = view.compose(source.size, dpr);
    if (source.rendered == view.frame_serial)
        return;
    source.rendered = view.frame_serial;
    const double shift = outline_radius(source.size) * dpr;
    const int reach = int(std::ceil(shift)) + 1;
    const QRect area = QRect(view.frame_origin, painting.size()).adjusted(-reach, -reach, reach, reach);
    if (painting.isNull()) {
        source.band.reset();
        source.alpha.clear();
        return;
    }
    // The band is made from the painting's alpha alone: a new painting with
    // the old alpha (a colour change) keeps the band it has, serial and all,
    // so the owner's repaint finds its steps unchanged.
    const bool same_place =
        source.band && area == source.band->used && source.size == source.made_for && dpr == source.dpr;
    if (same_alpha(painting, source.alpha, source.changed_rows, source.changed_runs) && same_place)
        return;
    // The texture's share of the band goes first, so that the band is
    // changed in place rather than copied.
    const quint64 before = source.band ? source.band->serial : 0;
    source.band.reset();
    source.dpr = dpr;
    source.made_for = source.size;
    std::vector<quint8> tiles;
    const bool kept = make_band(source.planes, source.alpha.data(), painting.width(), painting.height(),
                                source.changed_rows, source.changed_runs, shift, reach, source.band_image, tiles);
    auto texture = std::make_shared<Texture>();
    texture->path = S("outline:") + key;
    texture->serial = next_texture_serial();
    texture->size = QSize(int(std::ceil(source.size.width() * dpr)), int(std::ceil(source.size.height() * dpr)));
    texture->used = area;
    texture->image = source.band_image;
    texture->origin = area.topLeft();
    if (kept && before) {
        const int w = source.band_image.width(), h = source.band_image.height(), row_tiles = (w + TILE - 1) / TILE;
        // In rows of one height, left to right, runs merged: a region as it
        // is held, set at once rather than united rect by rect.
        std::vector<QRect> rects;
        for (int strip = 0; strip < h; strip += TILE)
            for (int t = 0; t < row_tiles;) {
                auto at = [&](int tile) {
                    for (int y = strip; y < std::min(h, strip + TILE); ++y)
                        if (tiles[size_t(y) * size_t(row_tiles) + size_t(tile)])
                            return true;
                    return false;
                };
                if (!at(t)) {
                    ++t;
                    continue;
                }
                int end = t + 1;
                while (end < row_tiles && at(end))
                    ++end;
                rects.push_back(QRect(t * TILE, strip, std::min(w, end * TILE) - t * TILE, std::min(h, strip + TILE) - strip));
                t = end;
            }
        texture->changed.setRects(rects.data(), int(rects.size()));
        texture->changed_from = before;
    }
    source.band = std::move(texture);
}

void OutlinePass::draw_mask(Canvas& canvas, const QString& key) const
{
    const auto it = sources.find(key);
    if (it == sources.end() || !it->second.band)
        return;
    // Unscaled: the band lands on the device pixels it was made for.
    const Texture& band = *it->second.band;
    canvas.draw_texture(band, QRectF(QPointF(0, 0), QSizeF(band.size) / it->second.dpr));
}

bool OutlinePass::settling() const
{
    return std::any_of(sources.begin(), sources.end(), [](const auto& entry) { return entry.second.pending; });
}

// ---- The renderer's side ------------------------------------------------

void PortraitRenderer::sync_outline_pass(const QStringList& order, QSize size, qreal dpr)
{
    outline_pass->sync(*this, order, size, dpr);
}

void PortraitRenderer::draw_mask(Canvas& canvas, const QString& key)
{
    outline_pass->draw_mask(canvas, key);
}

bool PortraitRenderer::outline_settling() const
{
    return outline_pass->settling();
}

QImage PortraitRenderer::settled_image(QSize size)
{
    finish_ink();
    QImage image = render_image(size);
    if (outline_settling())
        image = render_image(size);
    return image;
}

const QImage* PortraitRenderer::borrowable(const Step& step, QPoint origin, QSize size) const
{
    if (!mask_owner)
        return nullptr;
    const auto it = mask_owner->surfaces.constFind(step.id);
    if (it == mask_owner->surfaces.constEnd())
        return nullptr;
    const Surface& theirs = *it;
    if (theirs.hash != step.hash || theirs.image.isNull() || theirs.origin != origin || theirs.image.size() != size)
        return nullptr;
    return &theirs.image;
}
