/*
 * Tracks whether two figures stand close enough to touch, counts one meeting per approach, and
 * keeps relation records by partner and direction. Callers move the points, then meet() compares
 * their distance with the touching flag left by the previous check. Changes go into the store's
 * memory at once and are written afterwards; a failed write puts back the value captured before
 * the change.
 */
#include "activities/meeting_room.h"

#include "activities/panel_store.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct Feeling {
    QString kind;
    QString line;
    QString symbol;
};

const std::array<Feeling, 3> FEELINGS = {{
    {u"喜欢"_s, u"很高兴见到你！"_s, u"♥"_s},
    {u"尴尬"_s, u"你好呀。"_s, u"…"_s},
    {u"生气"_s, u"我还在生气。"_s, u"!"_s},
}};

// A kind the app never stores greets like the first feeling.
const Feeling& feeling(const QString& kind)
{
    for (const Feeling& f : FEELINGS)
        if (f.kind == kind)
            return f;
    return FEELINGS[0];
}

// Puts `key` of `object` back to `value`; undefined removes it.
void restore(QJsonObject& object, const QString& key, const QJsonValue& value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
}

} // namespace

const std::array<QPointF, 2> MeetingRoom::ROOM_START = {QPointF(0.26, 0.56), QPointF(0.74, 0.56)};

MeetingRoom::MeetingRoom(PanelStore& store) : store_(store) {}

QStringList MeetingRoom::feelings()
{
    QStringList kinds;
    for (const Feeling& f : FEELINGS)
        kinds << f.kind;
    return kinds;
}

QString MeetingRoom::greeting(const RelationRecord& record)
{
    return record.line.isEmpty() ? feeling(record.kind).line : record.line;
}

QString MeetingRoom::symbol(const QString& kind)
{
    return feeling(kind).symbol;
}

QRectF MeetingRoom::bubble_rect(QPointF c, QSize size, qreal text_width)
{
    const qreal w = size.width(), h = size.height();
    // On a surface too narrow for the smallest bubble, staying inside wins.
    const qreal width = std::min(std::max(text_width + 26, 90.0), std::min(325.0, w - 14));
    // A surface 300 wide and a text of 100 give a width of 126, so the left edge stays between 6
    // and 168. The width is at most w - 14, which keeps the upper limit above the lower one.
    const qreal left = std::clamp(c.x() - 4, 6.0, std::max(6.0, w - width - 6));
    const qreal top = std::max(4.0, c.y() - 0.44 * h);
    return QRectF(left, top, width, 34);
}

const QJsonObject& MeetingRoom::meetings() const
{
    return store_.data().meetings;
}

const QJsonObject& MeetingRoom::relations() const
{
    return store_.data().relations;
}

void MeetingRoom::choose(const QString& id)
{
    partner_ = id;
    points_ = ROOM_START;
    touching_ = false;
}

int MeetingRoom::keep_partner(const QList<GalleryEntry>& book)
{
    if (book.isEmpty())
        return -1;
    auto found = std::find_if(book.cbegin(), book.cend(), [&](const GalleryEntry& e) { return e.id == partner_; });
    if (found == book.cend()) {
        found = book.cbegin();
        partner_ = found->id;
        // Cleared so that a new partner can still be counted while the figures already stand
        // close.
        touching_ = false;
    }
    return int(found - book.cbegin());
}

RelationRecord MeetingRoom::tie() const
{
    // A missing partner or direction yields undefined here rather than an error, and so ends in
    // the default below.
    const QJsonValue record = relations().value(partner_).toObject().value(direction_);
    if (!record.isObject())
        return {u"喜欢"_s, QString()};
    const QJsonObject r = record.toObject();
    return {r.value(u"kind"_s).toString(), r.value(u"line"_s).toString()};
}

void MeetingRoom::save_relation(const QString& kind, const QString& line, std::function<void(bool)> written)
{
    QJsonObject& relations = store_.data().relations;
    const QString partner = partner_;
    const QJsonValue kept = relations.value(partner);
    // Starts from the partner's whole object, so the record for the other direction survives the
    // insert.
    QJsonObject mine = kept.toObject();
    mine.insert(direction_, QJsonObject{{u"kind"_s, kind}, {u"line"_s, line.trimmed()}});
    relations.insert(partner, mine);
    // Partner and old value are captured by value: another partner may be chosen before the answer
    // comes, and the undo must still reach the right entry.
    store_.write([this, partner, kept, written = std::move(written)](bool ok) {
        if (!ok)
            restore(store_.data().relations, partner, kept);
        if (written)
            written(ok);
    });
}

MeetingRoom::Meeting MeetingRoom::meet(std::function<void(bool)> written)
{
    const QPointF d = points_[0] - points_[1];
    const bool close = std::hypot(d.x(), d.y()) < CONTACT;
    Meeting meeting;
    // Only the step from apart to close counts; repeated calls while dragging close by fall
    // through to Together.
    if (close && !touching_) {
        QJsonObject& meetings = store_.data().meetings;
        const QString partner = partner_;
        const QJsonValue kept = meetings.value(partner);
        meeting = {Contact::Met, whole_count(kept) + 1};
        meetings.insert(partner, double(meeting.count));
        store_.write([this, partner, kept, written = std::move(written)](bool ok) {
            if (!ok)
                restore(store_.data().meetings, partner, kept);
            if (written)
                written(ok);
        });
    } else if (close) {
        meeting.contact = Contact::Together;
        meeting.count = whole_count(meetings().value(partner_));
    }
    // Set on every call, so moving apart makes the next approach count again.
    touching_ = close;
    return meeting;
}

void MeetingRoom::greet()
{
    // These places are 0.17 apart, under CONTACT, so the next meet() finds contact; nothing is
    // counted here.
    points_[1] = QPointF(0.56, 0.62);
    points_[0] = QPointF(0.39, 0.62);
}
