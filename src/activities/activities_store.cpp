#include "activities/activities_store.h"

#include "recipe/json.h"
#include "recipe/store_json.h"
#include "recipe/text_limit.h"

#include <cmath>

using namespace Qt::StringLiterals;

QByteArray look_text(const Look& look)
{
    return json_text(look);
}

std::optional<Look> look_of(const StoreValue& value)
{
    // Held as read from the store's text, every number a real; a look place
    // holding anything but a map is read as a plain value.
    if (value.kind() != StoreValue::LookMap)
        return std::nullopt;
    return value.to_look();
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
    // Every entry's look is read straight into a Look: a gallery of heavy
    // looks is held in about the size of its file, never as Qt trees.
    static const StorePlaces places{{{u"book"_s, u"*"_s, u"look"_s}}, {}};
    const std::optional<StoreValue> parsed = read_store(text, places);
    if (!parsed || !parsed->is_map())
        return std::nullopt;
    const StoreValue& root = *parsed;
    ActivitiesData data;
    for (const StoreValue& entry : root[u"book"_s].items()) {
        // The app writes ids and names as text only; anything else is as
        // malformed as a missing member.
        const StoreValue &id = entry[u"id"_s], &name = entry[u"name"_s];
        const std::optional<Look> look = look_of(entry[u"look"_s]);
        if (id.kind() != StoreValue::Text || name.kind() != StoreValue::Text || !look)
            continue;
        data.book.append({id.to_text(), first_characters(name.to_text(), NAME_CHARACTERS), *look});
    }
    // Small maps of counts and ties, kept as Qt values.
    data.meetings = root[u"meetings"_s].to_qt().toObject();
    data.relations = root[u"relations"_s].to_qt().toObject();
    const StoreValue& best = root[u"best"_s];
    data.best = best.kind() == StoreValue::Number ? whole_count(QJsonValue(best.to_number())) : 0;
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
