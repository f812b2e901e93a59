// The strict reader. It reads the text once, front to back, checking every
// rule as it goes (structure, UTF-8, escapes, numbers, depth) and building
// the look, the Qt tree or the canonical text of a value directly: a look is
// held in about the size of its text, and reading it needs little more.

#include "recipe/json_reader.h"

#include <QJsonArray>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <string_view>
#include <unordered_set>

namespace {

using Bad = JsonReader::Bad;

// Steps over the multi-byte UTF-8 character at `p`; nullptr when it is not
// one (overlong, a surrogate, beyond U+10FFFF, cut short).
const char* utf8_char(const char* p, const char* end)
{
    const ptrdiff_t left = end - p;
    const auto u = [p](ptrdiff_t i) { return static_cast<unsigned char>(p[i]); };
    const auto cont = [&](ptrdiff_t i) { return i < left && (u(i) & 0xC0) == 0x80; };
    const unsigned char c = u(0);
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? p + 2 : nullptr;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3)
            return nullptr;
        const unsigned char c1 = u(1);
        const bool second = c == 0xE0   ? c1 >= 0xA0 && c1 <= 0xBF
                            : c == 0xED ? c1 >= 0x80 && c1 <= 0x9F
                                        : (c1 & 0xC0) == 0x80;
        return second && cont(2) ? p + 3 : nullptr;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4)
            return nullptr;
        const unsigned char c1 = u(1);
        const bool second = c == 0xF0   ? c1 >= 0x90 && c1 <= 0xBF
                            : c == 0xF4 ? c1 >= 0x80 && c1 <= 0x8F
                                        : (c1 & 0xC0) == 0x80;
        return second && cont(2) && cont(3) ? p + 4 : nullptr;
    }
    return nullptr;
}

constexpr std::uint64_t ONES = 0x0101010101010101ULL;
constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;

void append_utf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hex digits at `p` (a text that parsed has them).
unsigned hex4(const char* p)
{
    unsigned v = 0;
    for (int i = 0; i < 4; ++i)
        v = v * 16 + unsigned(hex_digit(p[i]));
    return v;
}

// Powers of ten that are exact as reals.
constexpr double EXACT_TENS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The raw bytes of a key as json_text wrote it (between its quotes, escapes
// undone).
std::string raw_key(const char* canonical, size_t size)
{
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        if (canonical[i] != '\\') {
            out += canonical[i];
            continue;
        }
        const char e = canonical[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u':
            out += char(hex_digit(canonical[i + 3]) * 16 + hex_digit(canonical[i + 4]));
            i += 4;
            break;
        default: out += e; // the quote and the backslash
        }
    }
    return out;
}

// The first eight bytes of a key as a number in the same order.
std::uint64_t key_prefix(std::string_view key)
{
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, key.data(), std::min<size_t>(key.size(), 8));
    return __builtin_bswap64(bytes);
}


} // namespace

bool valid_utf8(const char* text, size_t size)
{
    const char* p = text;
    const char* end = text + size;
    while (p < end) {
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & HIGHS)
                break;
            p += 8;
        }
        if (p == end)
            break;
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        p = utf8_char(p, end);
        if (!p)
            return false;
    }
    return true;
}

JsonReader::JsonReader(const char* text, size_t size) : p(text), end(text + size)
{
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
}

void JsonReader::expect_end()
{
    skip_space();
    if (p != end)
        throw Bad();
}

void JsonReader::literal(const char* word, size_t size)
{
    if (size_t(end - p) < size || std::memcmp(p, word, size) != 0)
        throw Bad();
    p += size;
}

JsonReader::Text JsonReader::string()
{
    const char* start = p;
    bool ascii = true;
    for (;;) {
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            const std::uint64_t quote = w ^ (ONES * '"');
            const std::uint64_t slash = w ^ (ONES * '\\');
            const std::uint64_t stop =
                (((w - ONES * 0x20) & ~w) | ((quote - ONES) & ~quote) | ((slash - ONES) & ~slash) | w) & HIGHS;
            if (stop)
                break;
            p += 8;
        }
        if (p >= end)
            throw Bad();
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') {
            const Text t{start, size_t(p - start), ascii};
            ++p;
            return t;
        }
        if (c == '\\')
            break;
        if (c < 0x20)
            throw Bad();
        if (c < 0x80) {
            ++p;
            continue;
        }
        ascii = false;
        p = utf8_char(p, end);
        if (!p)
            throw Bad();
    }
    // Escapes: the contents are built apart.
    unescaped.assign(start, p);
    const auto hex4 = [&] {
        if (end - p < 4)
            throw Bad();
        unsigned u = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hex_digit(p[i]);
            if (d < 0)
                throw Bad();
            u = u * 16 + unsigned(d);
        }
        p += 4;
        return u;
    };
    for (;;) {
        if (p >= end)
            throw Bad();
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') {
            ++p;
            return Text{unescaped.data(), unescaped.size(), ascii};
        }
        if (c == '\\') {
            if (end - p < 2)
                throw Bad();
            const char e = p[1];
            p += 2;
            switch (e) {
            case '"': unescaped += '"'; break;
            case '\\': unescaped += '\\'; break;
            case '/': unescaped += '/'; break;
            case 'b': unescaped += '\b'; break;
            case 'f': unescaped += '\f'; break;
            case 'n': unescaped += '\n'; break;
            case 'r': unescaped += '\r'; break;
            case 't': unescaped += '\t'; break;
            case 'u': {
                unsigned cp = hex4();
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    throw Bad();
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
                        throw Bad();
                    p += 2;
                    const unsigned low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        throw Bad();
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                if (cp >= 0x80)
                    ascii = false;
                append_utf8(unescaped, cp);
                break;
            }
            default: throw Bad();
            }
            continue;
        }
        if (c < 0x20)
            throw Bad();
        if (c < 0x80) {
            unescaped += char(c);
            ++p;
            continue;
        }
        const char* next = utf8_char(p, end);
        if (!next)
            throw Bad();
        unescaped.append(p, next);
        p = next;
        ascii = false;
    }
}

QString JsonReader::qstring(Text t)
{
    if (t.ascii)
        return QString::fromLatin1(t.bytes, qsizetype(t.size));
    // Valid UTF-8 by now, so each character is decoded without checks; a
    // leading U+FEFF is text like any other.
    QString s(qsizetype(t.size), Qt::Uninitialized);
    char16_t* const first = reinterpret_cast<char16_t*>(s.data());
    char16_t* o = first;
    const auto* b = reinterpret_cast<const unsigned char*>(t.bytes);
    const auto* e = b + t.size;
    while (b < e) {
        const unsigned c = *b;
        if (c < 0x80) {
            *o++ = char16_t(c);
            ++b;
        } else if (c < 0xE0) {
            *o++ = char16_t(((c & 0x1F) << 6) | (b[1] & 0x3F));
            b += 2;
        } else if (c < 0xF0) {
            *o++ = char16_t(((c & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F));
            b += 3;
        } else {
            const unsigned cp =
                (((c & 7) << 18) | ((b[1] & 0x3Fu) << 12) | ((b[2] & 0x3Fu) << 6) | (b[3] & 0x3Fu)) - 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
            b += 4;
        }
    }
    s.truncate(o - first);
    return s;
}

double JsonReader::full_number()
{
    const char* start = p;
    const bool negative = peek() == '-';
    if (negative)
        ++p;
    // The digits as one whole number `m` times ten to `scale`, while they
    // fit; `order` is the place of the first significant digit (0 for the
    // ones), which tells a real too large from one too small.
    std::uint64_t m = 0;
    int significant = 0;
    std::int64_t scale = 0;
    std::int64_t order = 0;
    const auto digit = [this] { return p < end && *p >= '0' && *p <= '9'; };
    if (peek() == '0') {
        ++p;
    } else if (digit()) {
        while (digit()) {
            if (significant < 19)
                m = m * 10 + unsigned(*p - '0');
            else
                ++scale;
            ++significant;
            ++p;
        }
        order = significant - 1;
    } else {
        throw Bad();
    }
    if (peek() == '.') {
        ++p;
        if (!digit())
            throw Bad();
        while (digit()) {
            const unsigned d = unsigned(*p - '0');
            if (significant == 0 && d == 0) {
                --order;
                --scale;
            } else {
                if (significant == 0)
                    --order;
                if (significant < 19) {
                    m = m * 10 + d;
                    --scale;
                }
                ++significant;
            }
            ++p;
        }
    }
    std::int64_t exponent = 0;
    const char e = peek();
    if (e == 'e' || e == 'E') {
        ++p;
        bool minus = false;
        if (peek() == '+' || peek() == '-')
            minus = *p++ == '-';
        if (!digit())
            throw Bad();
        while (digit()) {
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (minus)
            exponent = -exponent;
    }
    if (significant == 0)
        return negative ? -0.0 : 0.0;
    scale += exponent;
    // Both exact as reals, so one rounding gives the nearest real.
    if (significant <= 19 && m <= (std::uint64_t(1) << 53) && scale >= -22 && scale <= 22) {
        const double d = scale < 0 ? double(m) / EXACT_TENS[-scale] : double(m) * EXACT_TENS[scale];
        return negative ? -d : d;
    }
    double d = 0;
    const std::from_chars_result r = std::from_chars(start, p, d);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the largest real the text does not parse; below the
        // smallest it reads as zero.
        if (order + exponent > 0)
            throw Bad();
        return negative ? -0.0 : 0.0;
    }
    if (r.ec != std::errc() || r.ptr != p)
        throw Bad();
    return d;
}

void JsonReader::canonical_string(JsonOut& out, Text t)
{
    write_json_string(out, t.bytes, qsizetype(t.size));
}

void JsonReader::canonical(JsonOut& out)
{
    switch (peek()) {
    case '{': canonical_map(out); return;
    case '[': {
        out += '[';
        bool first = true;
        list([&] {
            if (!first)
                out += ',';
            first = false;
            canonical(out);
        });
        out += ']';
        return;
    }
    case '"': ++p; canonical_string(out, string()); return;
    case 't': literal("true", 4); out += "true"; return;
    case 'f': literal("false", 5); out += "false"; return;
    case 'n': literal("null", 4); out += "null"; return;
    default:
        if (!at_number())
            throw Bad();
        write_json_number(out, number());
    }
}

void JsonReader::canonical_map(JsonOut& out)
{
    out += '{';
    const size_t first = members.size();
    // The keys of a map written by the app are in order; only a map whose
    // keys are not is sorted afterwards.
    bool ordered = true;
    size_t previous_size = 0; // of the key before, as written
    bool previous_plain = false;
    map([&](Text key) {
        if (members.size() > first)
            out += ',';
        const qsizetype at = out.size();
        canonical_string(out, key);
        const size_t size = size_t(out.size() - at - 2);
        // Compared as they stand in the output (which moves as it grows), or
        // as raw bytes where escapes are in the way.
        const std::string_view now(out.data() + at + 1, size);
        const bool plain = now.find('\\') == std::string_view::npos;
        if (ordered && members.size() > first) {
            const std::string_view before(out.data() + members.back() + 1, previous_size);
            ordered = plain && previous_plain
                          ? before < now
                          : raw_key(before.data(), before.size()) < raw_key(now.data(), now.size());
        }
        previous_size = size;
        previous_plain = plain;
        members.push_back(at);
        out += ':';
        canonical(out);
    });
    if (!ordered)
        sort_members(out, first);
    members.resize(first);
    out += '}';
}

namespace {

} // namespace

// Sorts by prefix alone, keeping the order of equal prefixes: eleven bits at
// a time from the last, skipping the bits every prefix shares. Linear, where
// a comparison sort of a million shuffled keys is most of the reading.
void sort_by_prefix(std::vector<PrefixOrder>& order, std::vector<PrefixOrder>& other)
{
    if (order.size() < 256) {
        std::stable_sort(order.begin(), order.end(),
                         [](const PrefixOrder& a, const PrefixOrder& b) { return a.prefix < b.prefix; });
        return;
    }
    constexpr int BITS = 11, DIGITS = (64 + BITS - 1) / BITS, VALUES = 1 << BITS;
    std::vector<size_t> counts(size_t(DIGITS) * VALUES);
    for (const PrefixOrder& s : order)
        for (int digit = 0; digit < DIGITS; ++digit)
            ++counts[size_t(digit) * VALUES + ((s.prefix >> (BITS * digit)) & (VALUES - 1))];
    other.resize(order.size());
    for (int digit = 0; digit < DIGITS; ++digit) {
        size_t* c = counts.data() + size_t(digit) * VALUES;
        if (*std::max_element(c, c + VALUES) == order.size())
            continue; // the same in every prefix
        size_t at = 0;
        for (int v = 0; v < VALUES; ++v)
            at += std::exchange(c[v], at);
        for (const PrefixOrder& s : order)
            other[c[(s.prefix >> (BITS * digit)) & (VALUES - 1)]++] = s;
        order.swap(other);
    }
}


namespace {

// Sorts `n` entries by prefix through `scratch` (room for as many), a
// byte at a time from the last, skipping the bytes every prefix shares.
void sort_by_prefix_through(PrefixOrder* order, size_t n, PrefixOrder* scratch)
{
    if (n < 256) {
        std::sort(order, order + n, [](const PrefixOrder& a, const PrefixOrder& b) { return a.prefix < b.prefix; });
        return;
    }
    std::uint32_t counts[8][256] = {};
    for (size_t i = 0; i < n; ++i)
        for (int byte = 0; byte < 8; ++byte)
            ++counts[byte][(order[i].prefix >> (8 * byte)) & 0xFF];
    PrefixOrder* from = order;
    PrefixOrder* to = scratch;
    for (int byte = 0; byte < 8; ++byte) {
        std::uint32_t* c = counts[byte];
        if (*std::max_element(c, c + 256) == n)
            continue;
        std::uint32_t at = 0;
        for (int v = 0; v < 256; ++v)
            at += std::exchange(c[v], at);
        for (size_t i = 0; i < n; ++i)
            to[c[(from[i].prefix >> (8 * byte)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != order)
        std::copy(from, from + n, order);
}

// Splits the order in place into runs by the highest eleven bits in which
// its prefixes differ, and hands `run` each run of more than one entry
// whose prefixes may still differ. Equal prefixes end in no particular
// order.
template <class Run>
void split_by_prefix(PrefixOrder* order, size_t n, const Run& run)
{
    std::uint64_t any = 0, every = ~std::uint64_t(0);
    for (size_t i = 0; i < n; ++i) {
        any |= order[i].prefix;
        every &= order[i].prefix;
    }
    const std::uint64_t differ = any ^ every;
    if (!differ)
        return;
    constexpr int BITS = 11;
    constexpr std::uint32_t VALUES = 1u << BITS;
    const int shift = std::max(0, 64 - __builtin_clzll(differ) - BITS);
    const auto digit = [shift](const PrefixOrder& e) { return std::uint32_t(e.prefix >> shift) & (VALUES - 1); };
    std::vector<std::uint32_t> begin(VALUES + 1), next(VALUES);
    for (size_t i = 0; i < n; ++i)
        ++begin[digit(order[i]) + 1];
    for (std::uint32_t v = 0; v < VALUES; ++v)
        begin[v + 1] += begin[v];
    std::copy(begin.begin(), begin.end() - 1, next.begin());
    // Each entry is moved at once to the next free place of its digit,
    // taking up the one it displaces. Followed one at a time, that chain
    // waits on every place it reads; several chains are followed together,
    // each started from a place lifted out of the digit's own run, and each
    // ends when it puts an entry into one of those holes.
    constexpr std::uint32_t CHAINS = 16;
    PrefixOrder hand[CHAINS];
    std::uint32_t to[CHAINS];
    for (std::uint32_t v = 0; v < VALUES; ++v) {
        while (next[v] < begin[v + 1]) {
            const std::uint32_t holes = next[v];
            std::uint32_t chains = std::min(CHAINS, begin[v + 1] - holes);
            const std::uint32_t holes_end = holes + chains;
            std::copy(order + holes, order + holes_end, hand);
            while (chains > 0) {
                for (std::uint32_t k = 0; k < chains; ++k) {
                    to[k] = next[digit(hand[k])]++;
                    __builtin_prefetch(order + to[k], 1);
                }
                for (std::uint32_t k = 0; k < chains;) {
                    if (to[k] >= holes && to[k] < holes_end) {
                        order[to[k]] = hand[k];
                        --chains;
                        hand[k] = hand[chains];
                        to[k] = to[chains];
                        continue;
                    }
                    std::swap(hand[k], order[to[k]]);
                    ++k;
                }
            }
        }
    }
    if (shift == 0)
        return;
    for (std::uint32_t v = 0; v < VALUES; ++v)
        if (begin[v + 1] - begin[v] > 1)
            run(order + begin[v], size_t(begin[v + 1] - begin[v]));
}

// Sorts by prefix with little room beside the order: split in place into
// runs until each run is small enough to be sorted through `scratch` (room
// for `limit` entries). Equal prefixes end in no particular order.
void sort_by_prefix_in_place(PrefixOrder* order, size_t n, PrefixOrder* scratch, size_t limit)
{
    if (n <= limit) {
        sort_by_prefix_through(order, n, scratch);
        return;
    }
    split_by_prefix(order, n, [&](PrefixOrder* run, size_t size) { sort_by_prefix_in_place(run, size, scratch, limit); });
}

// A sorted member's place in the section (of less than a terabyte: no text
// read is near one) and its size in one word, so that the sorted members'
// places fit where their places as read were. A member of 16 MiB or more
// has its size kept apart.
constexpr int SIZE_BITS = 24;
constexpr std::uint64_t LONG_MEMBER = (std::uint64_t(1) << SIZE_BITS) - 1;

} // namespace

void JsonReader::sort_members(JsonOut& out, size_t first)
{
    // Each member runs from its key to the comma before the next one.
    const size_t count = members.size() - first;
    const qsizetype section = members[first];
    const qsizetype section_end = out.size();
    const auto member_end = [&](size_t i) {
        return i + 1 < count ? members[first + i + 1] - 1 : section_end;
    };
    // Read by the steps below, changed by none until the end.
    const char* const text = out.data();
    const auto key_of = [&](size_t i) {
        const char* base = text + members[first + i] + 1;
        size_t n = 0;
        while (base[n] != '"')
            n += base[n] == '\\' ? 2 : 1;
        return std::string_view(base, n);
    };
    // A key's first eight bytes read at once: up to its closing quote, or in
    // full where an escape stands in them.
    const char* const readable_end = text + out.readable();
    const auto prefix_of = [&](size_t i) {
        const char* key = text + members[first + i] + 1;
        if (readable_end - key >= 8) {
            std::uint64_t w;
            std::memcpy(&w, key, 8);
            const std::uint64_t quote = w ^ (ONES * '"'), slash = w ^ (ONES * '\\');
            const std::uint64_t stop = (((quote - ONES) & ~quote) | ((slash - ONES) & ~slash)) & HIGHS;
            if (!stop)
                return __builtin_bswap64(w);
            const int at = __builtin_ctzll(stop) >> 3;
            if (key[at] == '"')
                return at == 0 ? 0 : __builtin_bswap64(w & (~std::uint64_t(0) >> (64 - 8 * at)));
        }
        const std::string_view k = key_of(i);
        return key_prefix(raw_key(k.data(), k.size()));
    };
    // Sorted on the calling thread: readers run beside the interface
    // already, and a map of a million shuffled keys sorts in a few tens of
    // milliseconds. The steps are written over shares of the members, one
    // share here.
    constexpr unsigned threads = 1;
    const auto in_parallel = [](const auto& work) { work(0u); };
    const auto share = [&](size_t n, unsigned t) { return std::make_pair(n * t / threads, n * (t + 1) / threads); };
    // The order's array later takes the sorted members, so it is made large
    // enough for them; what the order leaves of it is only touched then.
    const size_t room = size_t(section_end - section) + 1;
    const size_t words = std::max(count, (room + sizeof(PrefixOrder) - 1) / sizeof(PrefixOrder));
    const std::unique_ptr<PrefixOrder[]> order_array(new PrefixOrder[words]);
    PrefixOrder* const order = order_array.get();
    in_parallel([&](unsigned t) {
        const auto [from, to_end] = share(count, t);
        for (size_t i = from; i < to_end; ++i)
            order[i] = {prefix_of(i), std::uint32_t(i)};
    });
    // Split in place into runs, each small enough by then to be sorted
    // through a little scratch.
    const size_t limit = std::max<size_t>(4096, count / 32);
    std::vector<std::pair<PrefixOrder*, size_t>> runs;
    if (count <= limit)
        runs.emplace_back(order, count);
    else
        split_by_prefix(order, count, [&](PrefixOrder* run, size_t size) { runs.emplace_back(run, size); });
    {
        const std::unique_ptr<PrefixOrder[]> scratch(new PrefixOrder[std::min(count, limit)]);
        for (const auto& [run, size] : runs)
            sort_by_prefix_in_place(run, size, scratch.get(), limit);
    }
    const auto compare = [&](const PrefixOrder& a, const PrefixOrder& b) {
        const std::string_view ka = key_of(a.at), kb = key_of(b.at);
        if (ka.find('\\') == std::string_view::npos && kb.find('\\') == std::string_view::npos)
            return ka.compare(kb);
        const std::string ra = raw_key(ka.data(), ka.size()), rb = raw_key(kb.data(), kb.size());
        return ra.compare(rb);
    };
    // Keys that share their first eight bytes are told apart in full, equal
    // keys by the order they were read in.
    for (size_t run = 0; run < count;) {
        size_t run_end = run + 1;
        while (run_end < count && order[run_end].prefix == order[run].prefix)
            ++run_end;
        if (run_end - run > 1)
            std::sort(order + run, order + run_end, [&](const PrefixOrder& a, const PrefixOrder& b) {
                const int c = compare(a, b);
                return c != 0 ? c < 0 : a.at < b.at;
            });
        run = run_end;
    }
    // The last of equal keys counts. Each member's place and size go into
    // its order's word, where the sort kept its prefix (a share reads the
    // entry after its last before any is written); those of the kept ones
    // are then gathered over the places as read, which are of no more use,
    // and the order's array is free for the sorted text.
    constexpr std::uint32_t DROPPED = ~std::uint32_t(0);
    const auto dropped = [&](size_t i) {
        return i + 1 < count && order[i + 1].prefix == order[i].prefix && compare(order[i], order[i + 1]) == 0;
    };
    std::vector<char> last_dropped(threads);
    for (unsigned t = 0; t < threads; ++t)
        if (const size_t last = share(count, t).second; last > share(count, t).first)
            last_dropped[t] = dropped(last - 1);
    in_parallel([&](unsigned t) {
        constexpr size_t AHEAD = 16;
        const auto [from, to_end] = share(count, t);
        for (size_t i = from; i < to_end; ++i) {
            if (i + AHEAD < to_end)
                __builtin_prefetch(&members[first + order[i + AHEAD].at]);
            if (i + 1 == to_end ? last_dropped[t] : dropped(i)) {
                order[i].at = DROPPED;
                continue;
            }
            const qsizetype at = members[first + order[i].at];
            const std::uint64_t size = std::uint64_t(member_end(order[i].at) - at);
            order[i].prefix = (std::uint64_t(at - section) << SIZE_BITS) | std::min(size, LONG_MEMBER);
        }
    });
    std::vector<std::pair<size_t, size_t>> long_members; // (index among the kept, size)
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (order[i].at == DROPPED)
            continue;
        if ((order[i].prefix & LONG_MEMBER) == LONG_MEMBER)
            long_members.emplace_back(kept, size_t(member_end(order[i].at) - members[first + order[i].at]));
        order[kept++].prefix = order[i].prefix;
    }
    qsizetype* const sorted = members.data() + first;
    for (size_t i = 0; i < kept; ++i)
        sorted[i] = qsizetype(order[i].prefix);
    const auto place = [&](size_t i) { return section + qsizetype(std::uint64_t(sorted[i]) >> SIZE_BITS); };
    const auto size = [&](size_t i) {
        const std::uint64_t s = std::uint64_t(sorted[i]) & LONG_MEMBER;
        if (s != LONG_MEMBER)
            return size_t(s);
        return std::lower_bound(long_members.begin(), long_members.end(), std::make_pair(i, size_t(0)))->second;
    };
    char* const buffer = reinterpret_cast<char*>(order);
    // Each member followed by a comma, over a share of the sorted members.
    // They are scattered over the section: the next ones are asked for while
    // one is copied.
    const auto gather = [&](size_t from, size_t to_end, char* to) {
        constexpr size_t AHEAD = 16;
        for (size_t i = from; i < to_end; ++i) {
            if (i + AHEAD < to_end)
                __builtin_prefetch(text + place(i + AHEAD));
            const size_t n = size(i);
            std::memcpy(to, text + place(i), n);
            to += n;
            *to++ = ',';
        }
        return to;
    };
    std::vector<size_t> places(threads + 1);
    for (unsigned t = 0; t < threads; ++t) {
        const auto [from, to_end] = share(kept, t);
        places[t + 1] = places[t];
        for (size_t i = from; i < to_end; ++i)
            places[t + 1] += size(i) + 1;
    }
    in_parallel([&](unsigned t) {
        const auto [from, to_end] = share(kept, t);
        gather(from, to_end, buffer + places[t]);
    });
    const size_t written = places[threads] - 1; // without the last comma
    std::memcpy(out.data() + section, buffer, written);
    out.truncate(section + qsizetype(written));
}

JValue JsonReader::value()
{
    switch (peek()) {
    case '{':
    case '[': {
        JsonOut text;
        // Its canonical text is about as long as its own, at most the rest.
        text.expect(end - p);
        canonical(text);
        return JValue::raw(text.take());
    }
    case '"': ++p; return JValue::string(qstring(string()));
    case 't': literal("true", 4); return JValue::boolean(true);
    case 'f': literal("false", 5); return JValue::boolean(false);
    case 'n': literal("null", 4); return JValue::null();
    default:
        if (!at_number())
            throw Bad();
        return JValue::num(number(), true);
    }
}

namespace {

// Inserts into a map kept in code-point order: at its end while the keys
// come in order, the last of equal keys replacing the one before.
template <class Map, class Value>
void put(Map& map, QString key, Value&& value)
{
    if (map.empty() || CodePointLess()(map.rbegin()->first, key))
        map.emplace_hint(map.end(), std::move(key), std::forward<Value>(value));
    else
        map.insert_or_assign(std::move(key), std::forward<Value>(value));
}

} // namespace

JValue JsonReader::entry(Special special)
{
    if (peek() == '{') {
        if (special == Special::Ink) {
            JValue v;
            v.kind = JValue::Ink;
            v.ink = std::make_shared<InkData>(ink());
            return v;
        }
        if (special == Special::Avatar) {
            JValue v;
            v.kind = JValue::Map;
            v.look = look();
            return v;
        }
    }
    return value();
}

Look JsonReader::look()
{
    Look look;
    ValueMap& values = LookAccess::values(look);
    map([&](Text key) {
        // Told apart now: the key's bytes may live in the reader's buffer,
        // which the value reuses.
        const Special special = is_key(key, "ink")      ? Special::Ink
                                : is_key(key, "avatar") ? Special::Avatar
                                                        : Special::None;
        QString name = qstring(key);
        put(values, std::move(name), entry(special));
    });
    return look;
}

InkData JsonReader::ink()
{
    InkData data;
    map([&](Text key) {
        QString name = qstring(key);
        InkEntry layer;
        if (peek() == '[') {
            layer.marks = marks();
        } else {
            layer.is_list = false;
            layer.other = value();
        }
        put(data.layers, std::move(name), std::move(layer));
    });
    return data;
}

QList<Mark> JsonReader::marks()
{
    QList<Mark> marks;
    list([&] { marks.append(mark()); });
    return marks;
}

QString JsonReader::shared_text(Text t)
{
    std::string key(t.bytes, t.size);
    const auto it = texts.find(key);
    if (it != texts.end())
        return it->second;
    return texts.emplace(std::move(key), qstring(t)).first->second;
}

namespace {

// Bit k set where byte k of the 64 at `s` is not an ASCII digit.
std::uint64_t non_digits(const char* s)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        std::uint64_t w;
        std::memcpy(&w, s + 8 * i, 8);
        // Per byte, without carries between bytes: its high bit, or its
        // low seven bits of 10 or more once '0' is taken away.
        const std::uint64_t x = w ^ (ONES * '0');
        const std::uint64_t stop = (((x & ~HIGHS) + ONES * 0x76) | x) & HIGHS;
        bits |= (((stop >> 7) * 0x0102040810204080ULL) >> 56) << (8 * i);
    }
    return bits;
}

// The value of the `n` digits (1 to 8) at `q`, eight bytes readable.
std::uint64_t digits_value(const char* q, unsigned n)
{
    std::uint64_t t;
    std::memcpy(&t, q, 8);
    t = (t - ONES * '0') << (8 * (8 - n));
    t = (t * 10 + (t >> 8)) & 0x00FF00FF00FF00FFULL;
    t = (t * 100 + (t >> 16)) & 0x0000FFFF0000FFFFULL;
    return (t * 10000 + (t >> 32)) & 0xFFFFFFFFULL;
}

} // namespace

// From an element of a list of points, reads the pairs of whole numbers
// (up to eight digits each) written compactly, "[x,y]" joined by commas.
// The places of the brackets, commas and signs of 64 bytes are found at
// once, so that each number's place and length are known before its digits
// are read. Stops at the first element that is otherwise, where it stands
// (true), or at the list's closing bracket (false).
bool JsonReader::compact_points()
{
    constexpr std::uint64_t TOP = std::uint64_t(1) << 63;
    const char* block = p;
    while (end - block >= 80 && *block == '[') {
        std::uint64_t m = non_digits(block);
        for (;;) {
            const auto next = [&] {
                const unsigned at = unsigned(__builtin_ctzll(m | TOP));
                m &= m - 1;
                return at;
            };
            const unsigned open = next(), comma = next(), close = next(), after = next();
            if (after >= 62) {
                if (open == 0) {
                    p = block;
                    return true;
                }
                block += open;
                break;
            }
            const char* q = block;
            const unsigned nx = comma - open - 1, ny = close - comma - 1;
            if (q[comma] != ',' || q[close] != ']' || after != close + 1 || nx - 1 >= 8 || ny - 1 >= 8 ||
                (nx > 1 && q[open + 1] == '0') || (ny > 1 && q[comma + 1] == '0')) {
                p = block + open;
                return true;
            }
            const bool more = q[after] == ',' && q[after + 1] == '[';
            if (!more && q[after] != ']') {
                p = block + open;
                return true;
            }
            point_buffer.emplace_back(double(digits_value(q + open + 1, nx)),
                                      double(digits_value(q + comma + 1, ny)));
            if (!more) {
                p = block + after;
                return false;
            }
        }
    }
    p = block;
    return true;
}

bool JsonReader::points(QList<QPointF>& out)
{
    const char* const start = p;
    const int start_depth = depth;
    const auto mismatch = [&] {
        p = start;
        depth = start_depth;
        return false;
    };
    if (peek() != '[')
        return false;
    enter();
    ++p;
    skip_space();
    point_buffer.clear();
    if (peek() != ']') {
        for (;;) {
            // Compact pairs of whole numbers, as the app writes them, are
            // read in a tight loop; anything else is read from where it
            // stands by the steps after it.
            if (depth < JSON_MAX_DEPTH && !compact_points())
                goto separator;
            {
                if (peek() != '[')
                    return mismatch();
                enter();
                ++p;
                skip_space();
                if (!at_number())
                    return mismatch();
                const double x = number();
                skip_space();
                if (peek() != ',')
                    return mismatch();
                ++p;
                skip_space();
                if (!at_number())
                    return mismatch();
                const double y = number();
                skip_space();
                if (peek() != ']')
                    return mismatch();
                ++p;
                leave();
                point_buffer.emplace_back(x, y);
            }
        separator:
            skip_space();
            const char c = peek();
            if (c == ']')
                break;
            if (c != ',')
                return mismatch();
            ++p;
            skip_space();
        }
    }
    ++p;
    leave();
    // Exactly as many as there are: kept looks live long.
    out = QList<QPointF>(point_buffer.begin(), point_buffer.end());
    return true;
}

namespace {

QLatin1String name_of(Mark::Field field)
{
    for (const KnownMarkField& f : MARK_FIELDS)
        if (f.field == field)
            return QLatin1String(f.name);
    return {};
}

} // namespace

Mark JsonReader::mark()
{
    Mark m;
    MarkData& d = LookAccess::data(m);
    if (peek() != '{') {
        d.is_map = false;
        d.extra.emplace_back(QString(), value());
        return m;
    }
    unsigned known_in_extra = 0; // known fields kept in `extra` (of another type)
    bool extra_ordered = true;
    map([&](Text k) {
        const Mark::Field field = mark_field(k.bytes, qsizetype(k.size));
        QString key;
        if (field) {
            // The last of equal keys counts: an earlier one goes.
            d.has &= ~unsigned(field);
            if (known_in_extra & field) {
                std::erase_if(d.extra, [&](const auto& e) { return e.first == name_of(field); });
            }
        } else {
            key = qstring(k);
        }
        const char c = peek();
        bool typed = false;
        switch (field) {
        case Mark::Tool:
        case Mark::Color:
        case Mark::Fill:
            if ((typed = c == '"')) {
                ++p;
                (field == Mark::Tool ? d.tool : field == Mark::Color ? d.color : d.fill) = shared_text(string());
            }
            break;
        case Mark::Radius:
        case Mark::Mosaic:
        case Mark::Feather:
            if ((typed = at_number()))
                (field == Mark::Radius ? d.radius : field == Mark::Mosaic ? d.mosaic : d.feather) = number();
            break;
        case Mark::Mirror:
        case Mark::Edge:
            if ((typed = c == 't' || c == 'f')) {
                if (c == 't')
                    literal("true", 4);
                else
                    literal("false", 5);
                (field == Mark::Mirror ? d.mirror : d.edge) = c == 't';
            }
            break;
        case Mark::Points:
            typed = points(d.points);
            if (!typed)
                d.points = QList<QPointF>();
            break;
        default: break;
        }
        if (typed) {
            d.has |= field;
        } else {
            if (field) {
                known_in_extra |= field;
                key = name_of(field);
            }
            if (!d.extra.empty() && !CodePointLess()(d.extra.back().first, key))
                extra_ordered = false;
            d.extra.emplace_back(std::move(key), value());
        }
    });
    if (!extra_ordered)
        keep_last_of_equal_keys(d.extra);
    return m;
}

namespace {


QJsonValue qt_value(JsonReader& r)
{
    switch (r.peek()) {
    case '[': {
        QJsonArray list;
        r.list([&] { list.append(qt_value(r)); });
        return list;
    }
    case '{': {
        std::vector<std::pair<QString, QJsonValue>> fields;
        bool ordered = true;
        r.map([&](JsonReader::Text k) {
            QString key = JsonReader::qstring(k);
            if (!fields.empty() && !CodePointLess()(fields.back().first, key))
                ordered = false;
            fields.emplace_back(std::move(key), qt_value(r));
        });
        if (!ordered)
            keep_last_of_equal_keys(fields);
        return qt_object(std::move(fields));
    }
    case '"': ++r.p; return JsonReader::qstring(r.string());
    case 't': r.literal("true", 4); return true;
    case 'f': r.literal("false", 5); return false;
    case 'n': r.literal("null", 4); return QJsonValue(QJsonValue::Null);
    default:
        if (!r.at_number())
            throw Bad();
        return r.number();
    }
}

} // namespace

std::optional<QJsonValue> parse_json(QByteArrayView text)
{
    return read_whole(text, [](JsonReader& r) {
        if (r.peek() != '{' && r.peek() != '[')
            throw Bad();
        return qt_value(r);
    });
}

std::optional<Look> parse_look(QByteArrayView text)
{
    return read_whole(text, [](JsonReader& r) {
        if (r.peek() != '{')
            throw Bad();
        return r.look();
    });
}

bool json_text_is_warp(const QByteArray& text)
{
    // A map of maps of pairs of numbers.
    const auto a_map = [](JsonReader& r) {
        if (r.peek() != '{')
            throw Bad();
    };
    const auto a_number = [](JsonReader& r) {
        if (!r.at_number())
            throw Bad();
        (void)r.number();
    };
    return read_whole(text, [&](JsonReader& r) {
               a_map(r);
               r.map([&](JsonReader::Text) {
                   a_map(r);
                   r.map([&](JsonReader::Text) {
                       r.expect('[');
                       r.skip_space();
                       a_number(r);
                       r.skip_space();
                       r.expect(',');
                       r.skip_space();
                       a_number(r);
                       r.skip_space();
                       r.expect(']');
                   });
               });
               return true;
           }).has_value();
}

bool has_repeated_keys(QByteArrayView text)
{
    // One set of keys per map open at the moment; lists hold none.
    struct Open {
        bool map;
        bool key_next;
        std::unordered_set<std::string> keys;
    };
    std::vector<Open> open;
    std::string key;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char c = *p++;
        switch (c) {
        case '{': open.push_back({true, true, {}}); break;
        case '[': open.push_back({false, false, {}}); break;
        case '}':
        case ']':
            if (!open.empty())
                open.pop_back();
            break;
        case ',':
            if (!open.empty() && open.back().map)
                open.back().key_next = true;
            break;
        case '"': {
            const bool is_key = !open.empty() && open.back().map && open.back().key_next;
            key.clear();
            // Keys are compared as the reader reads them, escapes undone.
            while (p < end && *p != '"') {
                if (*p != '\\') {
                    if (is_key)
                        key += *p;
                    ++p;
                    continue;
                }
                if (end - p < 2)
                    return false;
                const char e = p[1];
                p += 2;
                if (e != 'u') {
                    if (is_key)
                        key += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b'
                                                                  : e == 'f' ? '\f' : e;
                    continue;
                }
                if (end - p < 4)
                    return false;
                char32_t u = hex4(p);
                p += 4;
                if (u >= 0xd800 && u < 0xdc00 && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                    const char32_t low = hex4(p + 2);
                    if (low >= 0xdc00 && low < 0xe000) {
                        u = 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00);
                        p += 6;
                    }
                }
                if (is_key)
                    append_utf8(key, unsigned(u));
            }
            ++p;
            if (is_key) {
                open.back().key_next = false;
                if (!open.back().keys.insert(key).second)
                    return true;
            }
            break;
        }
        default: break;
        }
    }
    return false;
}
