/*
 * Turns JSON text into a tree of StoreValue and back, reading the values at caller-named paths
 * straight into Look or Mark lists instead of generic maps and lists. read_store packs the paths
 * into Places, then store_value walks the text once, carrying a bit mask of the paths that still
 * match, and json_text writes a tree out through write_store. Maps are vectors kept sorted by
 * CodePointLess with no key twice; lookup, insertion and removal all rest on that order. to_qt and
 * from_qt bridge to Qt's JSON types.
 */
#include "recipe/store_json.h"

#include "recipe/json_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cstdint>
#include <string>

namespace {

// One shared value that outlives every caller, so that value() can return a reference even when it
// finds nothing.
const StoreValue& undefined()
{
    static const StoreValue none;
    return none;
}

// Binary search, so `members` must already be in CodePointLess order. Gives the first member whose
// key is not less than `key`, which may be the end or a different key: a caller tests for equality
// before using it, and insert takes the same position as the place for a new key.
template <class Members>
auto find_member(Members& members, const QString& key)
{
    return std::lower_bound(members.begin(), members.end(), key,
                            [](const auto& m, const QString& k) { return CodePointLess()(m.first, k); });
}

// The places as UTF-8 paths, looks first; each bit of a mask is one place.
struct Places {
    std::vector<std::vector<std::string>> paths;
    size_t looks = 0;
    // The starting mask, one set bit for each stored path: two looks and one marks path give
    // 0b111, with `looks` at 2.
    std::uint64_t all = 0;

    explicit Places(const StorePlaces& places)
    {
        for (const QList<QStringList>* kind : {&places.looks, &places.marks})
            for (const QStringList& path : *kind) {
                // The mask has 64 bits, so later paths are dropped and what stands there is read
                // as plain JSON. Looks fill the bits first, so marks paths are the first to go.
                if (paths.size() == 64)
                    break;
                std::vector<std::string> steps;
                for (const QString& step : path)
                    steps.push_back(step.toStdString());
                paths.push_back(std::move(steps));
            }
        // The given looks may outnumber the stored paths: 70 of them leave 64 paths, all looks.
        looks = std::min<size_t>(size_t(places.looks.size()), paths.size());
        // Shifting a 64-bit value by 64 is undefined, so a full set gets its mask separately.
        all = paths.size() == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << paths.size()) - 1;
    }

    // Of the places in `live` (their first `level` steps matched), those
    // whose next step is `step` or "*"; lists' elements match "*" alone.
    std::uint64_t next(std::uint64_t live, size_t level, const std::string_view* step) const
    {
        std::uint64_t out = 0;
        // `rest &= rest - 1` clears the lowest set bit, so 0b101 visits places 0 and 2. The loop
        // ends at zero, for which __builtin_ctzll is undefined.
        for (std::uint64_t rest = live; rest; rest &= rest - 1) {
            const int i = __builtin_ctzll(rest);
            const std::vector<std::string>& path = paths[size_t(i)];
            // A path with no step left at this level drops out here, which also keeps the index in
            // range.
            if (path.size() > level && (path[level] == "*" || (step && path[level] == *step)))
                out |= std::uint64_t(1) << i;
        }
        return out;
    }

    // 1: a look place ends here, 2: a marks place, 0: neither.
    int ends(std::uint64_t live, size_t level) const
    {
        // The lowest bit wins, so when a look and a marks place both end here, the look is taken.
        for (std::uint64_t rest = live; rest; rest &= rest - 1) {
            const int i = __builtin_ctzll(rest);
            if (paths[size_t(i)].size() == level)
                return size_t(i) < looks ? 1 : 2;
        }
        return 0;
    }
};

// Reads one value at depth `level`, with `live` holding the places whose first `level` steps led
// here. For the look path "items", "*", "look", the key "items" matches at level 0, a list element
// at level 1 and the key "look" at level 2; at level 3 the path ends and an object there becomes a
// Look.
StoreValue store_value(JsonReader& r, const Places& places, std::uint64_t live, size_t level)
{
    if (live) {
        // A place whose value has the wrong opening character is no error: it falls through to the
        // generic reading below, so its content is kept as it stands.
        const int end = places.ends(live, level);
        if (end == 1 && r.peek() == '{')
            return StoreValue(r.look());
        if (end == 2 && r.peek() == '[')
            return StoreValue(r.marks());
    }
    switch (r.peek()) {
    case '[': {
        std::vector<StoreValue> items;
        // Once no place is live the mask stays 0 all the way down, and the subtree is read without
        // any path matching.
        const std::uint64_t inner = live ? places.next(live, level, nullptr) : 0;
        r.list([&] { items.push_back(store_value(r, places, inner, level + 1)); });
        return StoreValue::list(std::move(items));
    }
    case '{': {
        std::vector<StoreValue::Member> members;
        r.map([&](JsonReader::Text k) {
            const std::string_view step(k.bytes, k.size);
            const std::uint64_t inner = live ? places.next(live, level, &step) : 0;
            QString key = JsonReader::qstring(k);
            members.emplace_back(std::move(key), store_value(r, places, inner, level + 1));
        });
        return StoreValue::map(std::move(members));
    }
    // Steps over the opening quote; string() is called from the character after it.
    case '"': ++r.p; return StoreValue(JsonReader::qstring(r.string()));
    case 't': r.literal("true", 4); return StoreValue(true);
    case 'f': r.literal("false", 5); return StoreValue(false);
    case 'n': r.literal("null", 4); return StoreValue(nullptr);
    default:
        if (!r.at_number())
            throw JsonReader::Bad();
        return StoreValue(r.number());
    }
}

// `items` between `open` and `close`, each written by `write`, with commas.
template <class Items, class Write>
void write_joined(JsonOut& out, char open, char close, const Items& items, Write write)
{
    out += open;
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            out += ',';
        first = false;
        write(item);
    }
    out += close;
}

// Undefined has no JSON form and is written as null, so it reads back as Null.
void write_store(JsonOut& out, const StoreValue& v)
{
    switch (v.kind()) {
    case StoreValue::Undefined:
    case StoreValue::Null: out += "null"; break;
    case StoreValue::Bool: out += v.to_bool() ? "true" : "false"; break;
    case StoreValue::Number: write_json_number(out, v.to_number()); break;
    case StoreValue::Text: write_json_string(out, v.to_text()); break;
    case StoreValue::List:
        write_joined(out, '[', ']', v.items(), [&](const StoreValue& item) { write_store(out, item); });
        break;
    case StoreValue::Map:
        write_joined(out, '{', '}', v.members(), [&](const StoreValue::Member& m) {
            write_json_string(out, m.first);
            out += ':';
            write_store(out, m.second);
        });
        break;
    case StoreValue::LookMap: write_look(out, v.to_look()); break;
    case StoreValue::Marks:
        write_joined(out, '[', ']', v.to_marks(), [&](const Mark& m) { write_mark(out, m); });
        break;
    }
}

} // namespace

StoreValue StoreValue::list(std::vector<StoreValue> items)
{
    StoreValue s;
    s.v = std::move(items);
    return s;
}

StoreValue StoreValue::map(std::vector<Member> members)
{
    // The members may come in any order and with repeated keys; this must run before they are
    // stored, since find_member searches them by halves.
    keep_last_of_equal_keys(members);
    StoreValue s;
    s.v = std::move(members);
    return s;
}

bool StoreValue::to_bool(bool fallback) const
{
    const bool* b = std::get_if<bool>(&v);
    return b ? *b : fallback;
}

double StoreValue::to_number(double fallback) const
{
    const double* n = std::get_if<double>(&v);
    return n ? *n : fallback;
}

QString StoreValue::to_text(const QString& fallback) const
{
    const QString* t = std::get_if<QString>(&v);
    return t ? *t : fallback;
}

// Only a value held as a Look gives one. A plain Map with the same fields gives the shared empty
// Look, as nothing is converted here.
const Look& StoreValue::to_look() const
{
    static const Look none;
    const Look* l = std::get_if<Look>(&v);
    return l ? *l : none;
}

const QList<Mark>& StoreValue::to_marks() const
{
    static const QList<Mark> none;
    const QList<Mark>* m = std::get_if<QList<Mark>>(&v);
    return m ? *m : none;
}

const std::vector<StoreValue>& StoreValue::items() const
{
    static const std::vector<StoreValue> none;
    const auto* items = std::get_if<std::vector<StoreValue>>(&v);
    return items ? *items : none;
}

// When this is not a list, its old value is discarded and a new list started.
void StoreValue::append(StoreValue item)
{
    if (!is_list())
        v = std::vector<StoreValue>();
    std::get<std::vector<StoreValue>>(v).push_back(std::move(item));
}

const std::vector<StoreValue::Member>& StoreValue::members() const
{
    static const std::vector<Member> none;
    const auto* members = std::get_if<std::vector<Member>>(&v);
    return members ? *members : none;
}

// A missing key and a value that is no map both give undefined(). The reference points into this
// map's vector, so a later insert or remove can invalidate it.
const StoreValue& StoreValue::value(const QString& key) const
{
    const std::vector<Member>& all = members();
    const auto it = find_member(all, key);
    return it != all.end() && it->first == key ? it->second : undefined();
}

bool StoreValue::contains(const QString& key) const
{
    const std::vector<Member>& all = members();
    const auto it = find_member(all, key);
    return it != all.end() && it->first == key;
}

// Replaces the value of an existing key and discards whatever a non-map held. With keys "a" and
// "c", inserting "b" fails the append test against "c", and the search then puts it before "c".
void StoreValue::insert(const QString& key, StoreValue value)
{
    if (!is_map())
        v = std::vector<Member>();
    auto& all = std::get<std::vector<Member>>(v);
    // Appended while the keys come in order, as they do from a file.
    if (all.empty() || CodePointLess()(all.back().first, key)) {
        all.emplace_back(key, std::move(value));
        return;
    }
    const auto it = find_member(all, key);
    if (it != all.end() && it->first == key)
        it->second = std::move(value);
    else
        all.emplace(it, key, std::move(value));
}

void StoreValue::remove(const QString& key)
{
    auto* all = std::get_if<std::vector<Member>>(&v);
    if (!all)
        return;
    const auto it = find_member(*all, key);
    if (it != all->end() && it->first == key)
        all->erase(it);
}

// Looks and marks are flattened to ordinary JSON here, and from_qt builds neither kind, so a trip
// through Qt's types does not bring them back as such.
QJsonValue StoreValue::to_qt() const
{
    switch (kind()) {
    case Undefined: return QJsonValue(QJsonValue::Undefined);
    case Null: return QJsonValue(QJsonValue::Null);
    case Bool: return to_bool();
    case Number: return to_number();
    case Text: return to_text();
    case List: {
        QJsonArray list;
        for (const StoreValue& item : items())
            list.append(item.to_qt());
        return list;
    }
    case Map: {
        std::vector<std::pair<QString, QJsonValue>> fields;
        fields.reserve(members().size());
        for (const auto& [key, value] : members())
            fields.emplace_back(key, value.to_qt());
        return qt_object(std::move(fields));
    }
    case LookMap: return to_look().to_json();
    case Marks: {
        QJsonArray list;
        for (const Mark& m : to_marks())
            list.append(m.to_json());
        return list;
    }
    }
    return QJsonValue();
}

StoreValue StoreValue::from_qt(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Undefined: return StoreValue();
    case QJsonValue::Null: return StoreValue(nullptr);
    case QJsonValue::Bool: return StoreValue(value.toBool());
    case QJsonValue::Double: return StoreValue(value.toDouble());
    case QJsonValue::String: return StoreValue(value.toString());
    case QJsonValue::Array: {
        std::vector<StoreValue> items;
        const QJsonArray elements = value.toArray();
        items.reserve(size_t(elements.size()));
        for (const QJsonValue& item : elements)
            items.push_back(from_qt(item));
        return list(std::move(items));
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        std::vector<Member> members;
        members.reserve(size_t(object.size()));
        for (auto it = object.begin(); it != object.end(); ++it)
            members.emplace_back(it.key(), from_qt(it.value()));
        // Goes through map() rather than storing directly, so Qt's own key order need not agree
        // with CodePointLess.
        return map(std::move(members));
    }
    }
    return StoreValue();
}

// `where` is built once and only read during the walk. An empty path ends at level 0, so it names
// the whole text.
std::optional<StoreValue> read_store(QByteArrayView text, const StorePlaces& places)
{
    const Places where(places);
    return read_whole(text, [&](JsonReader& r) {
        // Only an object or a list may stand at the top; a bare number, string or literal is
        // rejected before anything is built.
        if (r.peek() != '{' && r.peek() != '[')
            throw JsonReader::Bad();
        return store_value(r, where, where.all, 0);
    });
}

QByteArray json_text(const StoreValue& value)
{
    JsonOut out;
    write_store(out, value);
    return out.take();
}
