#include "activities/activities_store.h"

#include "recipe/json.h"
#include "recipe/text_limit.h"

#include <QJsonArray>
#include <cmath>

using namespace Qt::StringLiterals;

QByteArray look_text(const Look& look)
{
    return json_text(look);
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
        data.book.append({id.toString(), first_characters(name.toString(), NAME_CHARACTERS), *look});
    }
    data.meetings = root.value(u"meetings"_s).toObject();
    data.relations = root.value(u"relations"_s).toObject();
    data.best = whole_count(root.value(u"best"_s));
    return data;
}

QByteArray activities_json(const ActivitiesData& data)
{
    // Written piece by piece so that no look is built into a Qt tree first
    // (an inked look holds many points); the members are in key order.
    QByteArray text = "{\"best\":" + json_text(QJsonValue(double(data.best))) + ",\"book\":[";
    for (qsizetype i = 0; i < data.book.size(); ++i) {
        const GalleryEntry& e = data.book[i];
        if (i)
            text += ',';
        text += "{\"id\":" + json_text(QJsonValue(e.id)) + ",\"look\":" + look_text(e.look) +
                ",\"name\":" + json_text(QJsonValue(e.name)) + '}';
    }
    text += "],\"meetings\":" + json_text(data.meetings) + ",\"relations\":" + json_text(data.relations) + '}';
    return text;
}
