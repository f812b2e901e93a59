/*
 * Feeds pointer events to an EditorWindow and checks the marks, warp offsets and pictures that the
 * drawing tools leave behind. Points are given in model units; helpers map them to the widget and
 * play a press, the motion and a release through on_draw_input(). A test picks the category and
 * the tool first, because these decide which layer is changed and how. History sizes are checked
 * throughout: a gesture that changes something is one step, and one that hits nothing is none.
 */
#include "editor_fixture.h"

#include "editor/contour_mode.h"
#include "editor/ink_tools.h"
#include "render/portrait_view.h"

#include <QJsonArray>
#include <QLabel>

namespace {

using P = EditorWindow::Pointer;

// Uses the portrait's current size, the same one picture() renders at, so a mapped point also
// addresses the matching pixel of that image.
QPointF widget_at(EditorWindow& w, QPointF model)
{
    return w.portrait()->base_transform(w.portrait()->size()).map(model);
}

// A left-button drag through model points: press at the first, motion
// through the rest, release at the last.
void drag(EditorWindow& w, const QList<QPointF>& model, Qt::MouseButton button = Qt::LeftButton)
{
    // The list must not be empty. With one point this is a click: press and release at the same
    // spot with no motion between. Otherwise the last point arrives twice, as motion and as
    // release, and is expected in the mark just once.
    w.on_draw_input(P::Press, widget_at(w, model.first()), button);
    for (qsizetype i = 1; i < model.size(); ++i)
        w.on_draw_input(P::Move, widget_at(w, model.at(i)), Qt::NoButton);
    w.on_draw_input(P::Release, widget_at(w, model.last()), button);
}

// Numbers are printed with six significant digits by default, so tiny floating-point remainders
// from the mapping do not show. Two points come out as "110,145 121,131".
QString points_text(const QList<QPointF>& points)
{
    QStringList parts;
    for (QPointF p : points)
        parts << u"%1,%2"_s.arg(p.x()).arg(p.y());
    return parts.join(u' ');
}

QImage picture(EditorWindow& w)
{
    return w.portrait()->render_image(w.portrait()->size());
}

// LASSO is closed, its last point repeating the first. LOOP is a box over x 119 to 147 and y 126
// to 142, which holds LASSO points 1, 2 and 3 and leaves the others outside. The local tools are
// checked against that split.
const QList<QPointF> LASSO = {{110, 145}, {121, 131}, {133, 140}, {146, 132},
                              {159, 145}, {152, 172}, {114, 170}, {110, 145}};
const QList<QPointF> LOOP = {{119, 126}, {147, 126}, {147, 142}, {119, 142}, {119, 126}};

} // namespace

class TestInkTools : public QObject {
    Q_OBJECT
private slots:
    void lasso_then_local_tools();
    void brush_marks_hold_the_brush_settings();
    void mirrored_clicks_and_one_undo_per_stroke();
    void stroke_points_are_rounded_half_away_from_zero();
    void points_follow_the_layer_only_in_the_pattern_tab();
    void handle_drag_and_undo_restore_the_picture();
    void mirrored_handle_drags_data();
    void mirrored_handle_drags();
    void control_point_drags_a_hole_point();
    void smooth_contour_cuts_corners();
    void select_and_outline_tab_change_nothing();
};

// The local tools work on a contour that already exists, so a lasso is drawn first and then
// reworked inside a second loop.
void TestInkTools::lasso_then_local_tools()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"accessory"_s);
    w.set_tool(ToolId::Lasso);
    drag(w, LASSO);
    QCOMPARE(w.document().history().size(), 1);
    const QList<Mark>& marks = w.look().marks(u"accessory"_s);
    QCOMPARE(marks.size(), 1);
    QCOMPARE(points_text(marks.first().points()), points_text(LASSO));
    // The keys come sorted. There is no "edge" among them: drawn outside the custom contour mode,
    // a lasso is a plain mark and not the layer's outline.
    QCOMPARE(marks.first().keys(), (QStringList{u"color"_s, u"feather"_s, u"mirror"_s, u"mosaic"_s,
                                                u"points"_s, u"radius"_s, u"tool"_s}));
    QCOMPARE(marks.first().tool(), u"套索"_s);
    QCOMPARE(marks.first().color(), u"#e686a3ff"_s);
    const QString text = QString::fromUtf8(json_text(w.look()));
    QVERIFY2(text.contains(u"[[110,145],[121,131],[133,140]"_s), qPrintable(text));

    w.set_tool(ToolId::Round);
    drag(w, LOOP);
    QCOMPARE(w.document().history().size(), 2);
    // The loop is a selection for the length of the gesture; it must be cleared on release and
    // never end up as a mark.
    QVERIFY(w.state().selection_loop().isEmpty());
    const QList<QPointF> smoothed = w.look().marks(u"accessory"_s).first().points();
    // Rounding moves points without adding or removing any. Point 2 lies inside the loop and
    // moves, points 0 and 5 lie outside and stay.
    QCOMPARE(smoothed.size(), LASSO.size());
    QVERIFY(smoothed.at(2) != LASSO.at(2));
    QCOMPARE(smoothed.at(0), LASSO.at(0));
    QCOMPARE(smoothed.at(5), LASSO.at(5));

    // A loop around nothing records nothing.
    drag(w, {{300, 300}, {320, 300}, {320, 320}});
    QCOMPARE(w.document().history().size(), 2);

    // Takes the rounding back, so that straightening starts from the lasso as drawn.
    w.undo();
    w.set_tool(ToolId::Straighten);
    drag(w, LOOP);
    const QList<QPointF> straight = w.look().marks(u"accessory"_s).first().points();
    // Straightening drops points inside the loop. Those outside stay, and the contour must still
    // end where it begins.
    QVERIFY(straight.size() < LASSO.size());
    QCOMPARE(straight.first(), LASSO.at(0));
    QVERIFY(straight.contains(LASSO.at(5)));
    QCOMPARE(straight.last(), straight.first());
}

// A mark carries its own copy of the brush settings, so changing the brush later does not alter
// strokes already drawn.
void TestInkTools::brush_marks_hold_the_brush_settings()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"bg"_s);
    w.set_tool(ToolId::Brush);
    w.state().set_brush_radius(9);
    w.state().set_mosaic(6);
    w.state().set_feather(80);
    w.state().set_brush_color(QColor(1, 2, 3, 128));
    drag(w, {{60, 60}, {80, 70}, {100, 60}});
    const Mark soft = w.look().marks(u"bg"_s).first();
    QCOMPARE(soft.radius(), 9.0);
    QCOMPARE(soft.mosaic(), 6.0);
    QCOMPARE(soft.feather(), 80.0);
    // Alpha comes last in the stored text: 1, 2, 3 and 128 give 01, 02, 03 and 80.
    QCOMPARE(soft.color(), u"#01020380"_s);
    QVERIFY(!soft.mirror());
    const QImage soft_picture = picture(w);

    // The same stroke is drawn again with the same radius and colour. Only mosaic and feather
    // differ, so a changed picture shows that the rendering uses them.
    w.undo();
    w.state().set_mosaic(1);
    w.state().set_feather(0);
    drag(w, {{60, 60}, {80, 70}, {100, 60}});
    QVERIFY(picture(w) != soft_picture);
}

// Mirroring is a flag on the mark. A click stores one mark with one point, not a second mark for
// the other side, and the reflection appears when the picture is rendered.
void TestInkTools::mirrored_clicks_and_one_undo_per_stroke()
{
    DataDir data;
    EditorWindow w;
    w.state().set_mirror(true);
    for (const QString& layer : {u"style"_s, u"face"_s, u"accessory"_s}) {
        w.choose_group(layer);
        w.set_tool(ToolId::Brush);
        drag(w, {{150, 120}});
        QCOMPARE(w.look().marks(layer).size(), 1);
        QVERIFY(w.look().marks(layer).first().mirror());
        QCOMPARE(w.look().marks(layer).first().points().size(), 1);
    }
    // One step per layer, so a single undo removes the accessory mark and leaves the other two
    // layers alone.
    QCOMPARE(w.document().history().size(), 3);
    w.undo();
    QVERIFY(!w.look().has_marks(u"accessory"_s));
    QCOMPARE(w.look().marks(u"style"_s).size(), 1);
    QCOMPARE(w.look().marks(u"face"_s).size(), 1);

    // With mirror on and zoom 0.78, a stroke around (38, 40) on "bg" shows on both sides.
    w.choose_group(u"bg"_s);
    w.document().edit([&](LookEdit& l) { l.insert(u"zoom"_s, 0.78); });
    w.set_tool(ToolId::Brush);
    w.state().set_brush_color(QColor(0, 0, 0));
    drag(w, {{37, 40}, {38, 39}, {39, 40}, {38, 41}, {37, 40}});
    const QImage image = picture(w);
    // 38 and 362 lie equally far from x = 200. Both are sampled half a unit further on, inside the
    // small stroke and inside its reflection.
    for (QPointF p : {QPointF(38.5, 40.5), QPointF(362.5, 40.5)})
        QCOMPARE(image.pixelColor(widget_at(w, p).toPoint()), QColor(0, 0, 0));
}

// Strokes are stored in whole model units. The eraser is used here, so its strokes go through the
// same rounding as the brush's.
void TestInkTools::stroke_points_are_rounded_half_away_from_zero()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"bg"_s);
    w.set_tool(ToolId::Eraser);
    // Model points within a hair of the halves, so the mapping to and from
    // the widget cannot tip them across.
    drag(w, {{10.5001, 20.4999}, {-3.5001, 7.25}, {399.5001, 300.75}});
    // 10.5001 becomes 11, 20.4999 becomes 20 and -3.5001 becomes -4. The negative value is kept,
    // not clamped to 0.
    QCOMPARE(points_text(w.look().marks(u"bg"_s).first().points()), u"11,20 -4,7 400,301"_s);
    // Other buttons draw nothing.
    drag(w, {{50, 50}, {60, 60}}, Qt::RightButton);
    QCOMPARE(w.look().marks(u"bg"_s).size(), 1);
    QCOMPARE(w.document().history().size(), 1);
}

// The same spot is drawn twice, outside and inside the pattern tab, on a layer that is scaled and
// shifted. The two stored points show which coordinates were used.
void TestInkTools::points_follow_the_layer_only_in_the_pattern_tab()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"accessory"_s);
    // Size 200 doubles the layer about (200, 180), and accX then shifts it by 10.
    w.document().edit([&](LookEdit& l) { l.insert(u"accSize"_s, 200); });
    w.document().edit([&](LookEdit& l) { l.insert(u"accX"_s, 10); });
    w.set_tool(ToolId::Brush);
    // Outside the custom mode the model point is stored as it is.
    drag(w, {{120, 100}});
    // In its pattern tab it is taken back through the layer's transform:
    // p -> 2 p - (200, 180) + (10, 0).
    w.contour_mode()->on = true;
    w.contour_mode()->tab = u"图案"_s;
    drag(w, {{120, 100}});
    QCOMPARE(points_text(w.look().marks(u"accessory"_s).at(0).points()), u"120,100"_s);
    // The inverse for (120, 100): x = (120 + 200 - 10) / 2 = 155 and y = (100 + 180) / 2 = 140.
    QCOMPARE(points_text(w.look().marks(u"accessory"_s).at(1).points()), u"155,140"_s);
}

// Dragging a handle stores an offset under warp, then the layer, then the handle's index as text.
// Undo has to restore both the look and the rendered pixels.
void TestInkTools::handle_drag_and_undo_restore_the_picture()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"fringe"_s);
    w.set_tool(ToolId::Node);
    const QImage before = picture(w);
    const Look look_before = w.look();
    const QList<QPointF> handles = w.portrait()->hair_handles(u"fringe"_s);
    QCOMPARE(handles.size(), 8);
    const QPointF h = handles.at(3);
    drag(w, {h, h + QPointF(10, -6), h + QPointF(21, -13)});
    QCOMPARE(w.document().history().size(), 1);
    const QJsonArray offset =
        w.look().value(u"warp"_s).toObject().value(u"fringe"_s).toObject().value(u"3"_s).toArray();
    QCOMPARE(offset.size(), 2);
    // The offset is the whole way from the press to the last point, (21, -13), not the sum of the
    // motions. Unlike stroke points it is not rounded, hence the tolerance.
    QVERIFY(std::abs(offset.at(0).toDouble() - 21) < 1e-6);
    QVERIFY(std::abs(offset.at(1).toDouble() + 13) < 1e-6);
    QVERIFY(picture(w) != before);
    // Motion after the release moves nothing.
    w.on_draw_input(P::Move, widget_at(w, h + QPointF(40, 40)), Qt::NoButton);
    QCOMPARE(
        w.look().value(u"warp"_s).toObject().value(u"fringe"_s).toObject().value(u"3"_s).toArray(),
        offset);

    w.undo();
    QCOMPARE(w.look(), look_before);
    QVERIFY(picture(w) == before);

    // A press on nothing records nothing.
    drag(w, {{5, 320}, {20, 320}});
    // Zero, because the undo above took back the only step.
    QCOMPARE(w.document().history().size(), 0);
}

// Every row is dragged by (6, -4). The partner handle gets the same y and the opposite x. Handle 1
// sits on the axis and is its own partner, so its x comes out as 0.
void TestInkTools::mirrored_handle_drags_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<QString>("expected");
    QTest::newRow("corner 0 moves 2 the other way") << 0 << u"0=6,-4 2=-6,-4"_s;
    QTest::newRow("middle 1 moves only up and down") << 1 << u"1=0,-4"_s;
    QTest::newRow("side 7 moves 3") << 7 << u"3=-6,-4 7=6,-4"_s;
}

void TestInkTools::mirrored_handle_drags()
{
    QFETCH(int, handle);
    QFETCH(QString, expected);
    DataDir data;
    EditorWindow w;
    w.choose_group(u"style"_s);
    w.set_tool(ToolId::Node);
    w.state().set_mirror(true);
    // The image itself is not needed. The layer is rendered before its handles are asked for, the
    // same order as in handle_drag_and_undo_restore_the_picture().
    picture(w);
    const QPointF h = w.portrait()->hair_handles(u"style"_s).at(handle);
    drag(w, {h, h + QPointF(6, -4)});
    const QJsonObject warp = w.look().value(u"warp"_s).toObject().value(u"style"_s).toObject();
    QStringList entries;
    // Keys come sorted, which fixes the order of the entries. Rounding to six decimals removes
    // what the mapping to the widget and back adds.
    for (const QString& key : warp.keys())
        entries << key + u'=' +
                       QString::number(
                           std::round(warp.value(key).toArray().at(0).toDouble() * 1e6) / 1e6) +
                       u',' +
                       QString::number(
                           std::round(warp.value(key).toArray().at(1).toDouble() * 1e6) / 1e6);
    QCOMPARE(entries.join(u' '), expected);
}

// With the control point tool a press picks the nearest point among the layer's marks, and the
// drag moves that point alone.
void TestInkTools::control_point_drags_a_hole_point()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"cloth"_s);
    w.set_tool(ToolId::Hole);
    drag(w, {{100, 100}, {140, 100}, {120, 130}});
    // A lasso whose first point lies 1 away from the hole's: the nearer wins.
    w.set_tool(ToolId::Lasso);
    drag(w, {{101, 100}, {60, 60}, {60, 90}});
    w.set_tool(ToolId::Node);
    // The press is 0 away from the hole's first point and 1 from the lasso's. Two motions still
    // make one step, the third after the hole and the lasso.
    drag(w, {{100, 100}, {100, 98}, {100, 96}});
    QCOMPARE(w.document().history().size(), 3);
    QCOMPARE(points_text(w.look().marks(u"cloth"_s).at(0).points()), u"100,96 140,100 120,130"_s);
    QCOMPARE(points_text(w.look().marks(u"cloth"_s).at(1).points()), u"101,100 60,60 60,90"_s);
    // At 22 units nothing is picked.
    drag(w, {{100, 96 - 22}, {0, 0}});
    QCOMPARE(w.document().history().size(), 3);
    // A click that picks a point and does not move it leaves no step, and
    // what undo took back can still be redone.
    w.undo();
    // Undo has put the point back at (100, 100), so this click does pick it. Recording a step here
    // would clear the redo list.
    drag(w, {{100, 100}});
    QCOMPARE(w.document().history().size(), 2);
    QCOMPARE(w.document().redo_history().size(), 1);
    w.redo();
    QCOMPARE(points_text(w.look().marks(u"cloth"_s).at(0).points()), u"100,96 140,100 120,130"_s);
}

// The button looks for a contour on the layer, whatever tool is active. Without one it only shows
// a message.
void TestInkTools::smooth_contour_cuts_corners()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"face"_s);
    QVERIFY(press(&w, u"整体平滑"_s));
    QCOMPARE(w.feedback_label()->text(), u"请先用套索画出轮廓"_s);
    QCOMPARE(w.document().history().size(), 0);

    w.set_tool(ToolId::Hole);
    drag(w, {{100, 100},
             {120, 90},
             {140, 100},
             {150, 120},
             {140, 140},
             {120, 150},
             {100, 140},
             {90, 120},
             {100, 100}});
    w.set_tool(ToolId::Brush);
    drag(w, {{10, 10}, {20, 20}, {30, 10}});
    // The brush stroke is the newer mark, yet the hole before it is the one smoothed, and the
    // stroke keeps its three points.
    QVERIFY(press(&w, u"整体平滑"_s));
    QCOMPARE(w.feedback_label()->text(), u"已平滑当前轮廓"_s);
    QCOMPARE(w.document().history().size(), 3);
    QCOMPARE(w.state().edit_tool(), ToolId::Brush);
    const QList<QPointF> cut = w.look().marks(u"face"_s).at(0).points();
    // Nine points with the last repeating the first make eight edges, and each edge yields two
    // points, at a quarter and three quarters. From (100, 100) to (120, 90) these are (105, 97.5)
    // and (115, 92.5). The result is left open, without a repeated end point.
    QCOMPARE(cut.size(), 16);
    QCOMPARE(cut.at(0), QPointF(105, 97.5));
    QCOMPARE(cut.at(1), QPointF(115, 92.5));
    QCOMPARE(cut.at(15), QPointF(97.5, 105));
    QVERIFY(cut.first() != cut.last());
    QCOMPARE(w.look().marks(u"face"_s).at(1).points().size(), 3);

    // Past 1024 points a contour is left alone, without a history entry.
    QList<QPointF> many;
    // Lays the points out in rows of 300, ten units apart; the last one, i = 1024, is (124, 30).
    for (int i = 0; i < 1025; ++i)
        many << QPointF(i % 300, i / 300 * 10);
    QList<Mark> marks = w.look().marks(u"face"_s);
    marks[0].set_points(many);
    // edit() changes the look without recording a step, so the count of 3 below covers both this
    // call and the press.
    w.document().edit([&](LookEdit& l) { l.set_marks(u"face"_s, marks); });
    QVERIFY(press(&w, u"整体平滑"_s));
    QCOMPARE(w.feedback_label()->text(), u"当前轮廓已足够平滑"_s);
    QCOMPARE(w.document().history().size(), 3);
    QCOMPARE(w.look().marks(u"face"_s).at(0).points().size(), 1025);
}

// Covers two cases in which a drag leaves no ordinary stroke: the select tool, which ignores it,
// and the outline tab, which turns it into an outline.
void TestInkTools::select_and_outline_tab_change_nothing()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"accessory"_s);
    const Look before = w.look();
    QCOMPARE(w.state().edit_tool(), ToolId::Select);
    drag(w, LASSO);
    drag(w, LASSO, Qt::RightButton);
    QCOMPARE(w.look(), before);
    QCOMPARE(w.document().history().size(), 0);
    QVERIFY(!w.state().drawing());
    // The outline tab of the custom contour mode takes every event: the
    // brush draws an outline there, not a stroke.
    w.set_tool(ToolId::Brush);
    w.contour_mode()->on = true;
    w.contour_mode()->tab = u"轮廓"_s;
    drag(w, LASSO);
    // Also shows that something was recorded, so the loop below has a mark to look at.
    QCOMPARE(w.document().history().size(), 1);
    for (const Mark& m : w.look().marks(u"accessory"_s))
        QVERIFY(m.edge());
}

QTEST_MAIN(TestInkTools)
#include "test_ink_tools.moc"
