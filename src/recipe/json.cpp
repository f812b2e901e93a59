#include "recipe/json.h"

#include "recipe/look_data.h"

#include <QJsonArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

void write_json_string(JsonOut& out, const char* utf8, qsizetype size)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    qsizetype plain = 0; // start of the run of bytes copied as they are
    for (qsizetype i = 0; i < size; ++i) {
        const auto u = static_cast<unsigned char>(utf8[i]);
        if (u >= 0x20 && u != '"' && u != '\\')
            continue;
        out.append(utf8 + plain, i - plain);
        plain = i + 1;
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: {
            const char esc[6] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 15]};
            out.append(esc, 6);
        }
        }
    }
    out.append(utf8 + plain, size - plain);
    out += '"';
}

QJsonObject qt_object(std::vector<std::pair<QString, QJsonValue>> fields)
{
    const auto less = [](const auto& a, const auto& b) { return a.first < b.first; };
    // Code-point order, as the looks and the reader give, differs only where
    // keys outside the BMP meet U+E000..U+FFFF.
    if (!std::is_sorted(fields.begin(), fields.end(), less))
        std::sort(fields.begin(), fields.end(), less);
    QJsonObject o;
    for (auto& [key, value] : fields)
        o.insert(key, value);
    return o;
}

void write_json_string(JsonOut& out, const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    write_json_string(out, utf8.constData(), utf8.size());
}

namespace {

// The texts of 0 to 9999, which most coordinates and values are: each in
// one word, its digits first and its length in the last byte.
struct SmallNumbers {
    std::uint64_t text[10000] = {};
    constexpr SmallNumbers()
    {
        for (int i = 0; i < 10000; ++i) {
            int length = i < 10 ? 1 : i < 100 ? 2 : i < 1000 ? 3 : 4;
            std::uint64_t word = std::uint64_t(length) << 56;
            for (int n = i, at = length - 1; at >= 0; --at, n /= 10)
                word |= std::uint64_t('0' + n % 10) << (8 * at);
            text[i] = word;
        }
    }
};
// Built by the compiler, so it is there before any other static starts.
constexpr SmallNumbers TABLE;

// Writes `d` at `to` (room for 32 bytes) and returns the end: any number
// but a whole one below 10000 in magnitude.
[[gnu::noinline]] char* other_number_at(char* to, double d)
{
    if (!std::isfinite(d)) {
        // JSON has no spelling for these; they never come from a parsed file.
        std::memcpy(to, "null", 4);
        return to + 4;
    }
    // Whole numbers below 1e5, or not ending in 0, are their own shortest
    // form; printing them as integers is much faster than the general case.
    if (std::abs(d) < 1e15 && d == std::trunc(d)) {
        const auto i = static_cast<long long>(d);
        if (i > -100000 && i < 100000)
            return std::to_chars(to, to + 32, i).ptr;
        if (i % 10 != 0)
            return std::to_chars(to, to + 32, i).ptr;
    }
    // Shortest text that reads back to the same double.
    return std::to_chars(to, to + 32, d).ptr;
}

// Writes `d` at `to` (room for 32 bytes) and returns the end.
inline char* number_at(char* to, double d)
{
    const double magnitude = std::abs(d);
    if (magnitude < 10000) {
        const int i = static_cast<int>(magnitude);
        if (i == magnitude) {
            // Minus zero is written as 0, as it always was (they compare equal).
            *to = '-';
            to += d < 0;
            const std::uint64_t text = TABLE.text[i];
            std::memcpy(to, &text, 8);
            return to + (text >> 56);
        }
    }
    return other_number_at(to, d);
}

} // namespace

void write_json_number(JsonOut& out, double d)
{
    out.done(number_at(out.room(32), d));
}

namespace {

void write_value(JsonOut& out, const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out += "null"; break;
    case QJsonValue::Bool: out += v.toBool() ? "true" : "false"; break;
    case QJsonValue::Double: write_json_number(out, v.toDouble()); break;
    case QJsonValue::String: write_json_string(out, v.toString()); break;
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue& e : v.toArray()) {
            if (!first)
                out += ',';
            first = false;
            write_value(out, e);
        }
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        // UTF-8 byte order is code-point order.
        std::vector<std::pair<QByteArray, QJsonObject::const_iterator>> keys;
        keys.reserve(size_t(o.size()));
        for (auto it = o.begin(); it != o.end(); ++it)
            keys.emplace_back(it.key().toUtf8(), it);
        std::sort(keys.begin(), keys.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        out += '{';
        bool first = true;
        for (const auto& [name, it] : keys) {
            if (!first)
                out += ',';
            first = false;
            write_json_string(out, name.constData(), name.size());
            out += ':';
            write_value(out, it.value());
        }
        out += '}';
        break;
    }
    }
}

const QString& field_name(int i)
{
    static const QList<QString> names = [] {
        QList<QString> n;
        for (const KnownMarkField& f : MARK_FIELDS)
            n.append(QString::fromLatin1(f.name));
        return n;
    }();
    return names[i];
}

void write_points(JsonOut& out, const QList<QPointF>& points)
{
    // Room for the longest numbers, taken once for the whole list.
    char* p = out.room(points.size() * (2 * 32 + 4) + 2);
    *p++ = '[';
    for (const QPointF& point : points) {
        *p++ = '[';
        p = number_at(p, point.x());
        *p++ = ',';
        p = number_at(p, point.y());
        *p++ = ']';
        *p++ = ',';
    }
    if (!points.isEmpty())
        --p;
    *p++ = ']';
    out.done(p);
}

void write_known(JsonOut& out, const MarkData& m, Mark::Field field)
{
    switch (field) {
    case Mark::Tool: write_json_string(out, m.tool); break;
    case Mark::Color: write_json_string(out, m.color); break;
    case Mark::Fill: write_json_string(out, m.fill); break;
    case Mark::Radius: write_json_number(out, m.radius); break;
    case Mark::Mosaic: write_json_number(out, m.mosaic); break;
    case Mark::Feather: write_json_number(out, m.feather); break;
    case Mark::Mirror: out += m.mirror ? "true" : "false"; break;
    case Mark::Edge: out += m.edge ? "true" : "false"; break;
    case Mark::Points: write_points(out, m.points); break;
    }
}

} // namespace

void write_mark(JsonOut& out, const Mark& mark)
{
    const MarkData& m = LookAccess::data(mark);
    if (!m.is_map) {
        write_jvalue(out, m.extra.empty() ? JValue() : m.extra.front().second);
        return;
    }
    out += '{';
    bool first = true;
    const auto write_extra = [&](const std::pair<QString, JValue>& e) {
        if (!first)
            out += ',';
        first = false;
        write_json_string(out, e.first);
        out += ':';
        write_jvalue(out, e.second);
    };
    size_t e = 0;
    for (int i = 0; i < 9; ++i) {
        if (!(m.has & MARK_FIELDS[i].field))
            continue;
        while (e < m.extra.size() && CodePointLess()(m.extra[e].first, field_name(i)))
            write_extra(m.extra[e++]);
        if (!first)
            out += ',';
        first = false;
        out += '"';
        out += MARK_FIELDS[i].name;
        out += "\":";
        write_known(out, m, MARK_FIELDS[i].field);
    }
    while (e < m.extra.size())
        write_extra(m.extra[e++]);
    out += '}';
}

namespace {

void write_marks(JsonOut& out, const QList<Mark>& marks, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        if (i != from)
            out += ',';
        write_mark(out, marks[i]);
    }
}

void write_ink(JsonOut& out, const InkData& ink)
{
    out += '{';
    bool first = true;
    for (const auto& [key, layer] : ink.layers) {
        if (!first)
            out += ',';
        first = false;
        write_json_string(out, key);
        out += ':';
        if (!layer.is_list) {
            write_jvalue(out, layer.other);
            continue;
        }
        out += '[';
        write_marks(out, layer.marks, 0, layer.marks.size());
        out += ']';
    }
    out += '}';
}

} // namespace

void write_jvalue(JsonOut& out, const JValue& v)
{
    switch (v.kind) {
    case JValue::Null: out += "null"; break;
    case JValue::Bool: out += v.flag ? "true" : "false"; break;
    case JValue::Number: write_json_number(out, v.number); break;
    case JValue::Text: write_json_string(out, v.text); break;
    case JValue::Json: out += v.json; break;
    case JValue::Map: write_look(out, v.look); break;
    case JValue::Ink: write_ink(out, *v.ink); break;
    }
}

void write_look(JsonOut& out, const Look& look)
{
    out += '{';
    bool first = true;
    for (const auto& [key, value] : LookAccess::values(look)) {
        if (!first)
            out += ',';
        first = false;
        write_json_string(out, key);
        out += ':';
        write_jvalue(out, value);
    }
    out += '}';
}

QByteArray json_text(const QJsonValue& value)
{
    JsonOut out;
    write_value(out, value);
    return out.take();
}

namespace {

// About how long a look's text is, from its marks' point counts: enough for
// whole-number points, so that the writer's buffer is taken once.
qsizetype expected_size(const ValueMap& values)
{
    qsizetype size = 64;
    for (const auto& [key, v] : values) {
        size += key.size() + 8;
        if (v.kind == JValue::Json)
            size += v.json.size();
        else if (v.kind == JValue::Text)
            size += v.text.size() * 3;
        else if (v.kind == JValue::Map)
            size += expected_size(LookAccess::values(v.look));
        else if (v.kind == JValue::Ink)
            for (const auto& entry : v.ink->layers)
                for (const Mark& m : entry.second.marks)
                    size += 12 * LookAccess::data(m).points.size() + 128;
    }
    return size;
}

} // namespace

QByteArray json_text(const Look& look)
{
    JsonOut out;
    out.expect(expected_size(LookAccess::values(look)));
    write_look(out, look);
    return out.take();
}
