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

QString shown_name(const GalleryEntry& entry)
{
    return first_characters(entry.name, NAME_CHARACTERS);
}

std::optional<ActivitiesData> read_activities(const QByteArray& text, bool* lossy)
{
    // Every entry's look is read straight into a Look: a gallery of heavy
    // looks is held in about the size of its file, never as Qt trees.
    static const StorePlaces places{{{u"book"_s, u"*"_s, u"look"_s}}, {}};
    const std::optional<StoreValue> parsed = read_store(text, places);
    if (!parsed || !parsed->is_map())
        return std::nullopt;
    const StoreValue& root = *parsed;
    // What the text holds that the store does not keep as it is.
    bool dropped = false;
    for (const auto& [key, value] : root.members())
        dropped = dropped || (key != u"best"_s && key != u"book"_s && key != u"meetings"_s && key != u"relations"_s);
    const StoreValue& book = root[u"book"_s];
    dropped = dropped || !(book.is_undefined() || book.is_list());
    ActivitiesData data;
    for (const StoreValue& entry : book.items()) {
        // The app writes ids and names as text only; anything else is as
        // malformed as a missing member.
        const StoreValue &id = entry[u"id"_s], &name = entry[u"name"_s];
        const std::optional<Look> look = look_of(entry[u"look"_s]);
        if (id.kind() != StoreValue::Text || name.kind() != StoreValue::Text || !look ||
            entry.members().size() != 3) {
            dropped = true;
            if (id.kind() != StoreValue::Text || name.kind() != StoreValue::Text || !look)
                continue;
        }
        data.book.append({id.to_text(), name.to_text(), *look});
    }
    // Small maps of counts and ties, kept as Qt values.
    for (const QString& key : {u"meetings"_s, u"relations"_s})
        dropped = dropped || !(root[key].is_undefined() || root[key].is_map());
    data.meetings = root[u"meetings"_s].to_qt().toObject();
    data.relations = root[u"relations"_s].to_qt().toObject();
    const StoreValue& best = root[u"best"_s];
    data.best = best.kind() == StoreValue::Number ? whole_count(QJsonValue(best.to_number())) : 0;
    dropped = dropped || !(best.is_undefined() || (best.kind() == StoreValue::Number && double(data.best) == best.to_number()));
    // The earlier of keys written twice is gone too.
    if (lossy)
        *lossy = dropped || has_repeated_keys(text);
    return data;
}

QByteArray activities_json(const ActivitiesData& data)
{
    // Written in one pass into one text, each look straight from how it is
    // held (a copy of a look shares its data), never built into a Qt tree.
    std::vector<StoreValue> book;
    book.reserve(size_t(data.book.size()));
    for (const GalleryEntry& e : data.book)
        book.push_back(StoreValue::map({{u"id"_s, StoreValue(e.id)},
                                        {u"look"_s, StoreValue(e.look)},
                                        {u"name"_s, StoreValue(e.name)}}));
    return json_text(StoreValue::map({{u"best"_s, StoreValue(double(data.best))},
                                      {u"book"_s, StoreValue::list(std::move(book))},
                                      {u"meetings"_s, StoreValue::from_qt(data.meetings)},
                                      {u"relations"_s, StoreValue::from_qt(data.relations)}}));
}
