/*
 * Keeps one ink mark as typed members plus a sorted `extra` list, and turns it to and from JSON. A
 * field named in MARK_FIELDS sits either in its typed member, with its bit set in `has`, or in
 * `extra` when its value has another type. Writes clear the old place before they fill the new
 * one, and reads test the bit first. An element that is not a map keeps its raw value as the one
 * entry of `extra` until a write turns it into a map.
 */
#include "recipe/look_data.h"

#include <QJsonArray>
#include <algorithm>
#include <cstring>

// In code-point order, which is the order they are written in.
const KnownMarkField MARK_FIELDS[9] = {
    {"color", Mark::Color},   {"edge", Mark::Edge},     {"feather", Mark::Feather},
    {"fill", Mark::Fill},     {"mirror", Mark::Mirror}, {"mosaic", Mark::Mosaic},
    {"points", Mark::Points}, {"radius", Mark::Radius}, {"tool", Mark::Tool},
};

namespace {

using KnownField = KnownMarkField;
const auto& KNOWN = MARK_FIELDS;

const KnownField* known_by_name(const QString& key)
{
    for (const KnownField& k : KNOWN)
        if (key == QLatin1String(k.name))
            return &k;
    return nullptr;
}

// Returns the entry for `key`, or the spot where it would be inserted, which may be the end;
// callers must compare the key before using it. The binary search needs `extra` sorted by code
// point.
template <class Extra>
auto find_extra(Extra& extra, const QString& key)
{
    return std::lower_bound(extra.begin(), extra.end(), key,
                            [](const auto& e, const QString& k) { return CodePointLess()(e.first, k); });
}

void drop_extra(MarkData& d, const QString& key)
{
    const auto it = find_extra(d.extra, key);
    if (it != d.extra.end() && it->first == key)
        d.extra.erase(it);
}

const QList<QPointF>& no_points()
{
    static const QList<QPointF> none;
    return none;
}

} // namespace

// Takes the name by length, so it needs no closing zero. Comparing the lengths first keeps memcmp
// inside both texts. An unknown name gives 0, which matches no bit.
Mark::Field mark_field(const char* name, qsizetype size)
{
    for (const KnownField& k : KNOWN)
        if (qsizetype(std::strlen(k.name)) == size && std::memcmp(k.name, name, size_t(size)) == 0)
            return k.field;
    return Mark::Field(0);
}

Mark::Mark() : d(new MarkData) {}
Mark::Mark(const Mark&) = default;
// The source is left without data, so it may only be assigned to or destroyed afterwards; even
// `has` would follow a null pointer.
Mark::Mark(Mark&&) noexcept = default;
Mark& Mark::operator=(const Mark&) = default;
Mark& Mark::operator=(Mark&&) noexcept = default;
Mark::~Mark() = default;

bool Mark::is_map() const { return d->is_map; }
bool Mark::has(Field field) const { return (d->has & field) != 0; }

QString Mark::tool() const { return has(Tool) ? d->tool : QString(); }
QString Mark::color() const { return has(Color) ? d->color : QString(); }
double Mark::radius(double fallback) const { return has(Radius) ? d->radius : fallback; }
bool Mark::mirror() const { return has(Mirror) && d->mirror; }
double Mark::mosaic(double fallback) const { return has(Mosaic) ? d->mosaic : fallback; }
double Mark::feather(double fallback) const { return has(Feather) ? d->feather : fallback; }
bool Mark::edge() const { return has(Edge) && d->edge; }
QString Mark::fill(const QString& fallback) const { return has(Fill) ? d->fill : fallback; }

namespace {

// A typed write: the field leaves `extra` (where a value of another type may
// have been kept) and a non-map element becomes a map.
MarkData& typed(QSharedDataPointer<MarkData>& d, Mark::Field field, const char* name)
{
    // The non-const access takes a private copy if the data is shared, so the write stays out of
    // other marks.
    MarkData& m = *d;
    if (!m.is_map) {
        m.is_map = true;
        // Drops the raw value, held under an empty name, which would otherwise turn up as a field
        // of the new map.
        m.extra.clear();
    }
    drop_extra(m, QString::fromLatin1(name));
    m.has |= field;
    return m;
}

} // namespace

void Mark::set_tool(const QString& tool) { typed(d, Tool, "tool").tool = tool; }
void Mark::set_color(const QString& color) { typed(d, Color, "color").color = color; }
void Mark::set_radius(double radius) { typed(d, Radius, "radius").radius = radius; }
void Mark::set_mirror(bool mirror) { typed(d, Mirror, "mirror").mirror = mirror; }
void Mark::set_mosaic(double mosaic) { typed(d, Mosaic, "mosaic").mosaic = mosaic; }
void Mark::set_feather(double feather) { typed(d, Feather, "feather").feather = feather; }
void Mark::set_edge(bool edge) { typed(d, Edge, "edge").edge = edge; }
void Mark::set_fill(const QString& fill) { typed(d, Fill, "fill").fill = fill; }

void Mark::remove(Field field)
{
    for (const KnownField& k : KNOWN)
        if (k.field == field) {
            MarkData& m = *d;
            m.has &= ~unsigned(field);
            // Only the points are emptied, which gives up their memory; other members keep an old
            // value that the cleared bit hides.
            if (field == Points)
                m.points = QList<QPointF>();
            if (m.is_map)
                drop_extra(m, QString::fromLatin1(k.name));
        }
}

const QList<QPointF>& Mark::points() const { return has(Points) ? d->points : no_points(); }

void Mark::set_points(QList<QPointF> points) { typed(d, Points, "points").points = std::move(points); }

void Mark::append_point(QPointF point) { edit_points().append(point); }

// Gives a reference into this mark's own data. Finish with it before copying the mark: a copy made
// meanwhile shares that data, and later writes through the reference would show in both.
QList<QPointF>& Mark::edit_points()
{
    if (!has(Points) || !d->is_map)
        return typed(d, Points, "points").points = QList<QPointF>();
    return d->points;
}

QJsonValue Mark::field(const QString& key) const
{
    if (!d->is_map)
        return QJsonValue(QJsonValue::Undefined);
    // A known field of another type has no bit and is looked up in `extra`: with "radius" stored
    // as the text "4", `has(Radius)` is false and the text comes from there.
    if (const KnownField* k = known_by_name(key); k && has(k->field)) {
        switch (k->field) {
        case Tool: return d->tool;
        case Color: return d->color;
        case Fill: return d->fill;
        case Radius: return d->radius;
        case Mosaic: return d->mosaic;
        case Feather: return d->feather;
        case Mirror: return d->mirror;
        case Edge: return d->edge;
        case Points: {
            QJsonArray list;
            for (const QPointF& p : d->points)
                list.append(QJsonArray{p.x(), p.y()});
            return list;
        }
        }
    }
    const auto& extra = d->extra;
    const auto it = find_extra(extra, key);
    if (it != extra.end() && it->first == key)
        return jvalue_to_qt(it->second);
    return QJsonValue(QJsonValue::Undefined);
}

namespace {

// Accepts the list only when each element is exactly two numbers. On a refusal `out` keeps the
// pairs read so far, so the caller must discard it. An empty list is accepted and becomes typed.
bool pairs_of_numbers(const QJsonArray& list, QList<QPointF>& out)
{
    out.reserve(list.size());
    for (const QJsonValue& p : list) {
        if (!p.isArray())
            return false;
        const QJsonArray xy = p.toArray();
        if (xy.size() != 2 || !xy.at(0).isDouble() || !xy.at(1).isDouble())
            return false;
        out.append(QPointF(xy.at(0).toDouble(), xy.at(1).toDouble()));
    }
    return true;
}

} // namespace

// Removes the field from wherever it was, then stores it typed if the type fits and in `extra` if
// not. For "radius", the number 4 sets the bit, while the text "4" leaves it clear and `radius()`
// gives its fallback.
void Mark::set_field(const QString& key, const QJsonValue& value)
{
    if (const KnownField* k = known_by_name(key)) {
        remove(k->field);
        switch (k->field) {
        case Tool:
        case Color:
        case Fill:
            if (value.isString()) {
                typed(d, k->field, k->name);
                (k->field == Tool ? d->tool : k->field == Color ? d->color : d->fill) = value.toString();
                return;
            }
            break;
        case Radius:
        case Mosaic:
        case Feather:
            if (value.isDouble()) {
                typed(d, k->field, k->name);
                (k->field == Radius ? d->radius : k->field == Mosaic ? d->mosaic : d->feather) =
                    value.toDouble();
                return;
            }
            break;
        case Mirror:
        case Edge:
            if (value.isBool()) {
                typed(d, k->field, k->name);
                (k->field == Mirror ? d->mirror : d->edge) = value.toBool();
                return;
            }
            break;
        case Points:
            if (value.isArray()) {
                QList<QPointF> points;
                if (pairs_of_numbers(value.toArray(), points)) {
                    set_points(std::move(points));
                    return;
                }
            }
            break;
        }
    }
    // Reached by unknown names and by known ones of the wrong type. Even an Undefined value turns
    // a non-map element into an empty map.
    MarkData& m = *d;
    if (!m.is_map) {
        m.is_map = true;
        m.extra.clear();
    }
    // The old entry goes first so that a name stays unique, and inserting at the lower bound keeps
    // the order `find_extra` relies on.
    drop_extra(m, key);
    if (value.isUndefined())
        return;
    m.extra.insert(find_extra(m.extra, key), {key, jvalue_from_qt(QString(), value, false)});
}

QStringList Mark::keys() const
{
    QStringList out;
    if (!d->is_map)
        return out;
    for (const KnownField& k : KNOWN)
        if (has(k.field))
            out.append(QString::fromLatin1(k.name));
    for (const auto& [key, value] : d->extra)
        out.append(key);
    // Each part is in order by itself but not together: typed "color" and "tool" with an extra
    // "note" must give color, note, tool.
    std::sort(out.begin(), out.end(), CodePointLess());
    return out;
}

QJsonValue Mark::to_json() const
{
    if (!d->is_map)
        return d->extra.empty() ? QJsonValue() : jvalue_to_qt(d->extra.front().second);
    QJsonObject o;
    for (const QString& key : keys())
        o.insert(key, field(key));
    return o;
}

Mark Mark::from_json(const QJsonValue& value)
{
    Mark m;
    if (!value.isObject()) {
        m.d->is_map = false;
        m.d->extra.push_back({QString(), jvalue_from_qt(QString(), value, false)});
        return m;
    }
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        m.set_field(it.key(), it.value());
    return m;
}

namespace {

// QPointF's own == is fuzzy; marks compare exactly.
bool same_points(const QList<QPointF>& a, const QList<QPointF>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].x() != b[i].x() || a[i].y() != b[i].y())
            return false;
    return true;
}

} // namespace

bool Mark::operator==(const Mark& other) const
{
    if (d == other.d)
        return true;
    const MarkData& a = *d;
    const MarkData& b = *other.d;
    if (a.is_map != b.is_map || a.has != b.has || a.extra != b.extra)
        return false;
    // Compares a member only if its bit is set; `has` is equal on both sides by now. A radius set
    // to 4 and then removed leaves the 4 behind, yet that mark must equal one that never had a
    // radius.
    const auto same = [&](Field f, auto pa, auto pb) { return !(a.has & f) || pa == pb; };
    return same(Tool, a.tool, b.tool) && same(Color, a.color, b.color) && same(Fill, a.fill, b.fill) &&
           same(Radius, a.radius, b.radius) && same(Mosaic, a.mosaic, b.mosaic) &&
           same(Feather, a.feather, b.feather) && same(Mirror, a.mirror, b.mirror) &&
           same(Edge, a.edge, b.edge) && (!(a.has & Points) || same_points(a.points, b.points));
}
