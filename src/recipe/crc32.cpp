/*
 * Computes PNG's CRC-32 by the fastest path the processor and the input's length allow. Inputs of
 * 64 bytes or more are folded with carry-less multiplication where the processor has it; others go
 * eight bytes a step through tables, and the last few bytes singly. The helpers pass on a raw
 * running state, which lets one path finish what another began; the inversions at start and end
 * belong to the two public functions.
 */
#include "recipe/crc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PINBLOOM_HAVE_CLMUL 1
#endif

namespace {

// Reflected: the low bit is the highest power, hence the right shifts throughout.
constexpr std::uint32_t POLY = 0xEDB88320u;

// Eight tables of 256 entries: table[0] is PNG's own table, the others let
// the portable path take eight bytes a step. Built once, on first use.
struct Tables {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    Tables()
    {
        for (std::uint32_t n = 0; n < 256; ++n) {
            // Runs one byte through eight single-bit steps. For n = 128 seven shifts leave 1, and
            // the eighth gives POLY itself.
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? POLY ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        // t[k][n] is the effect of byte n followed by k zero bytes. It reads t[0] at arbitrary
        // places, so that table must be complete first.
        for (std::uint32_t n = 0; n < 256; ++n)
            for (int k = 1; k < 8; ++k)
                t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xff];
    }
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}

std::uint32_t bytewise(std::uint32_t state, const unsigned char* p, std::size_t n)
{
    const auto& t = tables().t[0];
    while (n--)
        state = t[(state ^ *p++) & 0xff] ^ (state >> 8);
    return state;
}

std::uint32_t slice8(std::uint32_t state, const unsigned char* p, std::size_t n)
{
    const auto& t = tables().t;
    // The first of the eight bytes has seven more behind it and so uses t[7]; the last uses t[0].
    // memcpy allows an unaligned `p`.
    while (n >= 8) {
        std::uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= state; // little-endian byte order assumed, as on every target we build for
        state = t[7][lo & 0xff] ^ t[6][(lo >> 8) & 0xff] ^ t[5][(lo >> 16) & 0xff] ^
                t[4][lo >> 24] ^ t[3][hi & 0xff] ^ t[2][(hi >> 8) & 0xff] ^
                t[1][(hi >> 16) & 0xff] ^ t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    return bytewise(state, p, n);
}

#ifdef PINBLOOM_HAVE_CLMUL
// Multiplies the low halves and the high halves separately, then adds the next block by XOR. The
// target attribute permits these instructions in this function alone, so callers must have checked
// have_clmul().
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold_step(__m128i x, __m128i k,
                                                                   __m128i next)
{
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

// Carry-less multiplication folding (Gopal et al., "Fast CRC Computation for
// Generic Polynomials Using PCLMULQDQ"), with the constants of the reflected
// PNG polynomial. Needs at least 64 bytes; returns the running state.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t
fold(std::uint32_t state, const unsigned char* p, std::size_t n)
{
    // Aligned to 16 bytes because _mm_load_si128 requires it; the input goes through the unaligned
    // load instead.
    alignas(16) static const std::uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const std::uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const std::uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const std::uint64_t poly[] = {0x01db710641, 0x01f7011641};

    auto load = [](const unsigned char* q) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    };
    __m128i x1 = load(p), x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    // The state enters through the first four bytes, just as slice8() mixes it in.
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(state)));
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    p += 64;
    n -= 64;

    // Captures `k` by reference: once `k` is reloaded below, the same lambda folds over 16 bytes
    // instead of 64.
    auto step = [&k](__m128i x, __m128i next) { return fold_step(x, k, next); };
    while (n >= 64) {
        x1 = step(x1, load(p));
        x2 = step(x2, load(p + 16));
        x3 = step(x3, load(p + 32));
        x4 = step(x4, load(p + 48));
        p += 64;
        n -= 64;
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    // Merges the four lanes in input order, x1 being the earliest. For n = 100, 36 bytes remain
    // after the first load: two 16-byte steps follow, and 4 bytes are left for slice8().
    x1 = step(x1, x2);
    x1 = step(x1, x3);
    x1 = step(x1, x4);
    while (n >= 16) {
        x1 = step(x1, load(p));
        p += 16;
        n -= 16;
    }

    // 128 bits down to 64.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    // Still uses the second constant of k3k4, so `k` may be reloaded only after this.
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, mask32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x00), x2);

    // Barrett reduction to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_and_si128(x1, mask32);
    x2 = _mm_clmulepi64_si128(x2, k, 0x10);
    x2 = _mm_and_si128(x2, mask32);
    x2 = _mm_clmulepi64_si128(x2, k, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    // The reduction leaves the remainder in the second 32-bit word.
    state = std::uint32_t(_mm_extract_epi32(x1, 1));
    return slice8(state, p, n);
}

bool have_clmul()
{
    static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return yes;
}
#endif

} // namespace

std::uint32_t crc32(std::uint32_t crc, const unsigned char* data, std::size_t size)
{
    // Undoes the final inversion of the previous call, so crc32(crc32(0, a), b) equals the value
    // of a and b joined. With size 0 the two inversions cancel and `crc` comes back unchanged.
    std::uint32_t state = ~crc;
#ifdef PINBLOOM_HAVE_CLMUL
    // fold() loads its first 64 bytes without testing the length, so this limit must not be
    // lowered.
    if (size >= 64 && have_clmul())
        return ~fold(state, data, size);
#endif
    return ~slice8(state, data, size);
}

std::uint32_t crc32_reference(std::uint32_t crc, const unsigned char* data, std::size_t size)
{
    return ~bytewise(~crc, data, size);
}
