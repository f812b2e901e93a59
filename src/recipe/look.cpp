/*
 * Holds a look as a shared, ordered map of typed values, converts it to and from Qt's JSON types,
 * edits it copy-on-write, and checks it before use. Values enter through jvalue_from_qt, which
 * picks a held form from the key and the JSON type, and leave through jvalue_to_qt. Reads go
 * through a const data pointer and copy nothing; writes first detach the look's map and then, for
 * ink, its layers. Equality, hashing, depth and validation walk the held forms directly, without
 * building Qt trees, and equality and hashing must agree on what counts as equal.
 */
#include "recipe/look.h"

#include "recipe/catalogue.h"
#include "recipe/json.h"
#include "recipe/look_data.h"

#include <algorithm>
#include <cmath>

// The literal's data is built at compile time, so looking up a fixed key allocates no string.
#define S QStringLiteral

// Compares at the first differing UTF-16 unit. It must stay a strict order, since every map here
// finds its keys by it.
bool CodePointLess::operator()(const QString& a, const QString& b) const
{
    const qsizetype n = std::min(a.size(), b.size());
    const auto* p = a.utf16();
    const auto* q = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == q[i])
            continue;
        // Surrogates (U+D800..U+DFFF) stand for code points above U+FFFF, so
        // they move above U+E000..U+FFFF.
        const auto rank = [](unsigned u) {
            // Units from U+E000 move down by 0x800 and surrogates up by 0x2000: 0xFFFF ranks
            // 0xF7FF, while 0xD800 ranks 0xF800 and so sorts after it. Units below 0xD800 keep
            // their value.
            return u < 0xD800 ? unsigned(u) : u >= 0xE000 ? unsigned(u) - 0x800 : unsigned(u) + 0x2000;
        };
        return rank(p[i]) < rank(q[i]);
    }
    // With one text a prefix of the other, the shorter comes first; equal texts give false.
    return a.size() < b.size();
}

bool operator==(const InkEntry& a, const InkEntry& b)
{
    // Only the side in use counts; whatever lies in the unused member does not make entries
    // differ.
    return a.is_list == b.is_list && (a.is_list ? a.marks == b.marks : a.other == b.other);
}

bool operator==(const JValue& a, const JValue& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case JValue::Null: return true;
    case JValue::Bool: return a.flag == b.flag;
    // The real flag is left out, so a 1 read from a file equals a 1 stored by the editor.
    case JValue::Number: return a.number == b.number;
    case JValue::Text: return a.text == b.text;
    // Compares bytes, not parsed content: two texts of the same map are equal only when written
    // alike.
    case JValue::Json: return a.json == b.json;
    case JValue::Map: return a.look == b.look;
    // Looks copied from one another often share the ink, so the pointer test spares a walk over
    // every mark. An Ink value must have its pointer set, as it is dereferenced here.
    case JValue::Ink: return a.ink == b.ink || a.ink->layers == b.ink->layers;
    }
    return false;
}

// --- Conversions to and from Qt's values.

namespace {

Look look_from_qt(const QJsonObject& object, bool numbers_read)
{
    Look look;
    // A new look shares the one empty map; this non-const access detaches it, so the shared one
    // stays empty.
    ValueMap& values = LookAccess::values(look);
    for (auto it = object.begin(); it != object.end(); ++it)
        values.insert_or_assign(it.key(), jvalue_from_qt(it.key(), it.value(), numbers_read));
    return look;
}

} // namespace

JValue jvalue_from_qt(const QString& key, const QJsonValue& value, bool numbers_read)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return JValue::null();
    case QJsonValue::Bool: return JValue::boolean(value.toBool());
    case QJsonValue::Double: {
        const double n = value.toDouble();
        // Unless the numbers were read from text, only a fraction or a non-finite number is
        // flagged real: 125 gives false and 0.5 gives true. With numbers_read set, 125 gives true
        // as well.
        return JValue::num(n, numbers_read || !(std::isfinite(n) && n == std::floor(n)));
    }
    case QJsonValue::String: return JValue::string(value.toString());
    case QJsonValue::Array: return JValue::raw(json_text(value));
    case QJsonValue::Object: break;
    }
    const QJsonObject object = value.toObject();
    JValue v;
    // Only objects reach this point, so an "ink" that is a list or a plain value has already been
    // kept in its general form.
    if (key == QLatin1String("ink")) {
        v.kind = JValue::Ink;
        v.ink = std::make_shared<InkData>();
        for (auto it = object.begin(); it != object.end(); ++it) {
            InkEntry layer;
            if (it.value().isArray()) {
                for (const QJsonValue& mark : it.value().toArray())
                    layer.marks.append(Mark::from_json(mark));
            } else {
                layer.is_list = false;
                // The empty key keeps a nested object from being taken for "ink" or "avatar"; it
                // is held as compact text.
                layer.other = jvalue_from_qt(QString(), it.value(), numbers_read);
            }
            v.ink->layers.insert_or_assign(it.key(), std::move(layer));
        }
    } else if (key == QLatin1String("avatar")) {
        v.kind = JValue::Map;
        // The nested look goes through the same conversion, so its own "ink" becomes typed marks.
        v.look = look_from_qt(object, numbers_read);
    } else {
        v = JValue::raw(json_text(value));
    }
    return v;
}

QJsonValue jvalue_to_qt(const JValue& value)
{
    switch (value.kind) {
    case JValue::Null: return QJsonValue(QJsonValue::Null);
    case JValue::Bool: return value.flag;
    case JValue::Number: return value.number;
    case JValue::Text: return value.text;
    // Text that does not parse comes back as null rather than undefined, so the key remains in the
    // result.
    case JValue::Json: return parse_json(value.json).value_or(QJsonValue());
    case JValue::Map: return value.look.to_json();
    case JValue::Ink: {
        std::vector<std::pair<QString, QJsonValue>> ink;
        ink.reserve(value.ink->layers.size());
        // Goes in code-point order, which qt_object accepts, as it needs only distinct keys and
        // sorts them for Qt itself.
        for (const auto& [key, layer] : value.ink->layers) {
            if (!layer.is_list) {
                ink.emplace_back(key, jvalue_to_qt(layer.other));
                continue;
            }
            QJsonArray list;
            for (const Mark& m : layer.marks)
                list.append(m.to_json());
            ink.emplace_back(key, list);
        }
        return qt_object(std::move(ink));
    }
    }
    return QJsonValue();
}

// --- Look.

namespace {

// All empty looks start from this one block, so making one allocates nothing. The static keeps a
// reference of its own, so a look that writes always detaches from it first.
const QSharedDataPointer<LookData>& empty_look_data()
{
    static const QSharedDataPointer<LookData> empty(new LookData);
    return empty;
}

// Returns null when the key is absent. The pointer leads into the map and lasts only until that
// entry is replaced or the map goes away.
const JValue* find(const ValueMap& values, const QString& key)
{
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

// Null both when "ink" is absent and when it is held in another form, so callers treat the two
// alike.
const InkData* ink_of(const ValueMap& values)
{
    const JValue* v = find(values, S("ink"));
    return v && v->kind == JValue::Ink ? v->ink.get() : nullptr;
}

const QList<Mark>& no_marks()
{
    static const QList<Mark> none;
    return none;
}

} // namespace

Look::Look() : d(empty_look_data()) {}

// Inserts in order, so a repeated key keeps its last value, and an undefined value takes the key
// out again.
Look::Look(std::initializer_list<std::pair<QString, QJsonValue>> values) : Look()
{
    for (const auto& [key, value] : values)
        insert(key, value);
}

Look::Look(const QJsonObject& object) : Look(look_from_qt(object, false)) {}

// These are defaulted here, not in the header, because QSharedDataPointer needs the full LookData
// to copy or free it.
Look::Look(const Look&) = default;
// The source is left with a null data pointer, so it must be assigned anew before any call that
// reads or changes its keys.
Look::Look(Look&&) noexcept = default;
Look& Look::operator=(const Look&) = default;
Look& Look::operator=(Look&&) noexcept = default;
Look::~Look() = default;

bool Look::isEmpty() const { return d->values.empty(); }
qsizetype Look::size() const { return qsizetype(d->values.size()); }
bool Look::contains(const QString& key) const { return d->values.count(key) != 0; }

QStringList Look::keys() const
{
    QStringList out;
    out.reserve(size());
    for (const auto& entry : d->values)
        out.append(entry.first);
    return out;
}

QJsonValue Look::value(const QString& key) const
{
    const JValue* v = find(d->values, key);
    // Undefined marks an absent key, apart from a stored null, which comes back as null.
    return v ? jvalue_to_qt(*v) : QJsonValue(QJsonValue::Undefined);
}

void Look::insert(const QString& key, const QJsonValue& value)
{
    // Without this step the conversion would turn undefined into a stored null, and the key would
    // count as present.
    if (value.isUndefined()) {
        remove(key);
        return;
    }
    d->values.insert_or_assign(key, jvalue_from_qt(key, value, false));
}

void Look::insert(const QString& key, const Look& map)
{
    JValue v;
    v.kind = JValue::Map;
    // Shares the map's data instead of passing it through Qt values. Taking this share before the
    // write below also lets a look be inserted into itself: the write then detaches, and no cycle
    // forms.
    v.look = map;
    d->values.insert_or_assign(key, std::move(v));
}

void Look::remove(const QString& key)
{
    // The const lookup comes first because the erase detaches: removing an absent key must not
    // copy a shared map.
    if (contains(key))
        d->values.erase(key);
}

bool Look::is_real(const QString& key) const
{
    const JValue* v = find(d->values, key);
    // The kind must be tested too, since the same flag holds the value of a boolean.
    return v && v->kind == JValue::Number && v->flag;
}

void Look::copy_from(const Look& other, const QString& key)
{
    if (const JValue* v = find(other.d->values, key))
        d->values.insert_or_assign(key, *v);
    else
        remove(key);
}

Look Look::sub_look(const QString& key) const
{
    const JValue* v = find(d->values, key);
    if (!v)
        return Look();
    // The usual case for "avatar": the result shares the stored look's data.
    if (v->kind == JValue::Map)
        return v->look;
    // Ink and maps kept as text are rebuilt through Qt, which costs time with their size, and
    // whole numbers come out not flagged real. A list is no object and falls through to the empty
    // look.
    if (v->is_object())
        return Look::from_json(jvalue_to_qt(*v).toObject());
    return Look();
}

QStringList Look::ink_layers() const
{
    QStringList out;
    if (const InkData* ink = ink_of(d->values))
        for (const auto& [key, layer] : ink->layers)
            if (layer.is_list)
                out.append(key);
    return out;
}

bool Look::has_marks(const QString& layer) const
{
    const InkData* ink = ink_of(d->values);
    if (!ink)
        return false;
    const auto it = ink->layers.find(layer);
    return it != ink->layers.end() && it->second.is_list;
}

// The reference leads into this look's data, or to a static empty list, so it is never dangling at
// return; do not keep it past a change to the look.
const QList<Mark>& Look::marks(const QString& layer) const
{
    const InkData* ink = ink_of(d->values);
    if (!ink)
        return no_marks();
    const auto it = ink->layers.find(layer);
    return it != ink->layers.end() && it->second.is_list ? it->second.marks : no_marks();
}

namespace {

// The look's typed "ink", made one when it is absent or of another kind.
InkData& ink_for_writing(ValueMap& values)
{
    // The index operator adds a null value when the key is absent, which the next test then turns
    // into ink.
    JValue& v = values[S("ink")];
    if (v.kind != JValue::Ink) {
        // Starts from a fresh value, so whatever was stored under "ink" in another form is
        // dropped.
        v = JValue();
        v.kind = JValue::Ink;
        v.ink = std::make_shared<InkData>();
    }
    // Detaching the look's map copies only the pointer to the ink, so the ink needs its own
    // detach, or the write would show in other looks. The copied layers still share their mark
    // lists.
    return detach(v.ink);
}

} // namespace

void Look::set_marks(const QString& layer, QList<Mark> marks)
{
    InkEntry& entry = ink_for_writing(d->values).layers[layer];
    // A fresh entry is a list by default, which also clears any other value the layer held.
    entry = InkEntry();
    entry.marks = std::move(marks);
}

void Look::append_mark(const QString& layer, Mark mark)
{
    InkEntry& entry = ink_for_writing(d->values).layers[layer];
    // A value that is not a list is given up for an empty list; an existing list keeps its marks.
    if (!entry.is_list)
        entry = InkEntry();
    entry.marks.append(std::move(mark));
}

QList<Mark>* Look::edit_marks(const QString& layer)
{
    // Tested by const access first, so a missing layer neither creates "ink" nor copies shared
    // data.
    if (!has_marks(layer))
        return nullptr;
    // Ask for the pointer again after copying the look: the copy shares this list until the next
    // detach, so writing through the old pointer would change both.
    return &ink_for_writing(d->values).layers[layer].marks;
}

void Look::remove_marks(const QString& layer)
{
    // as_const avoids a detach, so removing a layer that is not there leaves shared data shared.
    const InkData* ink = ink_of(std::as_const(d)->values);
    if (ink && ink->layers.count(layer))
        ink_for_writing(d->values).layers.erase(layer);
}

QJsonObject Look::to_json() const
{
    std::vector<std::pair<QString, QJsonValue>> fields;
    fields.reserve(d->values.size());
    for (const auto& [key, v] : d->values)
        fields.emplace_back(key, jvalue_to_qt(v));
    return qt_object(std::move(fields));
}

Look Look::from_json(const QJsonObject& object) { return look_from_qt(object, false); }
Look Look::from_read_json(const QJsonObject& object) { return look_from_qt(object, true); }

// Copies that still share their data are equal at once; others are compared entry by entry.
bool Look::operator==(const Look& other) const { return d == other.d || d->values == other.d->values; }

namespace {

size_t hash_number(double n, size_t seed)
{
    return qHash(n == 0 ? 0.0 : n, seed); // minus zero equals zero
}

// Declared ahead because marks and values hash each other: a mark's extra fields are values, and
// ink values hold marks.
size_t hash_value(const JValue& v, size_t seed);

size_t hash_mark(const Mark& mark, size_t seed)
{
    const MarkData& m = LookAccess::data(mark);
    // Hashing the set of fields present keeps an absent field apart from one that holds its
    // default; the tests below then add only those fields.
    seed = qHashMulti(seed, m.is_map, m.has);
    if (m.has & Mark::Tool)
        seed = qHash(m.tool, seed);
    if (m.has & Mark::Color)
        seed = qHash(m.color, seed);
    if (m.has & Mark::Fill)
        seed = qHash(m.fill, seed);
    if (m.has & Mark::Radius)
        seed = hash_number(m.radius, seed);
    if (m.has & Mark::Mosaic)
        seed = hash_number(m.mosaic, seed);
    if (m.has & Mark::Feather)
        seed = hash_number(m.feather, seed);
    if (m.has & Mark::Mirror)
        seed = qHash(m.mirror, seed);
    if (m.has & Mark::Edge)
        seed = qHash(m.edge, seed);
    if (m.has & Mark::Points)
        seed = qHashBits(m.points.constData(), size_t(m.points.size()) * sizeof(QPointF), seed);
    for (const auto& [key, value] : m.extra)
        seed = hash_value(value, qHash(key, seed));
    return seed;
}

size_t hash_value(const JValue& v, size_t seed)
{
    seed = qHash(int(v.kind), seed);
    switch (v.kind) {
    case JValue::Null: return seed;
    case JValue::Bool: return qHash(v.flag, seed);
    // The real flag is not hashed because equality ignores it; adding it would give equal looks
    // different hashes.
    case JValue::Number: return hash_number(v.number, seed);
    case JValue::Text: return qHash(v.text, seed);
    case JValue::Json: return qHash(v.json, seed);
    case JValue::Map: return qHash(v.look, seed);
    case JValue::Ink:
        for (const auto& [key, layer] : v.ink->layers) {
            seed = qHash(key, seed);
            if (!layer.is_list) {
                seed = hash_value(layer.other, seed);
                continue;
            }
            // The count marks where each list ends, so moving a mark from one layer to the next
            // changes what is hashed.
            seed = qHash(layer.marks.size(), seed);
            for (const Mark& m : layer.marks)
                seed = hash_mark(m, seed);
        }
        return seed;
    }
    return seed;
}

} // namespace

size_t qHash(const Look& look, size_t seed) noexcept
{
    // The map is sorted, so the order in which keys were inserted does not affect the result. An
    // empty look returns the seed.
    for (const auto& [key, value] : LookAccess::values(look))
        seed = hash_value(value, qHash(key, seed));
    return seed;
}

// --- The recipe and its validation.

Look recipe(const Look& look)
{
    Look r{{S("format"), RECIPE_FORMAT}, {S("version"), 1}};
    // Stored as a look, so the recipe shares its data, and recipe_look later hands it back without
    // a conversion.
    r.insert(S("avatar"), look);
    return r;
}

bool is_number(const QJsonValue& value)
{
    return value.isDouble();
}

bool is_color_text(const QString& text)
{
    // The sign is not counted: "#12ab" leaves 4 digits and passes, "#12345" leaves 5 and fails,
    // and a lone "#" leaves 0.
    const qsizetype start = text.startsWith(QLatin1Char('#')) ? 1 : 0;
    const qsizetype n = text.size() - start;
    if (n != 3 && n != 4 && n != 6 && n != 8)
        return false;
    for (qsizetype i = start; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                         (c >= u'A' && c <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

// Looks only at these three keys and lets others be. Nothing inside "avatar" is examined beyond
// its being a map.
bool is_recipe_envelope(const Look& value)
{
    const ValueMap& values = LookAccess::values(value);
    const JValue* format = find(values, S("format"));
    const JValue* version = find(values, S("version"));
    const JValue* avatar = find(values, S("avatar"));
    return format && format->kind == JValue::Text && format->text == RECIPE_FORMAT && version &&
           version->kind == JValue::Number && version->number == 1 && avatar && avatar->is_object();
}

namespace {

// How deep a map or list held as compact text nests; brackets within its
// strings do not count.
int text_depth(const QByteArray& json)
{
    // For {"a":[1,{}]} the depth rises to 3 at the inner map, while {"a":"[["} gives 1.
    int depth = 0, deepest = 0;
    bool in_string = false;
    for (const char* c = json.constData(), *end = c + json.size(); c < end; ++c) {
        if (in_string) {
            // Skips the escaped character, so an escaped quote does not end the string.
            if (*c == '\\')
                ++c;
            else if (*c == '"')
                in_string = false;
        } else if (*c == '"') {
            in_string = true;
        } else if (*c == '[' || *c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (*c == ']' || *c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Declared ahead because the depth functions call each other through extra fields and nested
// looks.
int value_depth(const JValue& v);

int mark_depth(const Mark& mark)
{
    const MarkData& m = LookAccess::data(mark);
    int inner = 0;
    for (const auto& [key, value] : m.extra)
        inner = std::max(inner, value_depth(value));
    // Not a map: the element itself stands under an empty key.
    if (!m.is_map)
        return inner;
    // An empty point list adds one level; otherwise the list and its pairs add two, so a mark with
    // points is at least 3 deep.
    if (m.has & Mark::Points)
        inner = std::max(inner, m.points.isEmpty() ? 1 : 2);
    return 1 + inner;
}

// 0 for a plain value, else how deep the map or list nests.
int value_depth(const JValue& v)
{
    switch (v.kind) {
    case JValue::Json:
        return text_depth(v.json);
    case JValue::Map:
        return look_depth(v.look);
    case JValue::Ink: {
        int inner = 0;
        for (const auto& [key, layer] : v.ink->layers) {
            if (!layer.is_list) {
                inner = std::max(inner, value_depth(layer.other));
                continue;
            }
            int marks = 0;
            for (const Mark& mark : layer.marks)
                marks = std::max(marks, mark_depth(mark));
            // One level for the layer's list and, below, one for the ink map. A mark of depth 3
            // thus makes the ink 5 deep and the look holding it at least 6.
            inner = std::max(inner, 1 + marks);
        }
        return 1 + inner;
    }
    default:
        return 0;
    }
}

// Both bounds are included, and NaN fails both comparisons. The caller must have checked that v is
// not null.
bool number_in(const JValue* v, double lo, double hi)
{
    return v->kind == JValue::Number && v->number >= lo && v->number <= hi;
}

} // namespace

bool valid_mark(const Mark& mark)
{
    // A "points" field of the wrong type is kept among the extra fields, so it counts as absent
    // here.
    if (!mark.is_map() || !mark.has(Mark::Points))
        return false;
    const QList<QPointF>& points = mark.points();
    if (points.size() > 8192)
        return false;
    const QString tool = mark.tool();
    // A mark with its edge set has stricter rules: at least three points, one of two tools, and a
    // mirror field. The general rules below apply to it as well.
    if (mark.edge()) {
        if (points.size() < 3)
            return false;
        if (tool != S("套索") && tool != S("挖孔"))
            return false;
        if (!mark.has(Mark::Mirror))
            return false;
    }
    if (!mark.has(Mark::Tool) ||
        (tool != S("画笔") && tool != S("套索") && tool != S("擦除") && tool != S("挖孔")))
        return false;
    if (!mark.has(Mark::Color) || !is_color_text(mark.color()))
        return false;
    // Written as a negated comparison so that NaN fails too; the same holds for the coordinates
    // below. The limit is on the size, so -32 passes.
    if (!mark.has(Mark::Radius) || !(std::abs(mark.radius()) <= 32))
        return false;
    for (const QPointF& p : points)
        if (!(std::abs(p.x()) <= 2048) || !(std::abs(p.y()) <= 2048))
            return false;
    return true;
}

bool ink_holds_lists(const Look& look)
{
    const JValue* v = find(LookAccess::values(look), S("ink"));
    if (!v)
        return true;
    // A list, null, plain value or separately inserted look under "ink" has another kind and
    // fails.
    if (v->kind != JValue::Ink)
        return false;
    for (const auto& [key, layer] : v->ink->layers)
        if (!layer.is_list || (!is_catalogue_key(key) && key != BG_KEY))
            return false;
    return true;
}

namespace {

bool valid_look(const Look& look)
{
    const ValueMap& values = LookAccess::values(look);
    // Done first, so a look nested too deep is refused before its contents are examined.
    if (look_depth(look) > LOOK_MAX_DEPTH)
        return false;
    // 2. catalogue keys hold one of their variants; "visual" has none.
    for (const Group& g : GROUPS) {
        // An absent key means the default and passes, here and in the rules below; only stored
        // values are checked.
        const JValue* v = find(values, g.key);
        if (!v)
            continue;
        // Stays false for a value that is not text and for a group without variants, so any value
        // under such a group fails.
        bool known = false;
        if (v->kind == JValue::Text)
            for (const Variant& variant : g.variants)
                known = known || variant.key == v->text;
        if (!known)
            return false;
    }
    // 3. parameters within their range.
    for (const CategoryParams& c : PARAMS)
        for (const Param& p : c.params)
            if (const JValue* v = find(values, p.key); v && !number_in(v, p.min, p.max))
                return false;
    // 4. colours.
    for (const QString& key : {S("bg"), S("accessoryColor"), S("rearColor")})
        if (const JValue* v = find(values, key); v && !(v->kind == JValue::Text && is_color_text(v->text)))
            return false;
    // 5. hair channels.
    for (const QString& key : {S("hairSat"), S("hairValue"), S("fringeSat"), S("fringeValue")})
        if (const JValue* v = find(values, key); v && !number_in(v, 0, 100))
            return false;
    if (const JValue* v = find(values, S("fringeHue")); v && !number_in(v, 0, 360))
        return false;
    // 6. zoom.
    if (const JValue* v = find(values, S("zoom")); v && !number_in(v, 0.5, 2))
        return false;
    // 7. warp: map of maps of number pairs.
    if (const JValue* v = find(values, S("warp"))) {
        // Lists are held as text too, so the kind alone does not show a map; the text itself is
        // checked, without building Qt values.
        if (v->kind != JValue::Json || !json_text_is_warp(v->json))
            return false;
    }
    // 8. hidden.
    if (const JValue* v = find(values, S("hidden")); v && !v->is_object())
        return false;
    // 9. ink.
    if (const JValue* v = find(values, S("ink"))) {
        if (v->kind != JValue::Ink)
            return false;
        for (const auto& [key, layer] : v->ink->layers) {
            if (!is_catalogue_key(key) && key != BG_KEY)
                return false;
            // The limit on the list's length is tested before its marks are walked.
            if (!layer.is_list || layer.marks.size() > 1000)
                return false;
            for (const Mark& mark : layer.marks)
                if (!valid_mark(mark))
                    return false;
        }
    }
    return true;
}

} // namespace

int look_depth(const Look& look)
{
    // An empty look gives 1, and one holding only an empty "hidden" map gives 2.
    int inner = 0;
    for (const auto& [key, value] : LookAccess::values(look))
        inner = std::max(inner, value_depth(value));
    return 1 + inner;
}

bool valid(const Look& data)
{
    // Must come first: recipe_look returns an empty look when "avatar" is missing or not a map,
    // and an empty look passes every rule.
    if (!is_recipe_envelope(data))
        return false;
    return valid_look(recipe_look(data));
}

bool valid(const QJsonValue& data)
{
    // Anything but an object is refused before the costly conversion to a look.
    return data.isObject() && valid(Look::from_json(data.toObject()));
}

double look_number(const Look& look, const QString& key, double fallback)
{
    const JValue* v = find(LookAccess::values(look), key);
    // Reads the held number without making a Qt value; a number stored as text is not converted
    // and gives the fallback.
    return v && v->kind == JValue::Number ? v->number : fallback;
}

QString look_text(const Look& look, const QString& key, const QString& fallback)
{
    const JValue* v = find(LookAccess::values(look), key);
    return v && v->kind == JValue::Text ? v->text : fallback;
}

bool look_flag(const Look& look, const QString& key, bool fallback)
{
    const JValue* v = find(LookAccess::values(look), key);
    // The kind test matters because a number uses the same flag to say it is a real.
    return v && v->kind == JValue::Bool ? v->flag : fallback;
}
