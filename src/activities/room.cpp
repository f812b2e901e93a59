/*
 * Builds the page where two figures meet, and handles pointer input and layout for the surface
 * that pages 1 and 2 both use. A drag passes through _stage_input, which changes a centre and
 * calls _arrange to place the widgets, then on page 1 _meet to test for contact. The touching flag
 * remembers the last result, so a meeting counts only when the pair goes from apart to close.
 * Relations and meetings are changed in memory first and put back if _save_data fails.
 */
#include "activities/activities.h"

#include "activities/figure_surface.h"
#include "editor/flow_layout.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The line is what greeting falls back to when a record has none of its own.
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

// Compared with the distance between two centres in surface units, where x is a share of the width
// and y a share of the height.
constexpr double CONTACT = 0.24;
constexpr double ROOM_SCALE = 0.48;

} // namespace

// The two start 0.48 apart, twice CONTACT, so a new pair is not yet touching.
const std::array<QPointF, 2> ActivitiesPanel::ROOM_START = {QPointF(0.26, 0.56), QPointF(0.74, 0.56)};

QString ActivitiesPanel::greeting(const RelationRecord& record)
{
    return record.line.isEmpty() ? feeling(record.kind).line : record.line;
}

QString ActivitiesPanel::symbol(const QString& kind)
{
    return feeling(kind).symbol;
}

RelationRecord ActivitiesPanel::_tie() const
{
    // A missing partner turns into an empty object, and a missing direction into an undefined
    // value, so the one isObject test below covers both.
    const QJsonValue record = relations.value(partner).toObject().value(direction);
    if (!record.isObject())
        return {u"喜欢"_s, QString()};
    const QJsonObject r = record.toObject();
    return {r.value(u"kind"_s).toString(), r.value(u"line"_s).toString()};
}

void ActivitiesPanel::_room()
{
    if (book.isEmpty()) {
        _label(body_, u"先到作品册保存一位伙伴，再邀请来碰面。"_s);
        return;
    }
    // The stored partner may not be in the book. The first entry then takes its place, and
    // touching is cleared because it described another pair.
    auto found = std::find_if(book.cbegin(), book.cend(),
                              [&](const GalleryEntry& e) { return e.id == partner; });
    if (found == book.cend()) {
        found = book.cbegin();
        partner = found->id;
        touching = false;
    }

    FlowLayout* top = _row();
    _label(top, u"碰面伙伴"_s);
    auto* partners = new QComboBox;
    partners->setObjectName(u"Partner"_s);
    // A list box would be read by its choice alone; its name says what it chooses.
    partners->setAccessibleName(u"碰面伙伴"_s);
    for (const GalleryEntry& e : book)
        partners->addItem(e.name);
    partners->setCurrentIndex(int(found - book.cbegin()));
    style_field(partners);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // building the page cannot trigger a rebuild. The index is checked against the book as it is
    // when the signal arrives.
    connect(partners, &QComboBox::activated, this, [this](int i) {
        if (i < 0 || i >= book.size())
            return;
        partner = book[i].id;
        touching = false;
        // Both figures go back to their starting places, so the new pair has to approach before a
        // meeting counts.
        room_points = ROOM_START;
        message.clear();
        _page(1);
    });
    top->addWidget(partners);

    FigureSurface* surface = _surface(260);
    surface->draw = [this](QPainter& p, QSize size) { _room_draw(p, size); };
    // The order matters: an item's index is also its index in room_points, so the figure from
    // get_look is 0 and the partner is 1.
    surface->add_item(_portrait(get_look()));
    surface->add_item(_portrait(found->look));
    _arrange();

    FlowLayout* settings = _row();
    auto* way = new QComboBox;
    way->setObjectName(u"Direction"_s);
    way->setAccessibleName(u"关系方向"_s);
    way->addItems({u"我 → 伙伴"_s, u"伙伴 → 我"_s});
    way->setCurrentIndex(direction == u"in"_s ? 1 : 0);
    style_field(way);
    connect(way, &QComboBox::activated, this, [this](int i) {
        // The direction is the key that _tie reads and _save_relation writes, so the page is
        // rebuilt to show the other record.
        direction = i == 1 ? u"in"_s : u"out"_s;
        _page(1);
    });
    settings->addWidget(way);

    const RelationRecord tie = _tie();
    auto* kind = new QComboBox;
    kind->setObjectName(u"Feeling"_s);
    kind->setAccessibleName(u"心情"_s);
    for (const Feeling& f : FEELINGS)
        kind->addItem(f.kind);
    // For a kind that is not in the list findText gives -1, which leaves the box without a choice;
    // the save button tests for this.
    kind->setCurrentIndex(kind->findText(tie.kind));
    style_field(kind);
    settings->addWidget(kind);

    auto* line = new QLineEdit(tie.line);
    line->setObjectName(u"Greeting"_s);
    line->setPlaceholderText(u"碰面台词"_s);
    line->setAccessibleName(u"碰面台词"_s);
    line->setMaxLength(80);
    line->setMinimumWidth(153);
    style_field(line);
    settings->addWidget(line);

    _button(settings, u"保存关系"_s, [this, kind, line] {
        // A stored kind the list does not know stays as it was.
        const QString chosen = kind->currentIndex() >= 0 ? kind->currentText() : _tie().kind;
        _save_relation(chosen, line->text());
    });

    _label(body_, u"拖动角色靠近，或点击「打招呼」。"_s);
    FlowLayout* actions = _row();
    _button(actions, u"打招呼"_s, [this] {
        // These places are 0.17 apart, below CONTACT, so _meet finds the two close. If they were
        // touching already, the button does not add to the count.
        room_points[1] = QPointF(0.56, 0.62);
        room_points[0] = QPointF(0.39, 0.62);
        _arrange();
        _meet();
    });
}

void ActivitiesPanel::_save_relation(const QString& kind, const QString& line)
{
    // The copy is taken before the change so a failed save can restore it. Starting from the
    // partner's present object keeps the record of the other direction.
    const QJsonObject kept = relations;
    QJsonObject mine = relations.value(partner).toObject();
    // A line of spaces alone is stored empty, so greeting then uses the feeling's own line.
    mine.insert(direction, QJsonObject{{u"kind"_s, kind}, {u"line"_s, line.trimmed()}});
    relations.insert(partner, mine);
    if (!_save_data()) {
        relations = kept;
        _say(u"关系未能保存。"_s);
        return;
    }
    _say(u"已保存这个方向的碰面关系。"_s);
    if (area)
        area->update();
}

// Called on each drag motion in the room, so it must tell a new contact from a lasting one. Moving
// from 0.30 apart to 0.20 counts one meeting; moving on to 0.10 only reports that the two are
// together.
void ActivitiesPanel::_meet()
{
    const QPointF d = room_points[0] - room_points[1];
    const bool close = std::hypot(d.x(), d.y()) < CONTACT;
    if (close && !touching) {
        const QJsonObject kept = meetings;
        const qint64 count = whole_count(meetings.value(partner)) + 1;
        meetings.insert(partner, double(count));
        if (_save_data()) {
            _say(greeting(_tie()) + u"\u3000·\u3000碰面 "_s + QString::number(count) + u" 次"_s);
        } else {
            meetings = kept;
            _say(u"你好呀！这次碰面未能保存。"_s);
        }
    } else if (close) {
        _say(u"两人正在一起聊天。"_s);
    }
    // Set even when the save failed, so the next motion does not try to count the same contact
    // again.
    touching = close;
    if (area)
        area->update();
}

FigureSurface* ActivitiesPanel::_surface(int min_height)
{
    auto* surface = new FigureSurface;
    surface->setObjectName(u"surface"_s);
    // Dragged by the pointer, so a screen reader names it after its page.
    surface->setAccessibleName(TABS.value(active));
    surface->setMinimumHeight(std::max(210, min_height));
    surface->input = [this](QEvent* e) { return _stage_input(e); };
    surface->arrange = [this] { _arrange(); };
    body_->addWidget(surface, 1);
    area = surface;
    return surface;
}

void ActivitiesPanel::_arrange()
{
    FigureSurface* surface = area.data();
    if (!surface || (active != 1 && active != 2))
        return;
    const QSizeF box = surface->size();
    // The width counts only up to 1.5 times the height, which keeps figures from outgrowing a
    // wide, low surface. At 600 by 300 the span is 450, so a room figure is 216 wide and 178.2
    // high; centred at (0.26, 0.56) its geometry is (48, 79, 216, 178).
    const double span = std::min(box.width(), box.height() * 1.5);
    for (int i = 0; i < surface->items.size(); ++i) {
        QWidget* child = surface->items[i];
        if (!child)
            continue;
        QPointF p;
        double s = ROOM_SCALE;
        bool square = false;
        if (active == 1) {
            // An item without a position is left where it is, which also keeps the index in range.
            if (i >= int(room_points.size()))
                continue;
            p = room_points[size_t(i)];
        } else {
            if (i >= cast.size())
                continue;
            p = cast[i].pos;
            s = cast[i].scale;
            square = cast[i].is_sticker();
        }
        const double w = span * s;
        const QSizeF size(w, square ? w : w * 0.825);
        const QPointF corner(p.x() * box.width() - size.width() / 2,
                             p.y() * box.height() - size.height() / 2);
        // Sizes rounded on their own, so every figure keeps its proportions.
        child->setGeometry(qRound(corner.x()), qRound(corner.y()), qRound(size.width()), qRound(size.height()));
    }
}

// Turns mouse and touch events into one of four kinds and a point, then acts on the kind. It
// returns false for events it leaves alone, such as those of other mouse buttons.
bool ActivitiesPanel::_stage_input(QEvent* e)
{
    FigureSurface* surface = area.data();
    if (!surface)
        return false;
    enum { PRESS, MOVE, RELEASE, CANCEL } kind;
    QPointF p;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so without this case a quick second
    // grab would not start a drag.
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton)
            return false;
        kind = e->type() == QEvent::MouseButtonRelease ? RELEASE : PRESS;
        p = m->position();
        break;
    }
    // A move carries no button of its own, so there is no button test; without a grabbed item it
    // ends at the dragging check below.
    case QEvent::MouseMove:
        kind = MOVE;
        p = static_cast<QMouseEvent*>(e)->position();
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* t = static_cast<QTouchEvent*>(e);
        if (t->points().isEmpty())
            return true;
        kind = e->type() == QEvent::TouchBegin ? PRESS : e->type() == QEvent::TouchEnd ? RELEASE : MOVE;
        // Only the first touch point steers the drag.
        p = t->points().first().position();
        break;
    }
    case QEvent::TouchCancel:
        kind = CANCEL;
        break;
    default:
        return false;
    }

    // At least one pixel each way, so the division below cannot be by zero.
    const QSizeF box(std::max(1, surface->width()), std::max(1, surface->height()));
    const QPointF unit(p.x() / box.width(), p.y() / box.height());
    // Returns a reference, so a move can write the new centre through it. Callers check placed
    // first, as the index is not checked here.
    auto centre = [&](int i) -> QPointF& {
        return active == 1 ? room_points[size_t(i)] : cast[i].pos;
    };
    auto placed = [&](int i) {
        return active == 1 ? i < int(room_points.size()) : i < cast.size();
    };

    if (kind == PRESS) {
        dragging = -1;
        // Goes from the last item to the first, so where cast items overlap the upper one is
        // grabbed.
        for (int i = int(surface->items.size()) - 1; i >= 0; --i) {
            QWidget* child = surface->items[i];
            if (child && placed(i) && QRectF(child->geometry()).contains(p)) {
                dragging = i;
                // Keeps the grabbed spot under the pointer: a centre at 0.26 pressed at 0.30 gives
                // -0.04, and a move to 0.50 then puts the centre at 0.46.
                drag_offset = centre(i) - unit;
                break;
            }
        }
    } else if (kind == MOVE) {
        if (dragging < 0 || !placed(dragging))
            return true;
        const QPointF next = unit + drag_offset;
        // Only the centre is held inside the surface; a figure's edge may still pass the border.
        centre(dragging) = QPointF(std::clamp(next.x(), 0.04, 0.96), std::clamp(next.y(), 0.06, 0.94));
        _arrange();
        if (active == 1)
            _meet();
    } else if (kind == RELEASE) {
        if (active == 2 && dragging >= 0 && dragging != selected) {
            selected = dragging;
            // The size controls follow the selection; the rebuild waits until
            // this event has been handled.
            QTimer::singleShot(0, this, [this] {
                // The page may have changed before the timer fires.
                if (active == 2)
                    _page(2);
            });
        }
        dragging = -1;
    } else {
        dragging = -1;
    }
    return true;
}

// At 600 by 300 with c at (336, 168) and text 100 wide, the bubble is 126 wide with its corner at
// (332, 36).
QRectF ActivitiesPanel::bubble_rect(QPointF c, QSize size, qreal text_width)
{
    const qreal w = size.width(), h = size.height();
    // On a surface too narrow for the smallest bubble, staying inside wins.
    const qreal width = std::min(std::max(text_width + 26, 90.0), std::min(325.0, w - 14));
    const qreal left = std::clamp(c.x() - 4, 6.0, std::max(6.0, w - width - 6));
    const qreal top = std::max(4.0, c.y() - 0.44 * h);
    return QRectF(left, top, width, 34);
}
