#include "core/look_limits.h"

#include "recipe/json.h"
#include "recipe/store_json.h"

#include <QHash>
#include <algorithm>

namespace look_limits {

namespace {

// Generous for any point a file can hold: two shortest round-trip reals of
// at most 24 characters, the brackets, the comma between and the one after.
constexpr qint64 ANY_POINT_BYTES = 2 * 24 + 4;

// True when every field of the mark is one the app knows, held with its
// expected type, so that its size follows from the typed values.
bool typed_only(const Mark& mark)
{
    static const QHash<QString, Mark::Field> known = {
        {QStringLiteral("color"), Mark::Color},   {QStringLiteral("edge"), Mark::Edge},
        {QStringLiteral("feather"), Mark::Feather}, {QStringLiteral("fill"), Mark::Fill},
        {QStringLiteral("mirror"), Mark::Mirror}, {QStringLiteral("mosaic"), Mark::Mosaic},
        {QStringLiteral("points"), Mark::Points}, {QStringLiteral("radius"), Mark::Radius},
        {QStringLiteral("tool"), Mark::Tool},
    };
    if (!mark.is_map())
        return false;
    for (const QString& key : mark.keys()) {
        const auto it = known.constFind(key);
        if (it == known.cend() || !mark.has(*it))
            return false;
    }
    return true;
}

} // namespace

QPointF clamp(QPointF p)
{
    // NaN never comes from a pointer; it would compare false and stay.
    return {std::clamp(p.x(), -COORD, COORD), std::clamp(p.y(), -COORD, COORD)};
}

qint64 recipe_bytes(const Look& look)
{
    Look rest = look;
    rest.remove(QStringLiteral("ink"));
    qint64 bound = json_text(recipe(rest)).size();
    bool plain = true;
    for (const QString& layer : look.ink_layers()) {
        bound += layer.size() * 3 + 8;
        for (const Mark& mark : look.marks(layer)) {
            // Fields the editor never writes can be of any size: then only
            // the exact count will do. Text may be escaped to six bytes a unit.
            plain = plain && typed_only(mark);
            bound += MARK_BYTES + mark.points().size() * ANY_POINT_BYTES +
                     6 * (mark.tool().size() + mark.color().size() + mark.fill(QString()).size());
        }
    }
    if (plain && bound <= RECIPE_BYTES)
        return bound;
    return json_text(recipe(look)).size();
}

QString why_not(const Look& look)
{
    if (!valid(recipe(look))) {
        for (const QString& layer : look.ink_layers()) {
            const QList<Mark>& marks = look.marks(layer);
            if (marks.size() > MARKS)
                return MSG_MARKS;
            for (const Mark& mark : marks)
                if (mark.points().size() > POINTS)
                    return MSG_POINTS;
        }
        return MSG_REFUSED;
    }
    return recipe_bytes(look) <= RECIPE_BYTES ? QString() : MSG_SIZE;
}

const Gauge::Layer& Gauge::layer(const QString& key, const QList<Mark>& marks)
{
    QList<Layer>& kept = layers_[key];
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (kept.at(i).marks.constData() == marks.constData() && kept.at(i).marks.size() == marks.size()) {
            if (i > 0)
                kept.move(i, 0);
            return kept.first();
        }
    }
    Layer layer;
    layer.marks = marks;
    if (marks.size() > MARKS) {
        layer.valid = false;
        layer.why = MSG_MARKS;
    }
    for (const Mark& mark : marks) {
        if (layer.why.isEmpty() && mark.points().size() > POINTS)
            layer.why = MSG_POINTS;
        layer.valid = layer.valid && valid_mark(mark);
    }
    layer.bytes = json_text(StoreValue(marks)).size();
    kept.prepend(std::move(layer));
    // The look before an edit and the look after it.
    if (kept.size() > 2)
        kept.removeLast();
    return kept.first();
}

Gauge::Measure Gauge::measure(const Look& look)
{
    const QString ink = QStringLiteral("ink");
    Look rest = look;
    rest.remove(ink);
    bool ok = ink_holds_lists(look) && valid(recipe(rest));
    QString first_why;
    qint64 bytes = json_text(recipe(rest)).size();
    if (look.contains(ink)) {
        // ,"ink":{...} among the look's keys, each layer "key":[...].
        const QStringList keys = look.ink_layers();
        bytes += (rest.isEmpty() ? 0 : 1) + 6 + 2 + (keys.isEmpty() ? 0 : keys.size() - 1);
        for (const QString& key : keys) {
            const Layer& l = layer(key, look.marks(key));
            ok = ok && l.valid;
            if (first_why.isEmpty())
                first_why = l.why;
            bytes += json_text(StoreValue(key)).size() + 1 + l.bytes;
        }
    }
    if (!ok)
        return {first_why.isEmpty() ? MSG_REFUSED : first_why, bytes};
    return {bytes <= RECIPE_BYTES ? QString() : MSG_SIZE, bytes};
}

} // namespace look_limits
