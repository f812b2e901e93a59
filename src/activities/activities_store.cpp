#include "activities/activities_store.h"

#include "recipe/json.h"

#include <QJsonArray>
#include <cmath>

using namespace Qt::StringLiterals;

QJsonValue look_value(const Look& look)
{
    return look.to_json();
}

std::optional<Look> look_of(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    // Read from the store's text: every number is a real.
    return Look::from_read_json(value.toObject());
}

qint64 whole_count(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double v = std::trunc(value.toDouble());
    // Far beyond any score that can be played, and still exact as a real.
    constexpr double LIMIT = 9007199254740992.0;
    return v > 0 ? qint64(std::min(v, LIMIT)) : 0;
}

std::optional<ActivitiesData> read_activities(const QByteArray& text)
{
    const std::optional<QJsonValue> parsed = parse_json(text);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    const QJsonObject root = parsed->toObject();
    ActivitiesData data;
    for (const QJsonValue& element : root.value(u"book"_s).toArray()) {
        const QJsonObject entry = element.toObject();
        if (!element.isObject() || !entry.contains(u"id"_s) || !entry.contains(u"name"_s))
            continue;
        // The app writes ids and names as text only; anything else is as
        // malformed as a missing member.
        const QJsonValue id = entry.value(u"id"_s), name = entry.value(u"name"_s);
        const std::optional<Look> look = look_of(entry.value(u"look"_s));
        if (!id.isString() || !name.isString() || !look)
            continue;
        data.book.append({id.toString(), name.toString(), *look});
    }
    data.meetings = root.value(u"meetings"_s).toObject();
    data.relations = root.value(u"relations"_s).toObject();
    data.best = whole_count(root.value(u"best"_s));
    return data;
}

QByteArray activities_json(const ActivitiesData& data)
{
    QJsonArray book;
    for (const GalleryEntry& e : data.book)
        book.append(QJsonObject{{u"id"_s, e.id}, {u"name"_s, e.name}, {u"look"_s, look_value(e.look)}});
    return json_text(QJsonObject{{u"best"_s, double(data.best)},
                                 {u"book"_s, book},
                                 {u"meetings"_s, data.meetings},
                                 {u"relations"_s, data.relations}});
}
