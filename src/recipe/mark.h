#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

struct MarkData;

// One element of a layer's "ink" list: a stroke, a filled lasso, an erase, a
// hole, or a piece of a custom outline. The fields the app knows are held
// typed when they have the type they should have, the points as one packed
// array; every other field, and a known field of another type, is kept as it
// was written, so a mark writes back byte for byte. Copies share their data
// until one of them is changed.
class Mark {
public:
    // The known fields, as bits for `has`.
    enum Field : unsigned {
        Tool = 1u << 0,    // "tool", text
        Color = 1u << 1,   // "color", text
        Radius = 1u << 2,  // "radius", number
        Mirror = 1u << 3,  // "mirror", boolean
        Mosaic = 1u << 4,  // "mosaic", number
        Feather = 1u << 5, // "feather", number
        Edge = 1u << 6,    // "edge", boolean
        Fill = 1u << 7,    // "fill", text
        Points = 1u << 8,  // "points", a list of [x, y] pairs of numbers
    };

    Mark();
    Mark(const Mark&);
    Mark(Mark&&) noexcept;
    Mark& operator=(const Mark&);
    Mark& operator=(Mark&&) noexcept;
    ~Mark();

    // False for a list element that is not a map at all (kept as written;
    // such a look does not pass `valid`).
    bool is_map() const;

    // True when the field is present with its expected type.
    bool has(Field field) const;

    // Typed reads; the fallback stands in when the field is absent or of
    // another type.
    QString tool() const;                       // "" otherwise
    QString color() const;                      // "" otherwise
    double radius(double fallback = 4) const;
    bool mirror() const;                        // true only when stored true
    double mosaic(double fallback = 1) const;
    double feather(double fallback = 0) const;
    bool edge() const;                          // true only when stored true
    QString fill(const QString& fallback = QStringLiteral("#35323a")) const;

    // Typed writes; each replaces whatever the field held.
    void set_tool(const QString& tool);
    void set_color(const QString& color);
    void set_radius(double radius);
    void set_mirror(bool mirror);
    void set_mosaic(double mosaic);
    void set_feather(double feather);
    void set_edge(bool edge);
    void set_fill(const QString& fill);
    // Removes a known field, whatever it held.
    void remove(Field field);

    // The points, packed: empty when "points" is absent or not a list of
    // number pairs (then `has(Points)` is false).
    const QList<QPointF>& points() const;
    void set_points(QList<QPointF> points);
    void append_point(QPointF point);
    // For in-place edits of single points; makes "points" a typed list.
    QList<QPointF>& edit_points();

    // Any field by name, known ones included, as JSON; Undefined when absent.
    QJsonValue field(const QString& key) const;
    // Sets any field by name; a known field with its expected type is held
    // typed. An Undefined value removes the field.
    void set_field(const QString& key, const QJsonValue& value);
    // Every field name, in code-point order.
    QStringList keys() const;

    QJsonValue to_json() const;
    static Mark from_json(const QJsonValue& value);

    // By value: numbers compare by value, points as pairs of reals.
    bool operator==(const Mark& other) const;
    bool operator!=(const Mark& other) const { return !(*this == other); }

private:
    friend struct LookAccess;
    QSharedDataPointer<MarkData> d;
};
