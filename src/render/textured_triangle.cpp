#include "render/textured_triangle.h"

#include "render/shared_work.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define PINBLOOM_AVX2 1
#endif

// The SSE2 paths compute the very integers of the scalar paths, lane by lane.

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

// p over d: p + d (255 - alpha(p)) / 255, rounded; gives p for an opaque p
// and d for p = 0.
inline uint32_t over(uint32_t d, uint32_t p)
{
    return p + byte_mul(d, 255 - (p >> 24));
}

struct Image {
    const uint32_t* bits;
    int64_t stride; // in pixels
    int64_t w, h;
};

#if defined(__SSE2__)
inline __m128i lerp16(__m128i a, __m128i b, __m128i w) // lanes: (a (256 - w) + b w) >> 8
{
    const __m128i w256 = _mm_set1_epi16(256);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(w256, w)), _mm_mullo_epi16(b, w)), 8);
}

inline __m128i weights(int64_t s0, int64_t s1) // the 8-bit weights of two pixels, over their channels
{
    const short f0 = short((s0 >> 8) & 0xff), f1 = short((s1 >> 8) & 0xff);
    return _mm_setr_epi16(f0, f0, f0, f0, f1, f1, f1, f1);
}
#endif

#if defined(PINBLOOM_AVX2)
// Taken where the processor has it, unless a test asks for SSE2 alone.
bool avx2_allowed = true;
const bool avx2_present = __builtin_cpu_supports("avx2");

inline bool use_avx2()
{
    return avx2_allowed && avx2_present;
}

// The AVX2 paths work on eight pixels at a time with the very lane
// arithmetic of the SSE2 ones. A 256-bit register of 16-bit channels holds
// four pixels, two in each 128-bit half, and packing works half by half:
// so pixels 0, 1, 4, 5 travel together, and 2, 3, 6, 7.

__attribute__((target("avx2"))) inline __m256i lerp16x(__m256i a, __m256i b, __m256i w)
{
    const __m256i w256 = _mm256_set1_epi16(256);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_sub_epi16(w256, w)), _mm256_mullo_epi16(b, w)),
                             8);
}

// 16-bit channels of two pixels' 64-bit (left, right) texel pairs: p in the
// low half, q in the high half.
__attribute__((target("avx2"))) inline __m256i widen_pairs(__m128i p, __m128i q)
{
    return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(p, q));
}

// The positions p + step i of pixels i = 0..7, one per 32-bit lane: exact
// where every one of them fits in 32 bits, as the callers make sure.
__attribute__((target("avx2"))) inline __m256i positions8(int64_t p, int64_t step)
{
    const __m256i i = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_add_epi32(_mm256_set1_epi32(int32_t(p)), _mm256_mullo_epi32(_mm256_set1_epi32(int32_t(step)), i));
}

// The 8-bit weights (bits 8 to 15) of positions8 lanes, laid over 16-bit
// channels for the blends: the lanes at bytes a and b of each 128-bit half
// (0, 4, 8, 12 for pixels 0 to 3 and 4 to 7), a over the first four
// channels of the half and b over the next four. (0, 4) gives the weights
// of pixels (0, 1 | 4, 5); (4, 4) those of pixel 1 and 5 over both texels
// of their pairs.
__attribute__((target("avx2"))) inline __m256i spread(__m256i positions, char a, char b)
{
    const __m256i bits = _mm256_and_si256(_mm256_srli_epi32(positions, 8), _mm256_set1_epi32(0xff));
    const char z = char(0x80); // a zero byte
    return _mm256_shuffle_epi8(bits, _mm256_setr_epi8(a, z, a, z, a, z, a, z, b, z, b, z, b, z, b, z, a, z, a, z, a, z, a,
                                                      z, b, z, b, z, b, z, b, z));
}

// Eight pixels from their (left, right) pairs blended down: pairs[i] holds
// pixel i's two columns as 16-bit channels in a 128-bit half, laid out by
// widen_pairs as (0 | 4), (1 | 5), (2 | 6), (3 | 7).
__attribute__((target("avx2"))) inline __m256i across(__m256i c04, __m256i c15, __m256i c26, __m256i c37, __m256i wx_0145,
                                                      __m256i wx_2367)
{
    const __m256i h1 = lerp16x(_mm256_unpacklo_epi64(c04, c15), _mm256_unpackhi_epi64(c04, c15), wx_0145);
    const __m256i h2 = lerp16x(_mm256_unpacklo_epi64(c26, c37), _mm256_unpackhi_epi64(c26, c37), wx_2367);
    return _mm256_packus_epi16(h1, h2);
}
#else
inline bool use_avx2()
{
    return false;
}
#endif

#if defined(PINBLOOM_AVX2)
// sample_general's loop, eight pixels at a time, for a span whose texels all
// lie inside the image. Starts at pixel x (position u, v) and returns where
// it stopped, u and v moved there.
__attribute__((target("avx2"))) int64_t sample_general_avx2(uint32_t* const* outs, std::span<const Image> images,
                                                            int64_t lo, int64_t x, int64_t hi, int64_t& u, int64_t& v,
                                                            int64_t ux, int64_t vx)
{
    const int64_t stride = images.front().stride;
    const __m128i zero = _mm_setzero_si128();
    const __m256i stride8 = _mm256_set1_epi32(int32_t(stride));
    for (; x + 7 <= hi; x += 8) {
        // Inside the image every position and texel offset fits in 32 bits.
        const __m256i us = positions8(u, ux), vs = positions8(v, vx);
        alignas(32) int32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                           _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vs, 16), stride8),
                                            _mm256_srai_epi32(us, 16)));
        u += ux * 8;
        v += vx * 8;
        const __m256i wy04 = spread(vs, 0, 0), wy15 = spread(vs, 4, 4);
        const __m256i wy26 = spread(vs, 8, 8), wy37 = spread(vs, 12, 12);
        const __m256i wx0145 = spread(us, 0, 4), wx2367 = spread(us, 8, 12);
        for (size_t k = 0; k < images.size(); ++k) {
            const uint32_t* bits = images[k].bits;
            __m128i top[8], bottom[8];
            __m128i any = zero;
            for (int i = 0; i < 8; ++i) {
                top[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + at[i]));
                bottom[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + at[i] + stride));
                any = _mm_or_si128(any, _mm_or_si128(top[i], bottom[i]));
            }
            __m256i* dst = reinterpret_cast<__m256i*>(outs[k] + (x - lo));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xffff) {
                _mm256_storeu_si256(dst, _mm256_setzero_si256());
                continue;
            }
            const __m256i c04 = lerp16x(widen_pairs(top[0], top[4]), widen_pairs(bottom[0], bottom[4]), wy04);
            const __m256i c15 = lerp16x(widen_pairs(top[1], top[5]), widen_pairs(bottom[1], bottom[5]), wy15);
            const __m256i c26 = lerp16x(widen_pairs(top[2], top[6]), widen_pairs(bottom[2], bottom[6]), wy26);
            const __m256i c37 = lerp16x(widen_pairs(top[3], top[7]), widen_pairs(bottom[3], bottom[7]), wy37);
            _mm256_storeu_si256(dst, across(c04, c15, c26, c37, wx0145, wx2367));
        }
    }
    return x;
}
#endif

// Samples of the span lo..hi of one row, for several images of one size at
// once, image k into outs[k][0..hi - lo]. u and v are the texel position
// (16.16, half a texel already taken off) of pixel lo; they move by (ux, vx)
// per pixel. The two texel rows are blended first, then the two columns.
void sample_general(uint32_t* const* outs, std::span<const Image> images, int64_t lo, int64_t hi, int64_t u,
                    int64_t v, int64_t ux, int64_t vx)
{
    const Image& s = images.front();
    // Offsets of the top-left texel and the column and row steps to the other three.
    auto place = [&](int64_t uu, int64_t vv, int64_t& at, int64_t& right, int64_t& down) {
        const int64_t iy = vv >> 16, ix = uu >> 16;
        const int64_t y0 = std::clamp<int64_t>(iy, 0, s.h - 1), y1 = std::clamp<int64_t>(iy + 1, 0, s.h - 1);
        const int64_t x0 = std::clamp<int64_t>(ix, 0, s.w - 1), x1 = std::clamp<int64_t>(ix + 1, 0, s.w - 1);
        at = y0 * s.stride + x0;
        right = x1 - x0;
        down = (y1 - y0) * s.stride;
    };
    // Positions move linearly, so when both ends of the span fetch inside
    // the image every pixel between does, and the clamps can go.
    const int64_t u_end = u + ux * (hi - lo), v_end = v + vx * (hi - lo);
    const bool inside = std::min(u, u_end) >= 0 && (std::max(u, u_end) >> 16) + 1 <= s.w - 1 &&
                        std::min(v, v_end) >= 0 && (std::max(v, v_end) >> 16) + 1 <= s.h - 1;
    int64_t x = lo;
#if defined(PINBLOOM_AVX2)
    if (inside && use_avx2() && s.w < 32768 && s.h < 32768 && s.stride * s.h < INT32_MAX)
        x = sample_general_avx2(outs, images, lo, x, hi, u, v, ux, vx);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 3 <= hi; x += 4) {
        int64_t at[4], right[4], down[4];
        int64_t us[4], vs[4];
        for (int i = 0; i < 4; ++i) {
            us[i] = u + ux * i;
            vs[i] = v + vx * i;
            if (inside) {
                at[i] = (vs[i] >> 16) * s.stride + (us[i] >> 16);
                right[i] = 1;
                down[i] = s.stride;
            } else {
                place(us[i], vs[i], at[i], right[i], down[i]);
            }
        }
        u += ux * 4;
        v += vx * 4;
        const __m128i wy_lo = weights(vs[0], vs[1]), wx_lo = weights(us[0], us[1]);
        const __m128i wy_hi = weights(vs[2], vs[3]), wx_hi = weights(us[2], us[3]);
        if (inside) {
            // Each pixel's two texels of a row lie side by side: one 64-bit
            // load each. The same blends as below, lane for lane.
            __m128i wy[4];
            for (int i = 0; i < 4; ++i)
                wy[i] = _mm_set1_epi16(short((vs[i] >> 8) & 0xff));
            for (size_t k = 0; k < images.size(); ++k) {
                const uint32_t* bits = images[k].bits;
                __m128i top[4], bottom[4];
                for (int i = 0; i < 4; ++i) {
                    top[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + at[i]));
                    bottom[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + at[i] + s.stride));
                }
                const __m128i t01 = _mm_unpacklo_epi64(top[0], top[1]), t23 = _mm_unpacklo_epi64(top[2], top[3]);
                const __m128i b01 = _mm_unpacklo_epi64(bottom[0], bottom[1]);
                const __m128i b23 = _mm_unpacklo_epi64(bottom[2], bottom[3]);
                __m128i* dst = reinterpret_cast<__m128i*>(outs[k] + (x - lo));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(_mm_or_si128(t01, t23), _mm_or_si128(b01, b23)),
                                                      zero)) == 0xffff) {
                    _mm_storeu_si128(dst, zero);
                    continue;
                }
                // Columns (left, right) of pixels 0 to 3, blended down.
                const __m128i c0 = lerp16(_mm_unpacklo_epi8(t01, zero), _mm_unpacklo_epi8(b01, zero), wy[0]);
                const __m128i c1 = lerp16(_mm_unpackhi_epi8(t01, zero), _mm_unpackhi_epi8(b01, zero), wy[1]);
                const __m128i c2 = lerp16(_mm_unpacklo_epi8(t23, zero), _mm_unpacklo_epi8(b23, zero), wy[2]);
                const __m128i c3 = lerp16(_mm_unpackhi_epi8(t23, zero), _mm_unpackhi_epi8(b23, zero), wy[3]);
                const __m128i lo16 = lerp16(_mm_unpacklo_epi64(c0, c1), _mm_unpackhi_epi64(c0, c1), wx_lo);
                const __m128i hi16 = lerp16(_mm_unpacklo_epi64(c2, c3), _mm_unpackhi_epi64(c2, c3), wx_hi);
                _mm_storeu_si128(dst, _mm_packus_epi16(lo16, hi16));
            }
            continue;
        }
        for (size_t k = 0; k < images.size(); ++k) {
            const uint32_t* bits = images[k].bits;
            auto texel = [&](int i, int64_t dx, int64_t dy) { return int(bits[at[i] + dx + dy]); };
            const __m128i a = _mm_setr_epi32(texel(0, 0, 0), texel(1, 0, 0), texel(2, 0, 0), texel(3, 0, 0));
            const __m128i b = _mm_setr_epi32(texel(0, right[0], 0), texel(1, right[1], 0), texel(2, right[2], 0),
                                             texel(3, right[3], 0));
            const __m128i c = _mm_setr_epi32(texel(0, 0, down[0]), texel(1, 0, down[1]), texel(2, 0, down[2]),
                                             texel(3, 0, down[3]));
            const __m128i d = _mm_setr_epi32(texel(0, right[0], down[0]), texel(1, right[1], down[1]),
                                             texel(2, right[2], down[2]), texel(3, right[3], down[3]));
            __m128i* dst = reinterpret_cast<__m128i*>(outs[k] + (x - lo));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), zero)) ==
                0xffff) {
                _mm_storeu_si128(dst, zero);
                continue;
            }
            const __m128i lo16 =
                lerp16(lerp16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(c, zero), wy_lo),
                       lerp16(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(d, zero), wy_lo), wx_lo);
            const __m128i hi16 =
                lerp16(lerp16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(c, zero), wy_hi),
                       lerp16(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(d, zero), wy_hi), wx_hi);
            _mm_storeu_si128(dst, _mm_packus_epi16(lo16, hi16));
        }
    }
#endif
    for (; x <= hi; ++x, u += ux, v += vx) {
        int64_t at, right, down;
        place(u, v, at, right, down);
        const uint32_t fx = uint32_t(u >> 8) & 0xff, fy = uint32_t(v >> 8) & 0xff;
        for (size_t k = 0; k < images.size(); ++k) {
            const uint32_t* t = images[k].bits + at;
            const uint32_t left = lerp_pixel(t[0], 256 - fy, t[down], fy);
            const uint32_t rightp = lerp_pixel(t[right], 256 - fy, t[right + down], fy);
            outs[k][x - lo] = lerp_pixel(left, 256 - fx, rightp, fx);
        }
    }
}

#if defined(PINBLOOM_AVX2)
// sample_separable's vertical blend of texel columns c.. of rows r0 and r1
// into blended[c - c_first], eight at a time up to `end`; returns the column
// it stopped at.
__attribute__((target("avx2"))) int64_t blend_columns_avx2(const uint32_t* r0, const uint32_t* r1, uint32_t* blended,
                                                           int64_t c_first, int64_t c, int64_t end, uint32_t fy)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i w = _mm256_set1_epi16(short(fy));
    for (; c + 7 <= end; c += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + c));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + c));
        const __m256i l = lerp16x(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), w);
        const __m256i h = lerp16x(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), w);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(blended + (c - c_first)), _mm256_packus_epi16(l, h));
    }
    return c;
}

// sample_separable's horizontal blend, eight pixels at a time from pixel x
// (position u); returns where it stopped, u moved there.
__attribute__((target("avx2"))) int64_t blend_across_avx2(uint32_t* const* outs, size_t images, const uint32_t* buffer,
                                                          size_t columns, int64_t c_first, int64_t lo, int64_t x,
                                                          int64_t hi, int64_t& u, int64_t ux)
{
    // Positions in 32 bits only where the whole span's do fit.
    const int64_t u_end = u + ux * (hi - x);
    if (std::min(u, u_end) < INT32_MIN || std::max(u, u_end) > INT32_MAX)
        return x;
    const __m128i zero = _mm_setzero_si128();
    const __m256i first = _mm256_set1_epi32(int32_t(c_first));
    for (; x + 7 <= hi; x += 8) {
        const __m256i us = positions8(u, ux);
        alignas(32) int32_t c[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(c), _mm256_sub_epi32(_mm256_srai_epi32(us, 16), first));
        u += ux * 8;
        const __m256i wx0145 = spread(us, 0, 4), wx2367 = spread(us, 8, 12);
        for (size_t k = 0; k < images; ++k) {
            const uint32_t* b = buffer + k * columns;
            __m128i pair[8];
            __m128i any = zero;
            for (int i = 0; i < 8; ++i) {
                pair[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + c[i]));
                any = _mm_or_si128(any, pair[i]);
            }
            __m256i* dst = reinterpret_cast<__m256i*>(outs[k] + (x - lo));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xffff) {
                _mm256_storeu_si256(dst, _mm256_setzero_si256());
                continue;
            }
            _mm256_storeu_si256(dst, across(widen_pairs(pair[0], pair[4]), widen_pairs(pair[1], pair[5]),
                                            widen_pairs(pair[2], pair[6]), widen_pairs(pair[3], pair[7]), wx0145,
                                            wx2367));
        }
    }
    return x;
}
#endif

// The same samples when the texel row is fixed along the span (no
// rotation): each texel column's vertical blend is made once and shared by
// the pixels that need it.
void sample_separable(uint32_t* const* outs, std::span<const Image> images, int64_t lo, int64_t hi, int64_t u,
                      int64_t v, int64_t ux)
{
    const Image& s = images.front();
    const int64_t iy = v >> 16;
    const uint32_t fy = uint32_t(v >> 8) & 0xff;
    const int64_t row0 = std::clamp<int64_t>(iy, 0, s.h - 1) * s.stride;
    const int64_t row1 = std::clamp<int64_t>(iy + 1, 0, s.h - 1) * s.stride;
    const int64_t u_hi = u + ux * (hi - lo);
    const int64_t c_first = std::min(u, u_hi) >> 16, c_last = (std::max(u, u_hi) >> 16) + 1;
    const size_t columns = size_t(c_last - c_first + 1);

    thread_local std::vector<uint32_t> column_buffer;
    column_buffer.resize(columns * images.size());
    for (size_t k = 0; k < images.size(); ++k) {
        const uint32_t* r0 = images[k].bits + row0;
        const uint32_t* r1 = images[k].bits + row1;
        uint32_t* blended = column_buffer.data() + k * columns;
        int64_t c = c_first;
        auto one = [&](int64_t col) {
            const int64_t cc = std::clamp<int64_t>(col, 0, s.w - 1);
            blended[col - c_first] = lerp_pixel(r0[cc], 256 - fy, r1[cc], fy);
        };
        for (; c <= c_last && c < 0; ++c)
            one(c);
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i w = _mm_set1_epi16(short(fy));
        const int64_t end = std::min<int64_t>(c_last, s.w - 1);
#if defined(PINBLOOM_AVX2)
        if (use_avx2())
            c = blend_columns_avx2(r0, r1, blended, c_first, c, end, fy);
#endif
        for (; c + 3 <= end; c += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + c));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + c));
            const __m128i l = lerp16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), w);
            const __m128i h = lerp16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), w);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(blended + (c - c_first)), _mm_packus_epi16(l, h));
        }
#endif
        for (; c <= c_last; ++c)
            one(c);
    }

    int64_t x = lo;
#if defined(PINBLOOM_AVX2)
    if (use_avx2())
        x = blend_across_avx2(outs, images.size(), column_buffer.data(), columns, c_first, lo, x, hi, u, ux);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 3 <= hi; x += 4) {
        const int64_t s0 = u, s1 = u + ux, s2 = u + 2 * ux, s3 = u + 3 * ux;
        u += ux * 4;
        const int64_t c0 = (s0 >> 16) - c_first, c1 = (s1 >> 16) - c_first;
        const int64_t c2 = (s2 >> 16) - c_first, c3 = (s3 >> 16) - c_first;
        const __m128i w_lo = weights(s0, s1), w_hi = weights(s2, s3);
        for (size_t k = 0; k < images.size(); ++k) {
            const uint32_t* b = column_buffer.data() + k * columns;
            // Each pixel's (left, right) pair in one 64-bit load.
            auto pair = [&](int64_t c) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + c)); };
            const __m128i p01 = _mm_unpacklo_epi64(pair(c0), pair(c1)), p23 = _mm_unpacklo_epi64(pair(c2), pair(c3));
            __m128i* dst = reinterpret_cast<__m128i*>(outs[k] + (x - lo));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(p01, p23), zero)) == 0xffff) {
                _mm_storeu_si128(dst, zero);
                continue;
            }
            const __m128i q0 = _mm_unpacklo_epi8(p01, zero), q1 = _mm_unpackhi_epi8(p01, zero);
            const __m128i q2 = _mm_unpacklo_epi8(p23, zero), q3 = _mm_unpackhi_epi8(p23, zero);
            const __m128i p_lo = lerp16(_mm_unpacklo_epi64(q0, q1), _mm_unpackhi_epi64(q0, q1), w_lo);
            const __m128i p_hi = lerp16(_mm_unpacklo_epi64(q2, q3), _mm_unpackhi_epi64(q2, q3), w_hi);
            _mm_storeu_si128(dst, _mm_packus_epi16(p_lo, p_hi));
        }
    }
#endif
    for (; x <= hi; ++x, u += ux) {
        const int64_t col = (u >> 16) - c_first;
        const uint32_t fx = uint32_t(u >> 8) & 0xff;
        for (size_t k = 0; k < images.size(); ++k) {
            const uint32_t* b = column_buffer.data() + k * columns;
            outs[k][x - lo] = lerp_pixel(b[col], 256 - fx, b[col + 1], fx);
        }
    }
}

#if defined(PINBLOOM_AVX2)
// tint_blend's blend of the 16-bit channels of four pixels: q, tinted, over t.
__attribute__((target("avx2"))) inline __m256i over16(__m256i t, __m256i q, bool tinted, __m256i mul)
{
    const __m256i k255 = _mm256_set1_epi16(255), k128 = _mm256_set1_epi16(128);
    if (tinted)
        q = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(q, mul), k128), 8);
    __m256i ia = _mm256_shufflelo_epi16(q, _MM_SHUFFLE(3, 3, 3, 3));
    ia = _mm256_sub_epi16(k255, _mm256_shufflehi_epi16(ia, _MM_SHUFFLE(3, 3, 3, 3)));
    __m256i m = _mm256_mullo_epi16(t, ia);
    m = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(m, _mm256_srli_epi16(m, 8)), k128), 8);
    return _mm256_add_epi16(q, m);
}

// tint_blend_all's loop, eight pixels at a time; returns where it stopped.
// The target stays in 16-bit channels from one source to the next; clamping
// them at 255 there is what packing to bytes and unpacking again would do.
__attribute__((target("avx2"))) int64_t tint_blend_all_avx2(uint32_t* d, const uint32_t* const* p, size_t count, int64_t n,
                                                            const uint32_t* cm, const uint32_t* am)
{
    const __m256i zero = _mm256_setzero_si256(), k255 = _mm256_set1_epi16(255);
    __m256i mul[8];
    for (size_t k = 0; k < count; ++k) {
        const short c = short(cm[k]), a = short(am[k]);
        mul[k] = _mm256_setr_epi16(c, c, c, a, c, c, c, a, c, c, c, a, c, c, c, a);
    }
    int64_t i = 0;
    for (; i + 7 < n; i += 8) {
        __m256i* dst = reinterpret_cast<__m256i*>(d + i);
        __m256i lo = zero, hi = zero;
        bool loaded = false;
        for (size_t k = 0; k < count; ++k) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p[k] + i));
            if (_mm256_testz_si256(s, s))
                continue;
            if (!loaded) {
                const __m256i dd = _mm256_loadu_si256(dst);
                lo = _mm256_unpacklo_epi8(dd, zero);
                hi = _mm256_unpackhi_epi8(dd, zero);
                loaded = true;
            }
            const bool tinted = cm[k] != 256 || am[k] != 256;
            lo = _mm256_min_epi16(over16(lo, _mm256_unpacklo_epi8(s, zero), tinted, mul[k]), k255);
            hi = _mm256_min_epi16(over16(hi, _mm256_unpackhi_epi8(s, zero), tinted, mul[k]), k255);
        }
        if (loaded)
            _mm256_storeu_si256(dst, _mm256_packus_epi16(lo, hi));
    }
    return i;
}
#endif

// d = tint(p) over d for n pixels.
void tint_blend(uint32_t* d, const uint32_t* p, int64_t n, uint32_t cm, uint32_t am)
{
    const bool tinted = cm != 256 || am != 256;
    int64_t i = 0;
#if defined(PINBLOOM_AVX2)
    if (use_avx2())
        i = tint_blend_all_avx2(d, &p, 1, n, &cm, &am);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i k255 = _mm_set1_epi16(255), k128 = _mm_set1_epi16(128);
    const __m128i mul = _mm_setr_epi16(short(cm), short(cm), short(cm), short(am), short(cm), short(cm), short(cm),
                                       short(am));
    for (; i + 3 < n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff)
            continue;
        __m128i* dst = reinterpret_cast<__m128i*>(d + i);
        const __m128i dd = _mm_loadu_si128(dst);
        auto blend = [&](__m128i t, __m128i q) {
            if (tinted)
                q = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(q, mul), k128), 8);
            __m128i ia = _mm_shufflelo_epi16(q, _MM_SHUFFLE(3, 3, 3, 3));
            ia = _mm_sub_epi16(k255, _mm_shufflehi_epi16(ia, _MM_SHUFFLE(3, 3, 3, 3)));
            __m128i m = _mm_mullo_epi16(t, ia);
            m = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m, _mm_srli_epi16(m, 8)), k128), 8);
            return _mm_add_epi16(q, m);
        };
        _mm_storeu_si128(dst, _mm_packus_epi16(blend(_mm_unpacklo_epi8(dd, zero), _mm_unpacklo_epi8(s, zero)),
                                               blend(_mm_unpackhi_epi8(dd, zero), _mm_unpackhi_epi8(s, zero))));
    }
#endif
    for (; i < n; ++i) {
        uint32_t q = p[i];
        if (q == 0)
            continue;
        if (tinted)
            q = scale_pixel(q, cm, am);
        d[i] = over(d[i], q);
    }
}

// d = tint(p[k]) over d for n pixels, k = 0, 1, ... in turn.
void tint_blend_all(uint32_t* d, uint32_t* const* p, size_t count, int64_t n, const uint32_t* cm, const uint32_t* am)
{
    int64_t i = 0;
#if defined(PINBLOOM_AVX2)
    if (use_avx2() && count <= 8)
        i = tint_blend_all_avx2(d, p, count, n, cm, am);
#endif
    for (size_t k = 0; k < count; ++k)
        tint_blend(d + i, p[k] + i, n - i, cm[k], am[k]);
}

struct Edge {
    int64_t a; // coefficient of the pixel column
    int64_t c; // the rest at the current row, owner bias included
    int64_t step; // change of c per row
};

// The fixed-point map from pixels to texel positions.
struct TexelMap {
    int64_t ux, uy, u0, vx, vy, v0;
    bool separable;

    explicit TexelMap(const QTransform& t)
    {
        ux = std::llround(t.m11() * TEXEL_ONE);
        uy = std::llround(t.m21() * TEXEL_ONE);
        u0 = std::llround((t.m11() * 0.5 + t.m21() * 0.5 + t.dx()) * TEXEL_ONE);
        vx = std::llround(t.m12() * TEXEL_ONE);
        vy = std::llround(t.m22() * TEXEL_ONE);
        v0 = std::llround((t.m12() * 0.5 + t.m22() * 0.5 + t.dy()) * TEXEL_ONE);
        separable = vx == 0;
    }
};

Image image_of(const QImage& image)
{
    return {reinterpret_cast<const uint32_t*>(image.constBits()), image.bytesPerLine() / 4, image.width(),
            image.height()};
}

// The texel position (16.16) sampled at pixel x of row y: the top-left of
// the four texels blended is (u >> 16, v >> 16).
inline void texel_position(const TexelMap& m, QPoint origin, int64_t y, int64_t x, int64_t& u, int64_t& v)
{
    // Sample positions are texel centres: take off half a texel.
    u = m.u0 + m.ux * x + m.uy * y - (int64_t(origin.x()) << 16) - 32768;
    v = m.v0 + m.vx * x + m.vy * y - (int64_t(origin.y()) << 16) - 32768;
}

// Samples of `images` (one size, texel origin `origin`) for pixels lo..hi of
// row y, image k into outs[k][0..hi - lo].
void sample_span(uint32_t* const* outs, std::span<const Image> images, int64_t y, int64_t lo, int64_t hi,
                 const TexelMap& m, QPoint origin)
{
    int64_t u, v;
    texel_position(m, origin, y, lo, u, v);
    if (m.separable)
        sample_separable(outs, images, lo, hi, u, v, m.ux);
    else
        sample_general(outs, images, lo, hi, u, v, m.ux, m.vx);
}

// A vertex in the fixed point the spans are found in; false when not finite.
bool fixed_vertex(QPointF p, int64_t& x, int64_t& y)
{
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
        return false;
    x = std::llround(std::clamp(p.x(), -COORD_LIMIT, COORD_LIMIT) * SUB);
    y = std::llround(std::clamp(p.y(), -COORD_LIMIT, COORD_LIMIT) * SUB);
    return true;
}

// True when every triangle (centre, ring[k], ring[k + 1]) turns the same way
// and the ring goes round the centre exactly once: then the triangles'
// sectors tile the turn and no pixel lies in two of them. Decided on the
// very vertices the spans are found from.
bool covers_once(QPointF centre, std::span<const QPointF> ring)
{
    int64_t cx, cy;
    if (ring.size() < 3 || !fixed_vertex(centre, cx, cy))
        return false;
    std::vector<int64_t> x(ring.size()), y(ring.size());
    for (size_t k = 0; k < ring.size(); ++k) {
        if (!fixed_vertex(ring[k], x[k], y[k]))
            return false;
        x[k] -= cx;
        y[k] -= cy;
    }
    int sign = 0;
    int wraps = 0;
    // Angles measured from +x in [0, 2 pi): the lower half is [pi, 2 pi).
    auto lower = [](int64_t px, int64_t py) { return py < 0 || (py == 0 && px < 0); };
    for (size_t k = 0; k < ring.size(); ++k) {
        const size_t j = (k + 1) % ring.size();
        const int64_t cross = x[k] * y[j] - y[k] * x[j];
        if (cross == 0 || (sign != 0 && (cross > 0) != (sign > 0)))
            return false;
        sign = cross > 0 ? 1 : -1;
        // Mirrored, a clockwise ring is counted as the counter-clockwise one.
        const int64_t yk = sign > 0 ? y[k] : -y[k], yj = sign > 0 ? y[j] : -y[j];
        // Each step turns by less than half a turn, so it passes angle 0
        // exactly when it goes from the lower half to the upper one.
        if (lower(x[k], yk) && !lower(x[j], yj))
            ++wraps;
    }
    return wraps == 1;
}

// Calls span(y, lo, hi) for every row of the triangle within [0, width) x
// [0, height) for which wanted(y) holds.
template <typename Span, typename Rows>
void for_each_span(const QPointF (&corners)[3], int64_t width, int64_t height, Span&& span, Rows&& wanted)
{
    int64_t vx[3], vy[3];
    for (int i = 0; i < 3; ++i)
        if (!fixed_vertex(corners[i], vx[i], vy[i]))
            return;
    const int64_t area = (vx[1] - vx[0]) * (vy[2] - vy[0]) - (vy[1] - vy[0]) * (vx[2] - vx[0]);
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
    const int64_t row1 = std::min<int64_t>(height - 1, ceil_div(std::max({vy[0], vy[1], vy[2]}), SUB) + 1);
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
    for (int64_t y = row0; y <= row1; ++y) {
        if (!wanted(y)) {
            for (Edge& e : edges)
                e.c += e.step;
            continue;
        }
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
        if (lo <= hi)
            span(y, lo, hi);
    }
}

template <typename Span>
void for_each_span(const QPointF (&corners)[3], int64_t width, int64_t height, Span&& span)
{
    for_each_span(corners, width, height, std::forward<Span>(span), [](int64_t) { return true; });
}

// A large fan (or blend) is painted in parts (share_rows, in_part), so the
// picture is that of a single pass.

bool usable(const QImage& image)
{
    return !image.isNull() && image.format() == QImage::Format_ARGB32_Premultiplied;
}

constexpr int64_t NO_LOW = INT64_MIN, NO_HIGH = INT64_MAX;

// Narrows the pixels x0..x1 to those where a0 + a1 (x - x0) lies in
// [low, high) (NO_LOW, NO_HIGH: unbounded); false when none does.
bool clip_linear(int64_t a0, int64_t a1, int64_t low, int64_t high, int64_t& x0, int64_t& x1)
{
    const int64_t n = x1 - x0;
    int64_t t0 = 0, t1 = n;
    if (a1 == 0) {
        if ((low != NO_LOW && a0 < low) || (high != NO_HIGH && a0 >= high))
            return false;
    } else if (a1 > 0) {
        if (low != NO_LOW)
            t0 = std::max(t0, ceil_div(low - a0, a1));
        if (high != NO_HIGH)
            t1 = std::min(t1, floor_div(high - 1 - a0, a1));
    } else {
        if (low != NO_LOW)
            t1 = std::min(t1, floor_div(a0 - low, -a1));
        if (high != NO_HIGH)
            t0 = std::max(t0, ceil_div(a0 - high + 1, -a1));
    }
    if (t0 > t1)
        return false;
    x1 = x0 + t1;
    x0 += t0;
    return true;
}

// Where the images of one fan are not zero, row by row, all images
// together. A texel beyond the image repeats its edge, so a row reaching an
// edge column, or an edge row that is not empty, reaches on without end
// (NO_LOW, NO_HIGH).
class Opaque {
public:
    bool build(std::span<const TexelSource> sources, int64_t w, int64_t h)
    {
        for (const TexelSource& s : sources)
            if (int64_t(s.rows.size()) != h)
                return false;
        first.assign(size_t(h), INT64_MAX);
        last.assign(size_t(h), INT64_MIN);
        top = INT64_MAX;
        bottom = INT64_MIN;
        for (int64_t y = 0; y < h; ++y) {
            for (const TexelSource& s : sources) {
                const RowExtent e = s.rows[size_t(y)];
                if (e.first > e.last)
                    continue;
                first[size_t(y)] = std::min(first[size_t(y)], e.first <= 0 ? NO_LOW : int64_t(e.first));
                last[size_t(y)] = std::max(last[size_t(y)], e.last >= w - 1 ? NO_HIGH : int64_t(e.last));
            }
            if (first[size_t(y)] != INT64_MAX) {
                top = std::min(top, y <= 0 ? NO_LOW : y);
                bottom = std::max(bottom, y >= h - 1 ? NO_HIGH : y);
            }
        }
        return true;
    }

    // Narrows pixels x0..x1 of row y to those that may sample a texel that
    // is not zero; every pixel left out has its four texels zero, so its
    // sample is zero and blending it changes nothing. False when none is left.
    bool clip(const TexelMap& m, QPoint origin, int64_t y, int64_t& x0, int64_t& x1) const
    {
        if (top == INT64_MAX)
            return false;
        const int64_t h = int64_t(first.size());
        int64_t u, v;
        texel_position(m, origin, y, x0, u, v);
        // The rows the span's pixels blend, as the samplers clamp them.
        const int64_t v_end = v + m.vx * (x1 - x0);
        const int64_t r0 = std::clamp<int64_t>(std::min(v, v_end) >> 16, 0, h - 1);
        const int64_t r1 = std::clamp<int64_t>((std::max(v, v_end) >> 16) + 1, 0, h - 1);
        int64_t lo = INT64_MAX, hi = INT64_MIN;
        for (int64_t r = r0; r <= r1; ++r) {
            lo = std::min(lo, first[size_t(r)]);
            hi = std::max(hi, last[size_t(r)]);
        }
        if (lo == INT64_MAX)
            return false;
        // Columns u >> 16 and u >> 16 + 1 must reach lo..hi, rows likewise top..bottom.
        const int64_t start = x0;
        if (!clip_linear(u, m.ux, lo == NO_LOW ? NO_LOW : (lo - 1) << 16, hi == NO_HIGH ? NO_HIGH : (hi + 1) << 16,
                         x0, x1))
            return false;
        return clip_linear(v + m.vx * (x0 - start), m.vx, top == NO_LOW ? NO_LOW : (top - 1) << 16,
                           bottom == NO_HIGH ? NO_HIGH : (bottom + 1) << 16, x0, x1);
    }

private:
    std::vector<int64_t> first, last;
    int64_t top = INT64_MAX, bottom = INT64_MIN;
};

} // namespace

std::vector<RowExtent> row_extents(const QImage& image)
{
    std::vector<RowExtent> rows;
    if (!usable(image))
        return rows;
    const int w = image.width();
    rows.reserve(size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        int first = 0;
        while (first < w && row[first] == 0)
            ++first;
        if (first == w) {
            rows.push_back({w, -1});
            continue;
        }
        int last = w - 1;
        while (row[last] == 0)
            --last;
        rows.push_back({first, last});
    }
    return rows;
}

bool allow_avx2(bool allowed)
{
#if defined(PINBLOOM_AVX2)
    avx2_allowed = allowed;
#else
    (void)allowed;
#endif
    return use_avx2();
}

bool triangle_map(const QPointF (&from)[3], const QPointF (&to)[3], QTransform& map)
{
    // Unit triangle -> `from` and unit triangle -> `to`, then compose.
    const QTransform f(from[1].x() - from[0].x(), from[1].y() - from[0].y(), from[2].x() - from[0].x(),
                       from[2].y() - from[0].y(), from[0].x(), from[0].y());
    const QTransform t(to[1].x() - to[0].x(), to[1].y() - to[0].y(), to[2].x() - to[0].x(), to[2].y() - to[0].y(),
                       to[0].x(), to[0].y());
    bool invertible = false;
    const QTransform fi = f.inverted(&invertible);
    if (!invertible || std::abs(f.determinant()) < 1e-12)
        return false;
    map = fi * t;
    return true;
}

void draw_textured_triangle(QImage& target, const QPointF (&corners)[3], const QTransform& to_texel,
                            std::span<const TexelSource> sources)
{
    if (!usable(target))
        return;
    const TexelMap map(to_texel);
    thread_local std::vector<uint32_t> samples;
    samples.resize(size_t(target.width()) + 4);
    for_each_span(corners, target.width(), target.height(), [&](int64_t y, int64_t lo, int64_t hi) {
        auto* row = reinterpret_cast<uint32_t*>(target.scanLine(int(y)));
        for (const TexelSource& s : sources) {
            if (!s.image || !usable(*s.image))
                continue;
            uint32_t* out = samples.data();
            const Image image = image_of(*s.image);
            sample_span(&out, std::span(&image, 1), y, lo, hi, map, s.origin);
            tint_blend(row + lo, samples.data(), hi - lo + 1, uint32_t(std::clamp(s.color_mul, 0, 256)),
                       uint32_t(std::clamp(s.alpha_mul, 0, 256)));
        }
    });
}

void sample_textured_triangle(std::span<QImage* const> outs, QPoint out_origin, const QPointF (&corners)[3],
                              const QTransform& to_texel, std::span<const QImage* const> images, QPoint origin)
{
    if (outs.size() != images.size() || images.empty() || images.size() > 8)
        return;
    Image sources[8];
    for (size_t k = 0; k < images.size(); ++k) {
        if (!usable(*outs[k]) || !usable(*images[k]) || outs[k]->size() != outs[0]->size() ||
            images[k]->size() != images[0]->size() || images[k]->bytesPerLine() != images[0]->bytesPerLine())
            return;
        sources[k] = image_of(*images[k]);
    }
    // Rows and spans in the larger picture's pixels, so the samples are the
    // same wherever the outputs sit.
    const QTransform shift = QTransform::fromTranslate(-out_origin.x(), -out_origin.y());
    const QPointF local[3] = {shift.map(corners[0]), shift.map(corners[1]), shift.map(corners[2])};
    const TexelMap map(to_texel);
    const int64_t ox = out_origin.x(), oy = out_origin.y();
    uchar* bits[8];
    for (size_t k = 0; k < outs.size(); ++k)
        bits[k] = outs[k]->bits();
    const qsizetype stride = outs[0]->bytesPerLine();
    share_rows(int64_t(outs[0]->width()) * outs[0]->height(), [&](int part, int parts) {
        uint32_t* rows[8];
        auto span = [&](int64_t y, int64_t lo, int64_t hi) {
            for (size_t k = 0; k < outs.size(); ++k)
                rows[k] = reinterpret_cast<uint32_t*>(bits[k] + y * stride) + lo;
            sample_span(rows, std::span<const Image>(sources, images.size()), y + oy, lo + ox, hi + ox, map, origin);
        };
        for_each_span(local, outs[0]->width(), outs[0]->height(), span,
                      [part, parts](int64_t y) { return in_part(y, part, parts); });
    });
}

bool blend_textured_fan(QImage& target, QPoint target_origin, QRect area, QPointF centre,
                        std::span<const QPointF> ring, std::span<const std::optional<QTransform>> maps,
                        std::span<const TexelSource> sources)
{
    if (!usable(target) || maps.size() != ring.size() || sources.empty() || sources.size() > 8)
        return false;
    Image images[8];
    uint32_t cm[8], am[8];
    for (size_t k = 0; k < sources.size(); ++k) {
        const TexelSource& s = sources[k];
        if (!s.image || !usable(*s.image) || s.image->size() != sources[0].image->size() ||
            s.image->bytesPerLine() != sources[0].image->bytesPerLine() || s.origin != sources[0].origin)
            return false;
        images[k] = image_of(*s.image);
        cm[k] = uint32_t(std::clamp(s.color_mul, 0, 256));
        am[k] = uint32_t(std::clamp(s.alpha_mul, 0, 256));
    }
    // The spans and samples are those sample_textured_triangle finds over
    // `area`; each pixel lies in one triangle at most, so blending them
    // source by source as each span is sampled paints what blending each
    // whole sampled image in turn would.
    const QTransform shift = QTransform::fromTranslate(-area.x(), -area.y());
    std::vector<QPointF> local(ring.size());
    for (size_t k = 0; k < ring.size(); ++k)
        local[k] = shift.map(ring[k]);
    const QPointF local_centre = shift.map(centre);
    if (!covers_once(local_centre, local))
        return false;
    const QRect reach = area & QRect(target_origin, target.size());
    thread_local Opaque opaque;
    const bool skipping = opaque.build(sources, images[0].w, images[0].h);
    const int64_t ox = area.x(), oy = area.y();
    const size_t width = size_t(area.width()) + 4;
    const Opaque& clipper = opaque;
    // Rows are written through row pointers taken here, as scanLine() may
    // not be called from several threads on one image.
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    share_rows(int64_t(reach.width()) * reach.height(), [&](int part, int parts) {
        thread_local std::vector<uint32_t> samples;
        samples.resize(width * sources.size());
        uint32_t* rows[8];
        for (size_t k = 0; k < sources.size(); ++k)
            rows[k] = samples.data() + k * width;
        for (size_t t = 0; t < ring.size(); ++t) {
            if (!maps[t])
                continue;
            const QPointF corners[3] = {local_centre, local[t], local[(t + 1) % ring.size()]};
            const TexelMap map(*maps[t]);
            auto span = [&](int64_t y, int64_t lo, int64_t hi) {
                const int64_t py = y + oy;
                if (py < reach.top() || py > reach.bottom())
                    return;
                int64_t x0 = std::max<int64_t>(lo + ox, reach.left()), x1 = std::min<int64_t>(hi + ox, reach.right());
                if (x0 > x1)
                    return;
                if (skipping && !clipper.clip(map, sources[0].origin, py, x0, x1))
                    return;
                sample_span(rows, std::span<const Image>(images, sources.size()), py, x0, x1, map,
                            sources[0].origin);
                auto* d = reinterpret_cast<uint32_t*>(bits + (py - target_origin.y()) * stride) +
                          (x0 - target_origin.x());
                tint_blend_all(d, rows, sources.size(), x1 - x0 + 1, cm, am);
            };
            for_each_span(corners, area.width(), area.height(), span,
                          [part, parts](int64_t y) { return in_part(y, part, parts); });
        }
    });
    return true;
}

#if defined(PINBLOOM_AVX2)
// blend_over's loop, eight pixels at a time; returns where it stopped. What
// eight clear pixels lay is nothing, and eight opaque ones lay themselves:
// those groups are passed over or copied, the rest blended as tint_blend does.
__attribute__((target("avx2"))) int64_t over_avx2(uint32_t* d, const uint32_t* s, int64_t n)
{
    const __m256i zero = _mm256_setzero_si256(), k255 = _mm256_set1_epi16(255);
    const __m256i alpha = _mm256_set1_epi32(int(0xff000000u)), untinted = _mm256_set1_epi16(256);
    int64_t i = 0;
    for (; i + 7 < n; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        if (_mm256_testz_si256(p, p))
            continue;
        __m256i* dst = reinterpret_cast<__m256i*>(d + i);
        if (_mm256_testc_si256(p, alpha)) {
            _mm256_storeu_si256(dst, p);
            continue;
        }
        const __m256i dd = _mm256_loadu_si256(dst);
        const __m256i lo = _mm256_min_epi16(over16(_mm256_unpacklo_epi8(dd, zero), _mm256_unpacklo_epi8(p, zero), false, untinted), k255);
        const __m256i hi = _mm256_min_epi16(over16(_mm256_unpackhi_epi8(dd, zero), _mm256_unpackhi_epi8(p, zero), false, untinted), k255);
        _mm256_storeu_si256(dst, _mm256_packus_epi16(lo, hi));
    }
    return i;
}
#endif

void blend_over(uint32_t* d, const uint32_t* s, int64_t n)
{
    int64_t i = 0;
#if defined(PINBLOOM_AVX2)
    if (use_avx2())
        i = over_avx2(d, s, n);
#endif
    tint_blend(d + i, s + i, n - i, 256, 256);
}

void blend_tinted(QImage& target, QPoint target_origin, const QImage& sample, QPoint sample_origin, int color_mul,
                  int alpha_mul)
{
    if (!usable(target) || !usable(sample))
        return;
    const QRect area = QRect(target_origin, target.size()) & QRect(sample_origin, sample.size());
    const uint32_t cm = uint32_t(std::clamp(color_mul, 0, 256)), am = uint32_t(std::clamp(alpha_mul, 0, 256));
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    share_rows(int64_t(area.width()) * area.height(), [&](int part, int parts) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (!in_part(y - area.top(), part, parts))
                continue;
            auto* d = reinterpret_cast<uint32_t*>(bits + (y - target_origin.y()) * stride) +
                      (area.left() - target_origin.x());
            const auto* p = reinterpret_cast<const uint32_t*>(sample.constScanLine(y - sample_origin.y())) +
                            (area.left() - sample_origin.x());
            tint_blend(d, p, area.width(), cm, am);
        }
    });
}
