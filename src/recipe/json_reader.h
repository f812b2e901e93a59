#pragma once

// The strict reader's scanner, shared by the readers of looks, Qt trees and
// stores in src/recipe/. It reads the text once, front to back, and builds
// what is asked for as it goes: no tree of the whole text is ever made.
// Nothing outside src/recipe/ includes this.

#include "recipe/json.h"
#include "recipe/look_data.h"

#include <QByteArrayView>
#include <cstddef>
#include <optional>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class JsonReader {
public:
    // A text that breaks a rule; caught by the entry points, never beyond.
    struct Bad {};

    // The text after a leading byte order mark.
    JsonReader(const char* text, size_t size);

    char peek() const { return p < end ? *p : '\0'; }
    // Compact text has none, so the first test nearly always ends it.
    void skip_space()
    {
        if (p < end && static_cast<unsigned char>(*p) > ' ')
            return;
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    }
    // Throws unless the next character is `c`, then steps over it.
    void expect(char c)
    {
        if (peek() != c)
            throw Bad();
        ++p;
    }
    // Throws unless only white space is left.
    void expect_end();
    bool at_number() const
    {
        const char c = peek();
        return c == '-' || (c >= '0' && c <= '9');
    }

    // A map or list begins and ends: the depth counts against JSON_MAX_DEPTH.
    void enter()
    {
        if (++depth > JSON_MAX_DEPTH)
            throw Bad();
    }
    void leave() { --depth; }

    // The map at the reader: `member(key)` is called with the reader at each
    // member's value and must read it (the key's bytes last until the next
    // string is read).
    template <class Member>
    void map(Member member)
    {
        container('}', [&] {
            expect('"');
            const Text key = string();
            skip_space();
            expect(':');
            skip_space();
            member(key);
        });
    }
    // The list at the reader: `element()` is called with the reader at each
    // element and must read it.
    template <class Element>
    void list(Element element)
    {
        container(']', element);
    }

    // A string's contents as UTF-8, after its opening quote (the reader
    // stands behind the closing one). `bytes` points into the text when
    // nothing was escaped, into a buffer of the reader otherwise (valid until
    // the next string).
    struct Text {
        const char* bytes;
        size_t size;
        bool ascii; // every byte below 0x80
    };
    Text string();
    static QString qstring(Text t);
    static bool is_key(Text t, std::string_view name) { return std::string_view(t.bytes, t.size) == name; }
    // The number at the reader as a 64-bit real, correctly rounded.
    double number()
    {
        double d;
        if (const char* after = short_number(p, end, d)) {
            p = after;
            return d;
        }
        return full_number();
    }
    // The short numbers most of a look is made of: up to seven digits, and
    // as many after a point, each read eight bytes at once. Both parts are
    // exact as reals, so one division rounds the decimal correctly. Returns
    // where the number ends, or nullptr for any other number (or one too
    // near the end of the text), which `number` reads in full.
    static const char* short_number(const char* q, const char* end, double& out)
    {
        const bool negative = *q == '-';
        q += negative;
        if (end - q < 17)
            return nullptr;
        unsigned digits;
        const std::uint64_t whole = eight_digits(q, digits);
        if (digits == 0 || digits == 8 || (digits > 1 && *q == '0'))
            return nullptr;
        q += digits;
        double d = double(whole);
        if (*q == '.') {
            unsigned places;
            const std::uint64_t part = eight_digits(q + 1, places);
            if (places == 0 || places == 8)
                return nullptr;
            q += 1 + places;
            d = double(whole * TENS[places] + part) / double(TENS[places]);
        }
        if ((*q | 0x20) == 'e')
            return nullptr;
        out = negative ? -d : d;
        return q;
    }
    // true, false or null, at the reader.
    void literal(const char* word, size_t size);

    // A value in the look's held form: numbers are reals; maps and lists
    // their canonical compact text.
    JValue value();
    // A map or list written as json_text writes it: keys in code-point
    // order, the last of equal keys kept, every number in its shortest form.
    void canonical(JsonOut& out);
    // The map at the reader as a look, "ink" typed, "avatar" maps looks.
    Look look();
    // The list at the reader as marks.
    QList<Mark> marks();
    Mark mark();

    const char* p;
    const char* end;
    int depth = 0;

private:
    template <class Item>
    void container(char close, Item item)
    {
        enter();
        ++p;
        skip_space();
        if (peek() == close) {
            ++p;
            leave();
            return;
        }
        for (;;) {
            item();
            skip_space();
            const char c = peek();
            ++p;
            if (c == close)
                break;
            if (c != ',')
                throw Bad();
            skip_space();
        }
        leave();
    }
    void canonical_string(JsonOut& out, Text t);
    void canonical_map(JsonOut& out);
    void sort_members(JsonOut& out, size_t first);
    enum class Special { None, Ink, Avatar };
    JValue entry(Special special);
    InkData ink();
    bool points(QList<QPointF>& out);
    bool compact_points();
    QString shared_text(Text t);
    double full_number();
    static constexpr std::uint64_t TENS[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    // The value of the digits at `q` (eight bytes readable) and, in
    // `digits`, how many there are: 8 when all eight are (then the value is
    // not worked out).
    static std::uint64_t eight_digits(const char* q, unsigned& digits)
    {
        std::uint64_t w;
        std::memcpy(&w, q, 8);
        std::uint64_t t = w - 0x3030303030303030ULL;
        // The first byte that is no digit ends the number.
        const std::uint64_t stop = ((w + 0x4646464646464646ULL) | t) & 0x8080808080808080ULL;
        digits = stop ? unsigned(__builtin_ctzll(stop)) >> 3 : 8;
        if (digits == 0 || digits == 8)
            return 0;
        t <<= 8 * (8 - digits);
        t = (t * 10 + (t >> 8)) & 0x00FF00FF00FF00FFULL;
        t = (t * 100 + (t >> 16)) & 0x0000FFFF0000FFFFULL;
        return (t * 10000 + (t >> 32)) & 0xFFFFFFFFULL;
    }

    std::string unescaped;
    // Where each member of the canonical maps being written starts.
    std::vector<qsizetype> members;
    std::vector<QPointF> point_buffer;
    // The texts of marks repeat a lot, so they share one string.
    std::unordered_map<std::string, QString> texts;
};

// A key's place in a sort: its first bytes (or code units) as a number in
// the keys' order, and where it stands among the keys.
struct [[gnu::packed]] PrefixOrder {
    std::uint64_t prefix;
    std::uint32_t at; // a map of more keys is longer than any text read
};
// Sorts by prefix alone, keeping the order of `at` among equal prefixes;
// `other` is its scratch, left as long as `order` when it was needed.
void sort_by_prefix(std::vector<PrefixOrder>& order, std::vector<PrefixOrder>& other);

// The first eight bytes of a key's UTF-8, as a number: UTF-8's byte order
// is code-point order.
inline std::uint64_t code_point_prefix(const QString& key)
{
    std::uint64_t prefix = 0;
    int bytes = 0;
    const auto put = [&](unsigned b) {
        if (bytes < 8) {
            prefix |= std::uint64_t(b & 0xFF) << (56 - 8 * bytes);
            ++bytes;
        }
    };
    for (qsizetype i = 0; i < key.size() && bytes < 8; ++i) {
        char32_t c = key.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < key.size() && QChar::isLowSurrogate(key.at(i + 1).unicode()))
            c = QChar::surrogateToUcs4(char16_t(c), key.at(++i).unicode());
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return prefix;
}

// Sorts fields into code-point order; of equal keys the last counts.
template <class Fields>
inline void keep_last_of_equal_keys(Fields& fields)
{
    const auto less = [&](const PrefixOrder& a, const PrefixOrder& b) {
        return CodePointLess()(fields[a.at].first, fields[b.at].first);
    };
    if (std::adjacent_find(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
            return !CodePointLess()(a.first, b.first);
        }) == fields.end())
        return;
    std::vector<PrefixOrder> order(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        order[i] = {code_point_prefix(fields[i].first), std::uint32_t(i)};
    std::vector<PrefixOrder> scratch;
    sort_by_prefix(order, scratch);
    // Keys that share their first units are told apart in full.
    for (size_t run = 0; run < order.size();) {
        size_t run_end = run + 1;
        while (run_end < order.size() && order[run_end].prefix == order[run].prefix)
            ++run_end;
        if (run_end - run > 1)
            std::stable_sort(order.begin() + qsizetype(run), order.begin() + qsizetype(run_end), less);
        run = run_end;
    }
    Fields kept;
    kept.reserve(fields.size());
    for (size_t i = 0; i < order.size(); ++i)
        if (i + 1 == order.size() || fields[order[i + 1].at].first != fields[order[i].at].first)
            kept.push_back(std::move(fields[order[i].at]));
    fields = std::move(kept);
}

// Reads a whole text with `read`, which starts at its first value.
template <class Read>
inline auto read_whole(QByteArrayView text, Read read) -> std::optional<decltype(read(std::declval<JsonReader&>()))>
{
    try {
        JsonReader r(text.data(), size_t(text.size()));
        r.skip_space();
        auto v = read(r);
        r.expect_end();
        return v;
    } catch (const JsonReader::Bad&) {
        return std::nullopt;
    }
}
