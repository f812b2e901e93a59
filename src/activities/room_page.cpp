/*
 * Builds the meeting page from the kit's parts and ties its controls to the MeetingRoom, which
 * supplies the partner, the points and the relation. A drag or the greeting button changes the
 * points, then arrange places the widgets and meet reports any contact. Choosing another partner
 * or direction reopens the page, so its fields are filled afresh from the room.
 */
#include "activities/room_page.h"

#include "activities/figure_surface.h"
#include "activities/gallery.h"
#include "activities/meeting_room.h"
#include "activities/page_kit.h"
#include "activities/room_draw.h"
#include "editor/flow_layout.h"

#include "editor/widgets.h"
#include "recipe/text_limit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr double ROOM_SCALE = 0.48;
// The option lists' arrows, in the panel's rose.

} // namespace

// The kit is also the QObject parent, so it deletes a page that still exists when it is destroyed.
RoomPage::RoomPage(PageKit& kit, MeetingRoom& room, Gallery& gallery)
    : QObject(&kit), kit_(kit), room_(room), gallery_(gallery)
{
}

void RoomPage::build()
{
    const QList<GalleryEntry>& book = gallery_.book();
    // A negative index means there is nobody to show, and only the hint is built. The builders
    // below use the index on the book without checking it again.
    const int shown = room_.keep_partner(book);
    if (shown < 0) {
        kit_.label(kit_.body(), u"先到作品册保存一位伙伴，再邀请来碰面。"_s);
        return;
    }
    build_partners(book, shown);
    build_room(book, shown);
    build_relation();
    build_greeting();
}

// The row that chooses the partner, `shown` of `book`.
void RoomPage::build_partners(const QList<GalleryEntry>& book, int shown)
{
    FlowLayout* top = kit_.row();
    kit_.label(top, u"碰面伙伴"_s);
    auto* partners = new ChoiceList;
    partners->setObjectName(u"Partner"_s);
    // A list box would be read by its choice alone; its name says what it chooses.
    partners->setAccessibleName(u"碰面伙伴"_s);
    PageKit::style_field(partners);
    top->addWidget(partners);
    QStringList names;
    for (const GalleryEntry& e : book)
        names << shown_name(e);
    partners_.fill(partners, names, {}, shown);
    connect(partners, &QComboBox::activated, this, [this](int i) {
        // The book is fetched again because this handler runs long after build has returned, and
        // the index must fit the list as it is then.
        const QList<GalleryEntry>& now = gallery_.book();
        if (i < 0 || i >= now.size())
            return;
        room_.choose(now[i].id);
        // The message was about the former partner, so it goes before the page reopens.
        kit_.message.clear();
        kit_.open(1);
    });
}

// The room with the two figures, dragged about on it.
void RoomPage::build_room(const QList<GalleryEntry>& book, int shown)
{
    FigureSurface* surface = kit_.surface(260, [this] { arrange(); });
    surface->draw = [this, surface](QPainter& p, QSize size) {
        draw_room(p, size, room_, surface, kit_.host()->font());
    };
    // Item 0 is the figure from get_look and item 1 the partner, the same order as the room's
    // points. The drawing relies on it too, taking point 1 as the speaker when the direction is
    // "in".
    surface->add_item(kit_.portrait(kit_.get_look()));
    surface->add_item(kit_.portrait(book[shown].look));
    kit_.drag.count = [] { return int(MeetingRoom::ROOM_START.size()); };
    kit_.drag.centre = [this](int i) { return room_.points()[size_t(i)]; };
    kit_.drag.moved = [this](int i, QPointF p) {
        // The point has to be stored first, since arrange and meet both read the room's points.
        room_.place(i, p);
        arrange();
        meet();
    };
    // Drops any handler set before; a release has nothing to do on this page.
    kit_.drag.released = {};
    arrange();
}

// The relation's direction, feeling and line, and its save.
void RoomPage::build_relation()
{
    FlowLayout* settings = kit_.row();
    auto* way = new ChoiceList;
    way->setObjectName(u"Direction"_s);
    way->setAccessibleName(u"关系方向"_s);
    way->addItems({u"我 → 伙伴"_s, u"伙伴 → 我"_s});
    way->setCurrentIndex(room_.direction() == u"in"_s ? 1 : 0);
    PageKit::style_field(way);
    connect(way, &QComboBox::activated, this, [this](int i) {
        room_.set_direction(i == 1 ? u"in"_s : u"out"_s);
        // Reopening fills the feeling and the line from the other direction's record.
        kit_.open(1);
    });
    settings->addWidget(way);

    const RelationRecord tie = room_.tie();
    auto* kind = new ChoiceList;
    kind->setObjectName(u"Feeling"_s);
    kind->setAccessibleName(u"心情"_s);
    kind->addItems(MeetingRoom::feelings());
    // A kind outside the list gives -1 and leaves the box without a choice, which the save button
    // checks for.
    kind->setCurrentIndex(kind->findText(tie.kind));
    PageKit::style_field(kind);
    settings->addWidget(kind);

    auto* line = new QLineEdit(tie.line);
    line->setObjectName(u"Greeting"_s);
    line->setPlaceholderText(u"碰面台词"_s);
    line->setAccessibleName(u"碰面台词"_s);
    // The line edit is the validator's parent and so deletes it.
    line->setValidator(new CharacterLimit(80, line));
    line->setMinimumWidth(153);
    PageKit::style_field(line);
    settings->addWidget(line);

    kit_.button(settings, u"保存关系"_s, [this, kind, line] {
        // A stored kind the list does not know stays as it was.
        const QString chosen = kind->currentIndex() >= 0 ? kind->currentText() : room_.tie().kind;
        save_relation(chosen, line->text());
    });
}

// The hint, and the button that makes the two meet.
void RoomPage::build_greeting()
{
    kit_.label(kit_.body(), u"拖动角色靠近，或点击「打招呼」。"_s);
    FlowLayout* actions = kit_.row();
    kit_.button(actions, u"打招呼"_s, [this] {
        room_.greet();
        arrange();
        meet();
    });
}

// The success message follows the call directly, without waiting on the callback, which speaks
// only on failure. Both paths repaint, because while the two touch the bubble is drawn from the
// relation.
void RoomPage::save_relation(const QString& kind, const QString& line)
{
    room_.save_relation(kind, line, [this](bool ok) {
        if (ok)
            return;
        kit_.say(u"关系未能保存。"_s);
        if (FigureSurface* area = kit_.area())
            area->update();
    });
    kit_.say(u"已保存这个方向的碰面关系。"_s);
    if (FigureSurface* area = kit_.area())
        area->update();
}

// A new contact shows the greeting and the count, a lasting one a fixed line. With no contact
// nothing is said, so the last message stays. The repaint comes in every case, as the bubble
// appears and goes with touching.
void RoomPage::meet()
{
    const MeetingRoom::Meeting meeting = room_.meet([this](bool ok) {
        if (!ok)
            kit_.say(u"你好呀！这次碰面未能保存。"_s);
    });
    if (meeting.contact == MeetingRoom::Contact::Met)
        kit_.say(MeetingRoom::greeting(room_.tie()) + u"\u3000·\u3000碰面 "_s + QString::number(meeting.count) +
                 u" 次"_s);
    else if (meeting.contact == MeetingRoom::Contact::Together)
        kit_.say(u"两人正在一起聊天。"_s);
    if (FigureSurface* area = kit_.area())
        area->update();
}

void RoomPage::arrange()
{
    FigureSurface* surface = kit_.area();
    if (!surface)
        return;
    // Stops at the shorter of the two lists, so an item without a point is not placed, and skips
    // items that are null.
    for (int i = 0; i < surface->items.size() && i < int(room_.points().size()); ++i)
        if (QWidget* child = surface->items[i])
            PageKit::place(child, surface->size(), room_.points()[size_t(i)], ROOM_SCALE, false);
}
