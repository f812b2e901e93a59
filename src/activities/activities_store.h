#pragma once

#include "recipe/look.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

class StoreValue;

// A gallery name is at most this many characters (code points).
inline constexpr qsizetype NAME_CHARACTERS = 32;

// One saved look of the gallery. The id is the character's key in the
// meeting counts, the relations and the gifts panel's profiles; it never
// changes.
struct GalleryEntry {
    QString id;
    QString name;
    Look look;
    bool operator==(const GalleryEntry&) const = default;
};

// What "activities.json" keeps. Meetings and relations are held as read, so
// members of removed entries stay in the file.
struct ActivitiesData {
    QList<GalleryEntry> book; // newest first
    QJsonObject meetings;     // entry id -> number of meetings
    QJsonObject relations;    // entry id -> {"out"/"in": {"kind", "line"}}
    qint64 best = 0;
    bool operator==(const ActivitiesData&) const = default;
};

// Reads the store's text tolerantly: members of the wrong kind read as empty
// and malformed entries are dropped; names are kept as stored, however long.
// `lossy`, when given, tells whether anything of the text was dropped or
// changed (then the file is worth a copy before it is written again).
// Nothing when the text is not a JSON object at all.
std::optional<ActivitiesData> read_activities(const QByteArray& text, bool* lossy = nullptr);

// An entry's name as shown: the first NAME_CHARACTERS of it (a hand-made
// store may hold more, which stays there).
QString shown_name(const GalleryEntry& entry);

// The store's text: one compact object with sorted keys and exactly the
// members "best", "book", "meetings" and "relations".
QByteArray activities_json(const ActivitiesData& data);

// A look as stored JSON text and back; the only two places that know how a
// look is held in the store. `value` is an entry's "look" as read_store reads
// it at the store's look places: nothing unless it was a map.
QByteArray look_text(const Look& look);
std::optional<Look> look_of(const StoreValue& value);

// A whole number from a stored count or score: cut toward zero, never below
// zero, anything that is not a number reads as zero.
qint64 whole_count(const QJsonValue& value);
