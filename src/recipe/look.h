#pragma once

#include "recipe/mark.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

struct LookData;

// The look: a map from text keys to JSON values, every key kept, an absent
// key meaning its default; the empty look is complete. It is held compactly:
// the "ink" map as typed marks with packed points, maps under "avatar" as
// looks of their own (so a recipe is a Look too), other maps and lists as
// their compact JSON text, built into Qt values only when asked for.
//
// Copies are cheap and independent: they share everything until one of them
// changes, and a change copies only what it touches (the key, the ink layer,
// the mark). A history entry after a slider step therefore costs a few
// kilobytes however heavy the look. Copies may be handed to other threads.
class Look {
public:
    Look();
    // Like QJsonObject's: Look{{"style", "bob"}, {"backWidth", 125}}.
    Look(std::initializer_list<std::pair<QString, QJsonValue>> values);
    // From a Qt tree, as `from_json` (so code holding QJsonObject looks keeps
    // working); costly for heavy looks.
    Look(const QJsonObject& object);
    Look(const Look&);
    Look(Look&&) noexcept;
    Look& operator=(const Look&);
    Look& operator=(Look&&) noexcept;
    ~Look();

    // --- Keys and scalar values, as on a QJsonObject.
    bool isEmpty() const;
    qsizetype size() const;
    bool contains(const QString& key) const;
    // Every key, in code-point order.
    QStringList keys() const;
    // Undefined when absent. Maps and lists are built on demand: cheap for
    // small ones like "hidden" and "warp"; use the mark calls for "ink".
    QJsonValue value(const QString& key) const;
    // A copy that cannot be assigned to, so `look[key] = v` does not compile
    // as a change that is lost.
    const QJsonValue operator[](const QString& key) const { return value(key); }
    // Stores a value; a number is held as a whole number when integral.
    void insert(const QString& key, const QJsonValue& value);
    void insert(const QString& key, const QJsonObject& map) { insert(key, QJsonValue(map)); }
    void insert(const QString& key, const QJsonArray& list) { insert(key, QJsonValue(list)); }
    void insert(const QString& key, const Look& map);
    void remove(const QString& key);
    // True when the number under `key` was read from JSON text: every number
    // read back from a file is a real, while the editor stores whole numbers.
    bool is_real(const QString& key) const;
    // Copies `other`'s entry under `key` (removes it when `other` has none),
    // sharing its data and keeping whether its number is a real.
    void copy_from(const Look& other, const QString& key);
    // The map under `key` as a look (empty when absent or not a map).
    Look sub_look(const QString& key) const;

    // --- Ink: "ink" maps a layer key to that layer's marks, oldest first.
    // Layers holding a list, in code-point order.
    QStringList ink_layers() const;
    // True when "ink" holds a list under `layer`, even an empty one.
    bool has_marks(const QString& layer) const;
    // The layer's marks; empty when it has none.
    const QList<Mark>& marks(const QString& layer) const;
    // Replaces the layer's list, creating "ink" when needed.
    void set_marks(const QString& layer, QList<Mark> marks);
    void append_mark(const QString& layer, Mark mark);
    // The layer's list for in-place edits (appending points to the newest
    // mark while dragging, replacing one mark's points); nullptr when the
    // layer has no list. Only this look changes: copies keep theirs.
    QList<Mark>* edit_marks(const QString& layer);
    // Drops the layer's entry from "ink" ("ink" itself stays, maybe empty).
    void remove_marks(const QString& layer);

    // --- Conversions for the small generic stores (presets, gallery, ...).
    // A Qt tree of the whole look; costly for heavy looks.
    QJsonObject to_json() const;
    // Numbers held as in memory: whole when integral.
    static Look from_json(const QJsonObject& object);
    // For a look taken out of a parsed store: every number is a real, as if
    // read from the file directly.
    static Look from_read_json(const QJsonObject& object);

    // By value: numbers compare by value (1 equals 1.0), as JSON does.
    bool operator==(const Look& other) const;
    bool operator!=(const Look& other) const { return !(*this == other); }

private:
    friend struct LookAccess;
    QSharedDataPointer<LookData> d;
};

// A content hash: equal looks hash alike (numbers by value, as == compares).
size_t qHash(const Look& look, size_t seed = 0) noexcept;

inline const QString RECIPE_FORMAT = QStringLiteral("oc-vessa");

// The envelope {"format": "oc-vessa", "version": 1, "avatar": look}.
Look recipe(const Look& look);
// The look inside an envelope.
inline Look recipe_look(const Look& recipe) { return recipe.sub_look(QStringLiteral("avatar")); }

// How deep the look's maps and lists nest, its own map counting as one.
int look_depth(const Look& look);

// Every rule of the look's validation, answered at the first that fails;
// a look nested deeper than LOOK_MAX_DEPTH (json.h) fails too.
bool valid(const Look& data);
bool valid(const QJsonValue& data);
inline bool valid(const QJsonObject& data) { return valid(Look(data)); }

// The rules `valid` holds every mark of a layer to.
bool valid_mark(const Mark& mark);
// True when the look has no "ink", or "ink" is a map whose every entry is a
// list of marks under a layer key: what `valid` asks of "ink" beyond its
// lists' lengths and marks.
bool ink_holds_lists(const Look& look);

// Integers and reals; booleans and text are not numbers.
bool is_number(const QJsonValue& value);

// An optional "#" and 3, 4, 6 or 8 hex digits in either case.
bool is_color_text(const QString& text);

// The envelope check alone (the codec's `_is_recipe`).
bool is_recipe_envelope(const Look& value);

// Number under `key`, or `fallback` when absent or not a number.
double look_number(const Look& look, const QString& key, double fallback);
// Text under `key`, or `fallback` when absent or not text.
QString look_text(const Look& look, const QString& key, const QString& fallback);
// Boolean under `key`, or `fallback` when absent or not a boolean.
bool look_flag(const Look& look, const QString& key, bool fallback);
