#include "recipe/look.h"

#include "recipe/catalogue.h"

#include <QJsonArray>
#include <cmath>

#define S QStringLiteral

QJsonObject recipe(const Look& look)
{
    return QJsonObject{{S("format"), RECIPE_FORMAT}, {S("version"), 1}, {S("avatar"), look}};
}

bool is_number(const QJsonValue& value)
{
    return value.isDouble();
}

bool is_color_text(const QString& text)
{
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

bool is_recipe_envelope(const QJsonValue& value)
{
    if (!value.isObject())
        return false;
    const QJsonObject o = value.toObject();
    const QJsonValue version = o.value(S("version"));
    return o.value(S("format")) == QJsonValue(RECIPE_FORMAT) && version.isDouble() &&
           version.toDouble() == 1 && o.value(S("avatar")).isObject();
}

namespace {

bool number_in(const QJsonValue& v, double lo, double hi)
{
    return v.isDouble() && v.toDouble() >= lo && v.toDouble() <= hi;
}

bool is_pair_of_numbers(const QJsonValue& v)
{
    if (!v.isArray())
        return false;
    const QJsonArray a = v.toArray();
    return a.size() == 2 && a.at(0).isDouble() && a.at(1).isDouble();
}

bool valid_mark(const QJsonValue& value)
{
    if (!value.isObject())
        return false;
    const QJsonObject mark = value.toObject();
    const QJsonValue points = mark.value(S("points"));
    if (!points.isArray())
        return false;
    const QJsonArray list = points.toArray();
    if (list.size() > 8192)
        return false;
    const QJsonValue tool = mark.value(S("tool"));
    if (mark.value(S("edge")) == QJsonValue(true)) {
        if (list.size() < 3)
            return false;
        if (tool != QJsonValue(S("套索")) && tool != QJsonValue(S("挖孔")))
            return false;
        if (!mark.value(S("mirror")).isBool())
            return false;
    }
    static const QStringList tools = {S("画笔"), S("套索"), S("擦除"), S("挖孔")};
    if (!tool.isString() || !tools.contains(tool.toString()))
        return false;
    const QJsonValue color = mark.value(S("color"));
    if (!color.isString() || !is_color_text(color.toString()))
        return false;
    const QJsonValue radius = mark.value(S("radius"));
    if (!radius.isDouble() || !(std::abs(radius.toDouble()) <= 32))
        return false;
    for (const QJsonValue& p : list) {
        if (!is_pair_of_numbers(p))
            return false;
        const QJsonArray xy = p.toArray();
        if (!(std::abs(xy.at(0).toDouble()) <= 2048) || !(std::abs(xy.at(1).toDouble()) <= 2048))
            return false;
    }
    return true;
}

bool valid_look(const QJsonObject& look)
{
    // 2. catalogue keys hold one of their variants; "visual" has none.
    for (const Group& g : GROUPS) {
        const auto it = look.constFind(g.key);
        if (it == look.constEnd())
            continue;
        const QJsonValue v = it.value();
        bool known = false;
        if (v.isString())
            for (const Variant& variant : g.variants)
                known = known || variant.key == v.toString();
        if (!known)
            return false;
    }
    // 3. parameters within their range.
    for (const CategoryParams& c : PARAMS)
        for (const Param& p : c.params) {
            const auto it = look.constFind(p.key);
            if (it != look.constEnd() && !number_in(it.value(), p.min, p.max))
                return false;
        }
    // 4. colours.
    for (const QString& key : {S("bg"), S("accessoryColor"), S("rearColor")}) {
        const auto it = look.constFind(key);
        if (it != look.constEnd() &&
            !(it.value().isString() && is_color_text(it.value().toString())))
            return false;
    }
    // 5. hair channels.
    for (const QString& key : {S("hairSat"), S("hairValue"), S("fringeSat"), S("fringeValue")}) {
        const auto it = look.constFind(key);
        if (it != look.constEnd() && !number_in(it.value(), 0, 100))
            return false;
    }
    if (const auto it = look.constFind(S("fringeHue"));
        it != look.constEnd() && !number_in(it.value(), 0, 360))
        return false;
    // 6. zoom.
    if (const auto it = look.constFind(S("zoom"));
        it != look.constEnd() && !number_in(it.value(), 0.5, 2))
        return false;
    // 7. warp: map of maps of number pairs.
    if (const auto it = look.constFind(S("warp")); it != look.constEnd()) {
        if (!it.value().isObject())
            return false;
        for (const QJsonValue& layer : it.value().toObject()) {
            if (!layer.isObject())
                return false;
            for (const QJsonValue& offset : layer.toObject())
                if (!is_pair_of_numbers(offset))
                    return false;
        }
    }
    // 8. hidden.
    if (const auto it = look.constFind(S("hidden"));
        it != look.constEnd() && !it.value().isObject())
        return false;
    // 9. ink.
    if (const auto it = look.constFind(S("ink")); it != look.constEnd()) {
        if (!it.value().isObject())
            return false;
        const QJsonObject ink = it.value().toObject();
        for (auto layer = ink.begin(); layer != ink.end(); ++layer) {
            if (!is_catalogue_key(layer.key()) && layer.key() != BG_KEY)
                return false;
            if (!layer.value().isArray())
                return false;
            const QJsonArray marks = layer.value().toArray();
            if (marks.size() > 1000)
                return false;
            for (const QJsonValue& mark : marks)
                if (!valid_mark(mark))
                    return false;
        }
    }
    return true;
}

} // namespace

bool valid(const QJsonValue& data)
{
    if (!is_recipe_envelope(data))
        return false;
    return valid_look(data.toObject().value(S("avatar")).toObject());
}

double look_number(const Look& look, const QString& key, double fallback)
{
    const QJsonValue v = look.value(key);
    return v.isDouble() ? v.toDouble() : fallback;
}

QString look_text(const Look& look, const QString& key, const QString& fallback)
{
    const QJsonValue v = look.value(key);
    return v.isString() ? v.toString() : fallback;
}

bool look_flag(const Look& look, const QString& key, bool fallback)
{
    const QJsonValue v = look.value(key);
    return v.isBool() ? v.toBool() : fallback;
}
