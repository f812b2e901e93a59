/*
 * Tests the page where the user's own figure meets a saved partner, mostly through its buttons,
 * lists and drags, and reads back the panel's room, its status text and the saved file. Point 0
 * belongs to the user's figure and point 1 to the partner, both as fractions of the surface. Most
 * cases turn on these points and on the touching flag: a meeting is counted when the flag goes
 * from off to on, so a second count needs the figures parted or the partner changed first. Some
 * tests set up a second panel to see what was stored.
 */
#include "activities_fixture.h"

#include "../recipe/store_fixture.h"

#include "activities/room_draw.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {

// A panel with two saved partners, showing the room with the first one.
struct Room : PanelFixture {
    // Both partners are saved before `current` becomes the heart face, so the user's look differs
    // from both saved looks and a mix-up of the two figures shows in the comparisons. Button 0
    // belongs to the first saved entry.
    Room()
    {
        show();
        save_as(look_with("style", "bob"), u"甲"_s);
        save_as(look_with("style", "curl"), u"乙"_s);
        current = look_with("face", "heart");
        nth_button(panel.get(), u"碰面"_s, 0)->click();
        settle();
    }
    FigureSurface* surface() const { return panel->findChild<FigureSurface*>(); }
    QString partner_id(int i) const { return panel->gallery().book()[i].id; }
    double meetings() const { return panel->room().meetings().value(panel->room().partner()).toDouble(); }
    void choose(const char* name, int index)
    {
        auto* list = panel->findChild<QComboBox*>(QString::fromUtf8(name));
        QVERIFY(list);
        list->setCurrentIndex(index);
        // setCurrentIndex() called from code does not emit activated(), which Qt keeps for a
        // choice made by the user. The signal is therefore sent by hand, or a slot connected to it
        // would not run.
        emit list->activated(index);
        settle();
    }
    // `feeling` is an index in the list, where 0 is 喜欢 and 1 is 尴尬. Both controls are filled
    // before the button is pressed, so that the feeling and the line go into the same record.
    void save_relation(int feeling, const QString& line)
    {
        auto* kinds = panel->findChild<QComboBox*>(u"Feeling"_s);
        QVERIFY(kinds);
        kinds->setCurrentIndex(feeling);
        panel->findChild<QLineEdit*>(u"Greeting"_s)->setText(line);
        QVERIFY(press(panel.get(), u"保存关系"_s));
        settle();
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table from which the slot of the same name fetches its rows.
class TestMeetingRoom : public QObject {
    Q_OBJECT
private slots:
    void partner_comes_with_exactly_two_figures();
    void the_two_directions_are_kept_apart();
    void greeting_holds_80_characters_data();
    void greeting_holds_80_characters();
    void greeting_counts_once();
    void a_drag_counts_one_meeting_data();
    void a_drag_counts_one_meeting();
    void figures_stay_on_the_surface_data();
    void figures_stay_on_the_surface();
    void bubble_stays_inside_data();
    void bubble_stays_inside();
    void long_greeting_is_cut_at_the_bubble_edge();
    void shadows_lie_under_what_the_figures_show_data();
    void shadows_lie_under_what_the_figures_show();
    void removed_partner_falls_back_to_the_first_entry();
    void failed_saves_restore_the_store();
    void empty_gallery_has_no_room();
};

void TestMeetingRoom::partner_comes_with_exactly_two_figures()
{
    Room r;
    // Page 1 is the room; page 0 is the gallery, to which the removal test goes back.
    QCOMPARE(r.panel->active(), 1);
    QCOMPARE(r.panel->room().partner(), r.partner_id(0));
    QVERIFY(r.surface());
    QCOMPARE(r.surface()->items.size(), 2);
    // The surface's own list and its child widgets must agree. A figure left over from an earlier
    // build would turn up here as a third child.
    QCOMPARE(r.surface()->findChildren<PortraitFigure*>().size(), 2);
    auto* me = qobject_cast<PortraitFigure*>(r.surface()->item(0));
    auto* partner = qobject_cast<PortraitFigure*>(r.surface()->item(1));
    QVERIFY(me && partner);
    QCOMPARE(me->look, r.current);
    QCOMPARE(partner->look, r.panel->gallery().book()[0].look);
    QVERIFY(!partner->background);
    // Qt hands mouse events over the partner's widget to what lies beneath it, so the figure does
    // not keep them from the surface that handles the drag.
    QVERIFY(partner->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Both pictures arrive, each with its figure on a transparent ground.
    QTRY_VERIFY_WITH_TIMEOUT(me->ready() && partner->ready(), 30000);
    for (PortraitFigure* figure : {me, partner}) {
        const QImage picture = figure->picture();
        QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
        // An entirely empty picture would also pass the check for a transparent corner, so the
        // drawn part must span more than a third of the width.
        QVERIFY(used_rect(picture).width() > picture.width() / 3);
    }
    QVERIFY(me->picture() != partner->picture());
    // Figures are centred on their points, the portrait's proportions kept.
    const QRect g = partner->geometry();
    QCOMPARE(g.center().x(), int(0.74 * r.surface()->width()));
    // The height is 0.825 of the width, give or take one pixel for rounding: a figure 200 wide is
    // 164 to 166 high.
    QVERIFY2(qAbs(g.height() - g.width() * 0.825) <= 1, qPrintable(QStringLiteral("%1x%2").arg(g.width()).arg(g.height())));

    // Choosing the other partner from the list resets the points.
    r.panel->room().place(0, QPointF(0.5, 0.5));
    // Figure 0 has been moved to the middle by now. Without that the points would already equal
    // ROOM_START, and a missing reset would go unseen.
    r.choose("Partner", 1);
    QCOMPARE(r.panel->room().partner(), r.partner_id(1));
    QCOMPARE(r.panel->room().points(), MeetingRoom::ROOM_START);
    QCOMPARE(qobject_cast<PortraitFigure*>(r.surface()->item(1))->look, r.panel->gallery().book()[1].look);
}

void TestMeetingRoom::the_two_directions_are_kept_apart()
{
    Room r;
    // The blanks around the line are part of the test: the record must hold it trimmed, as 早上好.
    r.save_relation(0, u"  早上好 "_s);
    QCOMPARE(r.status(), u"已保存这个方向的碰面关系。"_s);
    r.choose("Direction", 1);
    QCOMPARE(r.panel->room().direction(), u"in"_s);
    // Nothing saved yet in this direction: the default record shows.
    QCOMPARE(r.panel->findChild<QLineEdit*>(u"Greeting"_s)->text(), QString());
    r.save_relation(1, u"嗯……"_s);
    r.choose("Direction", 0);
    QCOMPARE(r.panel->findChild<QLineEdit*>(u"Greeting"_s)->text(), u"早上好"_s);
    QCOMPARE(r.panel->findChild<QComboBox*>(u"Feeling"_s)->currentText(), u"喜欢"_s);
    // Relations are keyed by partner id and then by direction, so the record saved under `in` must
    // leave the earlier one under `out` as it was.
    const QJsonObject mine = r.panel->room().relations().value(r.partner_id(0)).toObject();
    QCOMPARE(mine.value(u"out"_s).toObject().value(u"line"_s).toString(), u"早上好"_s);
    QCOMPARE(mine.value(u"in"_s).toObject().value(u"kind"_s).toString(), u"尴尬"_s);

    // This panel shares no object with the first one, so equal relations must have come by way of
    // the store.
    ActivitiesPanel again;
    again.setup([] { return Look(); }, [](const Look&) { return true; });
    QCOMPARE(again.room().relations(), r.panel->room().relations());
}

void TestMeetingRoom::greeting_holds_80_characters_data()
{
    character_kinds();
}

void TestMeetingRoom::greeting_holds_80_characters()
{
    QFETCH(QString, one);
    Room r;
    auto* field = r.panel->findChild<QLineEdit*>(u"Greeting"_s);
    QVERIFY(field);
    // After 79 characters two more are typed: the 80th must still fit and the 81st must be
    // dropped. The limit counts repeats of `one`, which matters for a character that takes more
    // than one QChar.
    type_characters(field, one.repeated(79));
    QCOMPARE(field->text(), one.repeated(79));
    type_characters(field, one.repeated(2));
    QCOMPARE(field->text(), one.repeated(80));
    QVERIFY(press(r.panel.get(), u"保存关系"_s));
    r.settle();
    QCOMPARE(r.panel->room().tie().line, one.repeated(80));
}

void TestMeetingRoom::greeting_counts_once()
{
    Room r;
    r.save_relation(0, u"你来啦"_s);
    QVERIFY(press(r.panel.get(), u"打招呼"_s));
    QCOMPARE(r.meetings(), 1.0);
    QCOMPARE(r.status(), u"你来啦\u3000·\u3000碰面 1 次"_s);
    // A greeting does more than speak: it puts both figures side by side at one height, 0.17 of
    // the width apart, and marks them as touching.
    QVERIFY(r.panel->room().touching());
    QCOMPARE(r.panel->room().points()[0], QPointF(0.39, 0.62));
    QCOMPARE(r.panel->room().points()[1], QPointF(0.56, 0.62));
    QVERIFY(press(r.panel.get(), u"打招呼"_s));
    // The figures still touch, so the second greeting leaves the count alone and reports that they
    // are already talking.
    QCOMPARE(r.meetings(), 1.0);
    QCOMPARE(r.status(), u"两人正在一起聊天。"_s);

    // The default record of the other partner greets with its kind's line.
    r.choose("Partner", 1);
    QVERIFY(press(r.panel.get(), u"打招呼"_s));
    // Changing the partner ended the touching, so this greeting counts again. It says 1 and not 2
    // because counts are kept per partner.
    QCOMPARE(r.status(), u"很高兴见到你！\u3000·\u3000碰面 1 次"_s);
    r.settle();

    ActivitiesPanel again;
    again.setup([] { return Look(); }, [](const Look&) { return true; });
    QCOMPARE(again.room().meetings().value(r.partner_id(0)).toDouble(), 1.0);
    QCOMPARE(again.room().meetings().value(r.partner_id(1)).toDouble(), 1.0);
}

void TestMeetingRoom::a_drag_counts_one_meeting_data()
{
    QTest::addColumn<bool>("touch");
    QTest::newRow("mouse") << false;
    QTest::newRow("touch") << true;
}

void TestMeetingRoom::a_drag_counts_one_meeting()
{
    QFETCH(bool, touch);
    Room r;
    FigureSurface* s = r.surface();
    // Figure 1 walks onto figure 0 in many small steps, and wiggles there.
    QList<QPointF> path;
    // Going from 0.74 to 0.30 in steps of 0.02 takes some twenty moves, and then x swings between
    // 0.30 and 0.31. Several of these moves find the figures already together, so counting per
    // move instead of per contact would give more than 1.
    for (double x = 0.74; x >= 0.30; x -= 0.02)
        path << at(s, QPointF(x, 0.56));
    for (int i = 0; i < 6; ++i)
        path << at(s, QPointF(0.30 + 0.01 * (i % 2), 0.56));
    drag(s, path, touch);
    QCOMPARE(r.meetings(), 1.0);
    QVERIFY(r.panel->room().touching());
    // The value -1 stands for no figure held: the release has ended the drag.
    QCOMPARE(r.panel->dragging(), -1);

    // Apart and together again: a second meeting.
    drag(s, {at(s, QPointF(0.30, 0.56)), at(s, QPointF(0.70, 0.56))}, touch);
    QVERIFY(!r.panel->room().touching());
    QCOMPARE(r.meetings(), 1.0);
    drag(s, {at(s, QPointF(0.70, 0.56)), at(s, QPointF(0.35, 0.56))}, touch);
    QCOMPARE(r.meetings(), 2.0);
    // The dragged figure keeps the offset at which it was taken.
    QVERIFY(qAbs(r.panel->room().points()[1].x() - 0.35) < 0.02);
}

void TestMeetingRoom::figures_stay_on_the_surface_data()
{
    // Points are held within 0.04 to 0.96 across and 0.06 to 0.94 down, even when the pointer
    // leaves the surface. The first four rows break one limit and leave the other axis at 0.5; the
    // corner row breaks two.
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("left") << QPointF(-0.5, 0.5) << QPointF(0.04, 0.5);
    QTest::newRow("right") << QPointF(1.7, 0.5) << QPointF(0.96, 0.5);
    QTest::newRow("top") << QPointF(0.5, -0.3) << QPointF(0.5, 0.06);
    QTest::newRow("bottom") << QPointF(0.5, 1.4) << QPointF(0.5, 0.94);
    QTest::newRow("corner") << QPointF(2, 2) << QPointF(0.96, 0.94);
}

void TestMeetingRoom::figures_stay_on_the_surface()
{
    QFETCH(QPointF, to);
    QFETCH(QPointF, expected);
    Room r;
    FigureSurface* s = r.surface();
    // Taken at its centre, so the point follows the pointer exactly.
    const QPointF start = at(s, MeetingRoom::ROOM_START[0]);
    // What is left between the figure's point and the pressed position, as a fraction of the
    // surface. Taking it off the target makes the point itself, not the pointer, aim at `to`.
    const QPointF offset = r.panel->room().points()[0] - QPointF(start.x() / s->width(), start.y() / s->height());
    drag(s, {start, at(s, to - offset)}, false);
    QVERIFY(qAbs(r.panel->room().points()[0].x() - expected.x()) < 1e-9);
    QVERIFY(qAbs(r.panel->room().points()[0].y() - expected.y()) < 1e-9);
}

void TestMeetingRoom::bubble_stays_inside_data()
{
    // On a surface 600 wide the rows fit this sum: the width is the text plus 26, held to 90..325,
    // the left edge is the speaker's x less 4, and the top is its y less 132. The bubble is then
    // pushed inside: for x 300 and text 900, 296 + 325 would pass 594, so the left edge becomes
    // 594 - 325 = 269.
    QTest::addColumn<QPointF>("speaker");
    QTest::addColumn<qreal>("text");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("short text grows to the least width") << QPointF(100, 200) << 20.0 << QRectF(96, 68, 90, 34);
    QTest::newRow("near the right edge") << QPointF(590, 200) << 100.0 << QRectF(600 - 126 - 6, 68, 126, 34);
    QTest::newRow("near the left edge") << QPointF(2, 200) << 100.0 << QRectF(6, 68, 126, 34);
    QTest::newRow("long text at most 325") << QPointF(300, 200) << 900.0 << QRectF(269, 68, 325, 34);
    QTest::newRow("high up stays 4 below the top") << QPointF(300, 40) << 100.0 << QRectF(296, 4, 126, 34);
}

void TestMeetingRoom::bubble_stays_inside()
{
    QFETCH(QPointF, speaker);
    QFETCH(qreal, text);
    QFETCH(QRectF, expected);
    QCOMPARE(MeetingRoom::bubble_rect(speaker, QSize(600, 300), text), expected);
    // On a narrow surface the width gives way first.
    const QRectF narrow = MeetingRoom::bubble_rect(speaker, QSize(200, 300), 900);
    // 186 is the surface width of 200 less 14. This limit overrides the usual maximum of 325, and
    // the bubble still keeps 6 clear on both sides.
    QCOMPARE(narrow.width(), 186.0);
    QVERIFY(narrow.left() >= 6 && narrow.right() <= 194);
}

void TestMeetingRoom::long_greeting_is_cut_at_the_bubble_edge()
{
    Room r;
    // Forty full-width characters are far wider than the widest bubble, so the line has to be cut.
    r.save_relation(0, QString(40, QChar(u'啊')));
    // The speaker stands at the right edge.
    r.panel->room().set_points({QPointF(0.96, 0.62), QPointF(0.80, 0.62)});
    r.panel->room().set_touching(true);
    const QSize size = r.surface()->size();
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it needs a fill before anything is painted on it.
    picture.fill(Qt::black);
    {
        QPainter p(&picture);
        draw_room(p, size, r.panel->room(), r.surface(), r.panel->font());
    }
    QFont font = r.panel->font();
    font.setPixelSize(15);
    // The huge text width asks for the widest bubble there is. The drawn greeting also exceeds the
    // limit, so both lead to the same rectangle without measuring the text.
    const QRectF bubble = MeetingRoom::bubble_rect(
        QPointF(0.96 * size.width(), 0.62 * size.height()), size, 1e6);
    QCOMPARE(bubble.right(), size.width() - 6.0);
    // The bubble is 34 high, so 17 down is its middle row. The pixel 4 in from the right edge lies
    // beyond the cut and gives the plain fill colour to compare with.
    const int mid = int(bubble.top() + 17);
    const QRgb fill = picture.pixel(int(bubble.right()) - 4, mid);
    // Text covers the body of the bubble, and nothing of it passes the cut.
    int inked = 0;
    for (int x = int(bubble.left()) + 10; x < int(bubble.right()) - 8; ++x)
        for (int y = int(bubble.top()) + 8; y < int(bubble.top()) + 27; ++y)
            inked += picture.pixel(x, y) != fill;
    // Without this lower bound a bubble with no text at all would pass the loop below.
    QVERIFY(inked > 400);
    for (int x = int(bubble.right()) - 6; x < int(bubble.right()) - 2; ++x)
        for (int y = int(bubble.top()) + 8; y < int(bubble.top()) + 27; ++y)
            QCOMPARE(picture.pixel(x, y), fill);
}

void TestMeetingRoom::shadows_lie_under_what_the_figures_show_data()
{
    QTest::addColumn<Look>("look");
    QTest::addColumn<QPointF>("place");
    // The default look shows no legs: its lowest pixel is well above its
    // box's lower edge. Long legs reach nearly down to that edge. Where it
    // starts, the default figure ends above the floor line.
    QTest::newRow("no legs, on the floor") << Look() << QPointF(0.3, 0.7);
    QTest::newRow("no legs, where it starts") << Look() << MeetingRoom::ROOM_START[0];
    QTest::newRow("long legs") << look_with("legs", "long") << QPointF(0.3, 0.62);
}

void TestMeetingRoom::shadows_lie_under_what_the_figures_show()
{
    QFETCH(Look, look);
    QFETCH(QPointF, place);
    Room r;
    r.current = look;
    // The partner is chosen again after `current` changed, so that the room is set up with the new
    // look. It comes before place(), since choosing a partner can put the points back to their
    // start.
    r.choose("Partner", 0);
    r.panel->room().place(0, place);
    // place() changes the point alone, and the figure's geometry is read further down, so the
    // surface is arranged in between.
    r.surface()->arrange();
    auto* figure = qobject_cast<PortraitFigure*>(r.surface()->item(0));
    QVERIFY(figure);
    QTRY_VERIFY_WITH_TIMEOUT(figure->ready(), 30000);
    const QSize size = r.surface()->size();
    // The room with and without the figures: what differs is their shadows.
    const auto room = [&] {
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::black);
        {
            QPainter p(&picture);
            draw_room(p, size, r.panel->room(), r.surface(), r.panel->font());
        }
        return picture;
    };
    const QImage with = room();
    // Emptying the list hides the figures from draw_room() but does not delete the widgets. The
    // list is put back right after the second picture, because `figure` is still used.
    const auto items = std::exchange(r.surface()->items, {});
    const QImage without = room();
    r.surface()->items = items;
    const QRect box = figure->geometry();
    int top = -1, bottom = -1;
    // Scans the one column through the middle of the figure: `top` keeps the first row that
    // differs and `bottom` the last.
    for (int y = 0; y < size.height(); ++y)
        if (with.pixel(box.center().x(), y) != without.pixel(box.center().x(), y)) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    QVERIFY2(top >= 0, "no shadow under the figure");
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge below
    // the feet. With the box at 100 and the lowest drawn row at 149, the feet are at 250.
    const int feet = box.top() + used_rect(figure->picture()).bottom() + 1;
    // The middle of the shadow must be within 4 pixels of the feet: rows 240 to 256 have their
    // middle at 248, which fits feet at 250.
    QVERIFY2(qAbs((top + bottom) / 2.0 - feet) <= 4,
             qPrintable(QStringLiteral("shadow %1..%2, feet at %3").arg(top).arg(bottom).arg(feet)));
}

void TestMeetingRoom::removed_partner_falls_back_to_the_first_entry()
{
    Room r;
    r.choose("Partner", 1);
    QVERIFY(press(r.panel.get(), u"打招呼"_s));
    QVERIFY(r.panel->room().touching());
    // Taken after the greeting has moved the figures, so these points differ from ROOM_START and
    // the later comparison can tell kept points from reset ones.
    const auto points = r.panel->room().points();
    const QString first = r.partner_id(0);
    QVERIFY(press(r.panel.get(), u"作品册"_s));
    QCOMPARE(r.panel->active(), 0);
    QVERIFY(nth_button(r.panel.get(), u"移除"_s, 1));
    nth_button(r.panel.get(), u"移除"_s, 1)->click();
    r.settle();
    QVERIFY(press(r.panel.get(), u"伙伴碰面"_s));
    QCOMPARE(r.panel->room().partner(), first);
    // Falling back ends the touching but keeps the points, unlike a choice from the list, which
    // resets them.
    QVERIFY(!r.panel->room().touching());
    QCOMPARE(r.panel->room().points(), points);
    QCOMPARE(r.surface()->items.size(), 2);
}

void TestMeetingRoom::failed_saves_restore_the_store()
{
    Room r;
    // The two saved partners are already in the file, so comparing its bytes later shows whether a
    // refused save left them untouched.
    const QByteArray file = read_all(r.store());
    r.block_saves();
    r.save_relation(2, u"哼"_s);
    QCOMPARE(r.status(), u"关系未能保存。"_s);
    QVERIFY(r.panel->room().relations().isEmpty());
    // The controls keep what the user chose.
    QCOMPARE(r.panel->findChild<QLineEdit*>(u"Greeting"_s)->text(), u"哼"_s);

    QVERIFY(press(r.panel.get(), u"打招呼"_s));
    r.settle();
    QCOMPARE(r.status(), u"你好呀！这次碰面未能保存。"_s);
    // The failed save takes the count back, but the figures stay together: the meeting itself took
    // place.
    QVERIFY(!r.panel->room().meetings().contains(r.panel->room().partner()));
    QVERIFY(r.panel->room().touching());
    QCOMPARE(read_all(r.store()), file);
    // Standing together does not try again.
    r.allow_saves();
    // Saving works again, yet the figures never parted, so this press is no new meeting and the
    // lost count is not made up for.
    QVERIFY(press(r.panel.get(), u"打招呼"_s));
    QCOMPARE(r.status(), u"两人正在一起聊天。"_s);
    QVERIFY(!r.panel->room().meetings().contains(r.panel->room().partner()));
}

void TestMeetingRoom::empty_gallery_has_no_room()
{
    // Uses the plain fixture because Room saves two partners, while this test needs a gallery
    // without entries.
    PanelFixture f;
    f.open();
    QVERIFY(press(f.panel.get(), u"伙伴碰面"_s));
    QVERIFY(f.panel->findChildren<FigureSurface*>().isEmpty());
    QStringList texts;
    for (QLabel* l : f.panel->findChildren<QLabel*>())
        texts << l->text();
    QVERIFY(texts.contains(u"先到作品册保存一位伙伴，再邀请来碰面。"_s));
}

// The .moc file is included below because a class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(TestMeetingRoom)
#include "test_meeting_room.moc"
