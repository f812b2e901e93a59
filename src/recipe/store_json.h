#pragma once

#include "recipe/look.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// A store's whole text (the gallery, the part presets, the gifts and
// profiles, the swatches) as a light tree: maps and lists of plain values,
// with the looks at the places the store names held as Look, and lists of
// marks as marks, never as Qt trees. Read by the strict reader in one pass,
// written back by json_text in the files' conventions.
class StoreValue {
public:
    enum Kind : unsigned char {
        Undefined, // what a missing key or element gives; written as null
        Null,
        Bool,
        Number,
        Text,
        List,
        Map,
        LookMap, // a map at a look place
        Marks,   // a list at a marks place
    };
    using Member = std::pair<QString, StoreValue>;

    StoreValue() = default;
    explicit StoreValue(std::nullptr_t) : v(nullptr) {}
    explicit StoreValue(bool b) : v(b) {}
    explicit StoreValue(double n) : v(n) {}
    explicit StoreValue(QString text) : v(std::move(text)) {}
    explicit StoreValue(Look look) : v(std::move(look)) {}
    explicit StoreValue(QList<Mark> marks) : v(std::move(marks)) {}
    static StoreValue list(std::vector<StoreValue> items = {});
    // Members in any order; of equal keys the last counts.
    static StoreValue map(std::vector<Member> members = {});

    Kind kind() const { return Kind(v.index()); }
    bool is_undefined() const { return kind() == Undefined; }
    bool is_map() const { return kind() == Map; }
    bool is_list() const { return kind() == List; }

    // Typed reads; the fallback stands in for a value of another kind.
    bool to_bool(bool fallback = false) const;
    double to_number(double fallback = 0) const;
    QString to_text(const QString& fallback = QString()) const;
    // The look read at a look place (or stored as one); empty otherwise.
    const Look& to_look() const;
    // The marks read at a marks place (or stored as such); empty otherwise.
    const QList<Mark>& to_marks() const;

    // Lists: the elements; none when this is no list.
    const std::vector<StoreValue>& items() const;
    void append(StoreValue item); // makes this a list when it is not one

    // Maps: the members in code-point order; none when this is no map.
    const std::vector<Member>& members() const;
    // The member's value; Undefined when absent or this is no map.
    const StoreValue& value(const QString& key) const;
    const StoreValue& operator[](const QString& key) const { return value(key); }
    bool contains(const QString& key) const;
    // Stores or replaces a member, keeping the order; makes this a map when
    // it is not one.
    void insert(const QString& key, StoreValue value);
    void remove(const QString& key);

    // Qt values for small plain parts (a look becomes its Qt tree: costly
    // for heavy looks). Numbers read back as reals either way.
    QJsonValue to_qt() const;
    static StoreValue from_qt(const QJsonValue& value);

    // By value: numbers compare by value, looks and marks as they do.
    bool operator==(const StoreValue& other) const { return v == other.v; }
    bool operator!=(const StoreValue& other) const { return !(v == other.v); }

private:
    std::variant<std::monostate, std::nullptr_t, bool, double, QString, std::vector<StoreValue>,
                 std::vector<Member>, Look, QList<Mark>>
        v;
};

// Where a store keeps its looks: each path names the keys from the top of
// the text, "*" standing for any member of a map or any element of a list;
// {"book", "*", "look"} is the "look" of every entry of "book".
struct StorePlaces {
    QList<QStringList> looks; // maps read as looks, every number a real
    QList<QStringList> marks; // lists read as marks
};

// A whole JSON text whose top level is a map or a list, by the reader's
// rules (json.h). A value at a look place that is not a map (or at a marks
// place, not a list) is read as a plain value. Nothing when the text does
// not parse. At most 64 places.
std::optional<StoreValue> read_store(QByteArrayView text, const StorePlaces& places = {});

// The compact text with keys in code-point order, looks as json_text writes
// them: text read by read_store is written back as json_text would write its
// Qt tree.
QByteArray json_text(const StoreValue& value);
