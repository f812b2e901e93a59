#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <array>
#include <functional>

class PanelStore;
struct GalleryEntry;

// A directed relation record {"kind", "line"}.
struct RelationRecord {
    QString kind;
    QString line;
};

// The meeting room: the partner met, where the two figures stand (in units
// of the room, 0 to 1 across and down), whether they touch, and the
// meetings counted and relations kept in the panel's store. No widgets.
class MeetingRoom {
public:
    explicit MeetingRoom(PanelStore& store);

    static const std::array<QPointF, 2> ROOM_START;
    // Closer than this (centre to centre) the two figures touch.
    static constexpr double CONTACT = 0.24;
    // The kinds of feeling, in the order they are offered.
    static QStringList feelings();
    // The greeting spoken for a record: its line, else its kind's default.
    static QString greeting(const RelationRecord& record);
    static QString symbol(const QString& kind);
    // Where the speech bubble goes on a surface `size` pixels large, for a
    // speaker centred at `c` and a text `text_width` pixels wide.
    static QRectF bubble_rect(QPointF c, QSize size, qreal text_width);

    // Entry id -> number of meetings; entry id -> {"out"/"in": record}.
    const QJsonObject& meetings() const;
    const QJsonObject& relations() const;

    const QString& partner() const { return partner_; }
    // Meets `id` afresh: the figures back at their start, apart.
    void choose(const QString& id);
    // The partner is an entry of `book`; else the first entry becomes it,
    // apart from the figures, which stay where they were. Returns its index,
    // -1 for an empty book.
    int keep_partner(const QList<GalleryEntry>& book);

    // "out": what I feel for the partner; "in": what the partner feels for me.
    const QString& direction() const { return direction_; }
    void set_direction(const QString& direction) { direction_ = direction; }

    const std::array<QPointF, 2>& points() const { return points_; }
    void set_points(const std::array<QPointF, 2>& points) { points_ = points; }
    void place(int figure, QPointF point) { points_[size_t(figure)] = point; }
    bool touching() const { return touching_; }
    void set_touching(bool touching) { touching_ = touching; }

    // The record of the partner in the direction shown; "喜欢" with no line
    // when none is kept.
    RelationRecord tie() const;
    // Keeps the record (the line trimmed) for the partner in the direction
    // shown. On a refused write the partner's records are as before when
    // `written(false)` runs.
    void save_relation(const QString& kind, const QString& line, std::function<void(bool)> written = {});

    // What the figures' places mean after a move.
    enum class Contact { Apart, Met, Together };
    struct Meeting {
        Contact contact = Contact::Apart;
        qint64 count = 0; // the partner's meetings, this one counted
    };
    // Checks the contact rule: coming close counts one meeting (stored at
    // once; taken back before `written(false)` when the store refuses),
    // staying close counts none.
    Meeting meet(std::function<void(bool)> written = {});
    // The two step up to greet each other.
    void greet();

private:
    PanelStore& store_;
    QString partner_;
    QString direction_ = QStringLiteral("out");
    std::array<QPointF, 2> points_ = ROOM_START;
    bool touching_ = false;
};
