// The reader the looks were read with before the reader of their own: simdjson
// checks the whole text (structure, UTF-8, escapes, numbers) and builds its
// tree, and the look or the Qt tree is built from that. Kept as the reference
// the tests, the fuzz target and the benchmark compare the reader with.

#include "reference_reader.h"
#include "recipe/json.h"
#include "recipe/look_data.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QThread>
#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <simdjson.h>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// simdjson refuses integers beyond 64 bits, which JSON allows and which read
// as reals like any number. Written with a fraction they take its real path
// (which still refuses what lies beyond the 64-bit real range).
QByteArray widen_long_integers(const char* p, size_t n)
{
    QByteArray out;
    out.reserve(qsizetype(n) + 64);
    bool in_string = false;
    size_t i = 0;
    while (i < n) {
        const char c = p[i];
        if (in_string) {
            if (c == '\\' && i + 1 < n) {
                out.append(p + i, 2);
                i += 2;
                continue;
            }
            in_string = c != '"';
            out += c;
            ++i;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            size_t j = c == '-' ? i + 1 : i;
            const size_t digits = j;
            while (j < n && p[j] >= '0' && p[j] <= '9')
                ++j;
            out.append(p + i, qsizetype(j - i));
            const bool integer = j >= n || (p[j] != '.' && p[j] != 'e' && p[j] != 'E');
            if (integer && j - digits >= 19)
                out += ".0";
            i = j;
            continue;
        }
        in_string = c == '"';
        out += c;
        ++i;
    }
    return out;
}

// The reader's buffers are about fourteen times the text's size; allocating
// them afresh costs more than the reading. Each thread keeps its reader, but
// the interface thread keeps only a small one: it lives for the whole run,
// while the threads that read imports beside it end when idle.
constexpr size_t KEPT_ON_INTERFACE_THREAD = 1 << 20;

thread_local simdjson::dom::parser kept_reader;
thread_local bool kept_reader_busy = false;

// The thread's kept reader, or none when it is in use (a read within a
// read) or the text is too big to keep buffers for on the interface thread.
bool use_kept_reader(size_t n)
{
    if (kept_reader_busy)
        return false;
    const QCoreApplication* app = QCoreApplication::instance();
    return n <= KEPT_ON_INTERFACE_THREAD || !app || QThread::currentThread() != app->thread();
}

// Parses `text` and hands the root to `use`; false when it does not parse.
template <class Use>
bool with_root(const QByteArray& text, Use use)
{
    const char* p = text.constData();
    size_t n = size_t(text.size());
    if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
        p += 3;
        n -= 3;
    }
    std::unique_ptr<simdjson::dom::parser> own;
    const bool kept = use_kept_reader(n);
    if (!kept)
        own = std::make_unique<simdjson::dom::parser>();
    simdjson::dom::parser& parser = kept ? kept_reader : *own;
    // The kept reader's document lives until `use` returns.
    struct InUse {
        bool kept;
        explicit InUse(bool k) : kept(k)
        {
            if (kept)
                kept_reader_busy = true;
        }
        ~InUse()
        {
            if (kept)
                kept_reader_busy = false;
        }
    } in_use(kept);
    const auto ready = [&](size_t size) {
        return (parser.capacity() >= size && parser.max_depth() == JSON_MAX_DEPTH) ||
               parser.allocate(std::max<size_t>(size, 64), JSON_MAX_DEPTH) == simdjson::SUCCESS;
    };
    if (!ready(n))
        return false;
    element root;
    auto error = parser.parse(p, n).get(root);
    if (error == simdjson::NUMBER_ERROR) {
        const QByteArray widened = widen_long_integers(p, n);
        if (size_t(widened.size()) != n) {
            if (!ready(size_t(widened.size())))
                return false;
            error = parser.parse(widened.constData(), size_t(widened.size())).get(root);
        }
    }
    if (error != simdjson::SUCCESS)
        return false;
    return use(root);
}

double number_of(element e)
{
    switch (e.type()) {
    case element_type::INT64: return double(int64_t(e));
    case element_type::UINT64: return double(uint64_t(e));
    default: return double(e);
    }
}

bool is_number(element e)
{
    const element_type t = e.type();
    return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

using Field = std::pair<std::string_view, element>;

// The first eight bytes of a key as a number in the same order: most
// comparisons of a sort need nothing else, and it is kept beside the key
// rather than read from the parser's strings, scattered over memory.
std::uint64_t key_prefix(std::string_view key)
{
    unsigned char bytes[8] = {};
    std::memcpy(bytes, key.data(), std::min<size_t>(key.size(), 8));
    std::uint64_t prefix = 0;
    for (const unsigned char b : bytes)
        prefix = (prefix << 8) | b;
    return prefix;
}

// A map's fields in code-point order (UTF-8 byte order is that order), the
// last of equal keys kept.
std::vector<Field> fields_of(simdjson::dom::object o)
{
    std::vector<Field> fields;
    fields.reserve(o.size());
    for (const auto field : o)
        fields.emplace_back(field.key, field.value);
    const bool strictly_sorted =
        std::adjacent_find(fields.begin(), fields.end(),
                           [](const Field& a, const Field& b) { return !(a.first < b.first); }) == fields.end();
    if (strictly_sorted)
        return fields;
    struct Sorted {
        std::uint64_t prefix;
        size_t at; // in the text: equal keys keep their order
    };
    std::vector<Sorted> order(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        order[i] = {key_prefix(fields[i].first), i};
    std::sort(order.begin(), order.end(), [&](const Sorted& a, const Sorted& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int c = fields[a.at].first.compare(fields[b.at].first);
        return c != 0 ? c < 0 : a.at < b.at;
    });
    std::vector<Field> kept;
    kept.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        if (i + 1 == order.size() || order[i + 1].prefix != order[i].prefix ||
            fields[order[i + 1].at].first != fields[order[i].at].first)
            kept.push_back(fields[order[i].at]);
    return kept;
}

// QString::fromUtf8 drops a leading U+FEFF, which in a JSON string is text.
QString text_of(std::string_view s)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8(QByteArrayView(s.data(), qsizetype(s.size())));
}

// The canonical compact text of a value, as json_text writes it.
void write_element(JsonOut& out, element e)
{
    switch (e.type()) {
    case element_type::ARRAY: {
        out += '[';
        bool first = true;
        for (const element item : simdjson::dom::array(e)) {
            if (!first)
                out += ',';
            first = false;
            write_element(out, item);
        }
        out += ']';
        break;
    }
    case element_type::OBJECT: {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : fields_of(simdjson::dom::object(e))) {
            if (!first)
                out += ',';
            first = false;
            write_json_string(out, key.data(), qsizetype(key.size()));
            out += ':';
            write_element(out, value);
        }
        out += '}';
        break;
    }
    case element_type::STRING: {
        const std::string_view s(e);
        write_json_string(out, s.data(), qsizetype(s.size()));
        break;
    }
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: write_json_number(out, number_of(e)); break;
    case element_type::BOOL: out += bool(e) ? "true" : "false"; break;
    case element_type::NULL_VALUE: out += "null"; break;
    }
}

QJsonValue qt_value(element e)
{
    switch (e.type()) {
    case element_type::ARRAY: {
        QJsonArray a;
        for (const element item : simdjson::dom::array(e))
            a.append(qt_value(item));
        return a;
    }
    case element_type::OBJECT: {
        // The last of equal keys counts.
        const std::vector<Field> sorted = fields_of(simdjson::dom::object(e));
        std::vector<std::pair<QString, QJsonValue>> fields;
        fields.reserve(sorted.size());
        for (const auto& [key, value] : sorted)
            fields.emplace_back(text_of(key), qt_value(value));
        return qt_object(std::move(fields));
    }
    case element_type::STRING: return text_of(std::string_view(e));
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return number_of(e);
    case element_type::BOOL: return bool(e);
    case element_type::NULL_VALUE: return QJsonValue(QJsonValue::Null);
    }
    return QJsonValue();
}

// Builds looks; the texts of marks repeat a lot, so they share one string.
class LookBuilder {
public:
    Look look(simdjson::dom::object o)
    {
        Look look;
        ValueMap& values = LookAccess::values(look);
        for (const auto& [key, value] : fields_of(o))
            values.emplace_hint(values.end(), text_of(key), entry(key, value));
        return look;
    }

private:
    std::unordered_map<std::string_view, QString> texts;

    QString shared_text(std::string_view s)
    {
        const auto it = texts.find(s);
        if (it != texts.end())
            return it->second;
        return texts.emplace(s, text_of(s)).first->second;
    }

    static JValue plain(element e)
    {
        switch (e.type()) {
        case element_type::ARRAY:
        case element_type::OBJECT: {
            JsonOut text;
            write_element(text, e);
            return JValue::raw(text.take());
        }
        case element_type::STRING: return JValue::string(text_of(std::string_view(e)));
        case element_type::INT64:
        case element_type::UINT64:
        case element_type::DOUBLE: return JValue::num(number_of(e), true);
        case element_type::BOOL: return JValue::boolean(bool(e));
        case element_type::NULL_VALUE: break;
        }
        return JValue::null();
    }

    JValue entry(std::string_view key, element e)
    {
        if (e.type() != element_type::OBJECT)
            return plain(e);
        JValue v;
        if (key == "ink") {
            v.kind = JValue::Ink;
            v.ink = std::make_shared<InkData>(ink(simdjson::dom::object(e)));
        } else if (key == "avatar") {
            v.kind = JValue::Map;
            v.look = look(simdjson::dom::object(e));
        } else {
            v = plain(e);
        }
        return v;
    }

    InkData ink(simdjson::dom::object o)
    {
        InkData data;
        for (const auto& [key, value] : fields_of(o)) {
            InkEntry layer;
            if (value.type() == element_type::ARRAY) {
                const simdjson::dom::array list(value);
                layer.marks.reserve(qsizetype(list.size()));
                for (const element m : list)
                    layer.marks.append(mark(m));
            } else {
                layer.is_list = false;
                layer.other = plain(value);
            }
            data.layers.emplace_hint(data.layers.end(), text_of(key), std::move(layer));
        }
        return data;
    }

    static bool points(element e, QList<QPointF>& out)
    {
        if (e.type() != element_type::ARRAY)
            return false;
        const simdjson::dom::array list(e);
        // Exactly as many as there are: resize alone would leave room to grow.
        out.reserve(qsizetype(list.size()));
        out.resize(qsizetype(list.size()));
        QPointF* at = out.data();
        QPointF* end = at + out.size();
        for (const element p : list) {
            if (p.type() != element_type::ARRAY)
                return false;
            const simdjson::dom::array xy(p);
            auto it = xy.begin();
            if (it == xy.end() || !is_number(*it))
                return false;
            const double x = number_of(*it);
            ++it;
            if (it == xy.end() || !is_number(*it))
                return false;
            const double y = number_of(*it);
            ++it;
            if (it != xy.end())
                return false;
            if (at == end) {
                // More points than the count simdjson gives for huge lists.
                const qsizetype done = out.size();
                out.resize(std::max<qsizetype>(done * 2, 16));
                at = out.data() + done;
                end = out.data() + out.size();
            }
            *at++ = QPointF(x, y);
        }
        out.resize(at - out.data());
        return true;
    }

    Mark mark(element e)
    {
        Mark m;
        MarkData& d = LookAccess::data(m);
        if (e.type() != element_type::OBJECT) {
            d.is_map = false;
            d.extra.emplace_back(QString(), plain(e));
            return m;
        }
        for (const auto& [key, value] : fields_of(simdjson::dom::object(e))) {
            const Mark::Field field = mark_field(key.data(), qsizetype(key.size()));
            const element_type t = value.type();
            bool typed = true;
            switch (field) {
            case Mark::Tool:
            case Mark::Color:
            case Mark::Fill:
                if ((typed = t == element_type::STRING))
                    (field == Mark::Tool ? d.tool : field == Mark::Color ? d.color : d.fill) =
                        shared_text(std::string_view(value));
                break;
            case Mark::Radius:
            case Mark::Mosaic:
            case Mark::Feather:
                if ((typed = is_number(value)))
                    (field == Mark::Radius ? d.radius : field == Mark::Mosaic ? d.mosaic : d.feather) =
                        number_of(value);
                break;
            case Mark::Mirror:
            case Mark::Edge:
                if ((typed = t == element_type::BOOL))
                    (field == Mark::Mirror ? d.mirror : d.edge) = bool(value);
                break;
            case Mark::Points:
                typed = points(value, d.points);
                if (!typed)
                    d.points = QList<QPointF>();
                break;
            default: typed = false;
            }
            if (typed)
                d.has |= field;
            else
                d.extra.emplace_back(text_of(key), plain(value));
        }
        return m;
    }
};

} // namespace

std::optional<QJsonValue> reference_parse_json(const QByteArray& text)
{
    std::optional<QJsonValue> out;
    with_root(text, [&](element root) {
        if (root.type() != element_type::ARRAY && root.type() != element_type::OBJECT)
            return false;
        out = qt_value(root);
        return true;
    });
    return out;
}

std::optional<Look> reference_parse_look(const QByteArray& text)
{
    std::optional<Look> out;
    with_root(text, [&](element root) {
        if (root.type() != element_type::OBJECT)
            return false;
        out = LookBuilder().look(simdjson::dom::object(root));
        return true;
    });
    return out;
}
