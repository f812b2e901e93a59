/*
 * Drives an EditorWindow the way a user does, with pointer input and panel buttons, and checks the
 * marks stored in the look, the length of the undo history and the overlay state of the portrait.
 * Gestures are written in part space, mapped to widget pixels by the helpers and mapped back by
 * the editor, so comparisons go through rounded text or a tolerance. Vertex tests start from
 * vertex_mode, whose set-up edit adds no history entry, so the counts that follow measure only the
 * gesture. A window is built after its DataDir and therefore goes before it.
 */
#include "editor_fixture.h"

#include "editor/contour_mode.h"
#include "recipe/catalogue.h"
#include "recipe/recipe_png.h"
#include "render/portrait_view.h"

#include <QLabel>

// Columns of this type pass through QVariant in addColumn and QFETCH, which needs a metatype. The
// macro specialises a Qt template, so it stands outside the anonymous namespace and ahead of the
// first use.
Q_DECLARE_METATYPE(QList<QPointF>)

namespace {

using P = EditorWindow::Pointer;

// The view pixel over the part-space point `q` of the current category.
QPointF widget_at(EditorWindow& w, QPointF q)
{
    // QTransform products apply the left factor first: part space to portrait space, then to the
    // widget at its present size. Both are read anew on each call, so the result follows slider
    // edits made before the gesture.
    return (w.portrait()->part_transform(w.state().category()) * w.portrait()->base_transform(w.portrait()->size())).map(q);
}

// The point is read in the space of the category current at the time of the call, so choose_group
// has to come first.
void press_at(EditorWindow& w, QPointF q, Qt::MouseButton button = Qt::LeftButton)
{
    w.on_draw_input(P::Press, widget_at(w, q), button);
}

void release_at(EditorWindow& w, QPointF q, Qt::MouseButton button = Qt::LeftButton)
{
    w.on_draw_input(P::Release, widget_at(w, q), button);
}

// No motion is sent between the two, so a click that changes a vertex's position shows up as a
// fault in the press or release handling.
void click_at(EditorWindow& w, QPointF q, Qt::MouseButton button = Qt::LeftButton)
{
    press_at(w, q, button);
    release_at(w, q, button);
}

// Press at the first part-space point, motion through the rest, release at
// the last.
void drag(EditorWindow& w, const QList<QPointF>& points)
{
    // The list must not be empty. SQUARE gives one press, three moves and a release on the spot of
    // the last move, which must not add a fifth point.
    press_at(w, points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        w.on_draw_input(P::Move, widget_at(w, points.at(i)), Qt::NoButton);
    release_at(w, points.last());
}

// Coordinates to a thousandth: the pointer goes through widget pixels and back.
QString text_of(const QList<QPointF>& points)
{
    QStringList parts;
    // Adding 0.0 turns a negative zero into a plain one; otherwise "-0.000" and "0.000" would
    // differ as text for equal coordinates.
    for (QPointF p : points)
        parts << QString::asprintf("%.3f,%.3f", p.x() + 0.0, p.y() + 0.0);
    return parts.join(u' ');
}

// Builds a finished outline with the fill, radius, colour and tool that a loop drawn in the mode
// receives, so vertex tests can skip the drawing. `points` holds one side only; with `mirror` set,
// the image at 400 - x can be picked as well.
Mark outline(const QList<QPointF>& points, bool mirror)
{
    Mark m;
    m.set_edge(true);
    m.set_tool(u"套索"_s);
    m.set_points(points);
    m.set_fill(u"#e686a3"_s);
    m.set_mirror(mirror);
    m.set_radius(1);
    m.set_color(u"#ffffff"_s);
    return m;
}

// A pentagon left of the centre line.
const QList<QPointF> PENTAGON = {{120, 100}, {150, 90}, {170, 120}, {150, 160}, {115, 140}};
// A square across the centre line.
const QList<QPointF> SQUARE = {{150, 100}, {250, 100}, {250, 200}, {150, 200}};

// The window in the mode on `category`, its list holding `marks`, tool "控制点".
void vertex_mode(EditorWindow& w, const QString& category, const QList<Mark>& marks)
{
    // The category is chosen and its marks stored before the mode is entered, so the mode starts
    // on this list. An empty list leaves the portrait's seed outlines to be edited.
    w.choose_group(category);
    w.document().edit([&](LookEdit& l) { l.set_marks(category, marks); });
    w.contour_mode()->enter();
    // A failing QVERIFY returns from this helper only. The failure is recorded, but the calling
    // test runs on.
    QVERIFY(press(&w, u"控制点"_s));
    QCOMPARE(w.state().edit_tool(), ToolId::Node);
}

// Keys for one data row per category; BG_KEY is appended apart from the loop over GROUPS.
QStringList all_categories()
{
    QStringList keys;
    for (const Group& g : GROUPS)
        keys << g.key;
    keys << BG_KEY;
    return keys;
}

// QImage's comparison fails when the formats differ, even with equal pixels, so a picture read
// from disk and a rendered one are brought to one format first.
QImage as_argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. Each test makes its own data directory and window,
// so none depends on what another left behind.
class TestContourMode : public QObject {
    Q_OBJECT
private slots:
    void entering_shows_the_panel_and_axis();
    void leaving_keeps_the_outlines();
    void four_point_loop_in_every_category_data();
    void four_point_loop_in_every_category();
    void loops_that_cannot_be_filled_are_dropped_data();
    void loops_that_cannot_be_filled_are_dropped();
    void front_hair_loop_follows_the_seeds();
    void whole_positions_are_stored_whole_data();
    void whole_positions_are_stored_whole();
    void press_on_a_seed_vertex_materialises_the_seeds();
    void mirrored_image_vertex_drag();
    void partner_follows_mirrored();
    void insertion_and_deletion_with_undo();
    void deletion_limits_data();
    void deletion_limits();
    void centre_line_insertion_data();
    void centre_line_insertion();
    void selection_and_group_move_data();
    void selection_and_group_move();
    void group_move_from_the_mirror_image();
    void pattern_tab_brush_mark();
    void photo_in_the_mode_has_no_overlay();
};

void TestContourMode::entering_shows_the_panel_and_axis()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"fringe"_s);
    // Taken before the mode is entered, at the same size as the later picture, so the axis is the
    // only expected difference.
    const QImage before = w.portrait()->render_image(w.portrait()->size());
    QVERIFY(press(&w, u"＋ 自定义"_s));
    QVERIFY(w.contour_mode()->on);
    QCOMPARE(w.contour_mode()->tab, u"轮廓"_s);
    QCOMPARE(w.state().edit_tool(), ToolId::Brush);
    QVERIFY(w.state().brush().mirror);
    QVERIFY(w.portrait()->custom_axis);
    // Entering picks the brush, and vertices are drawn only with the vertex tool, so the axis
    // shows without them.
    QVERIFY(!w.portrait()->custom_points);
    QVERIFY(find_button(panel(w), u"‹ 返回前发"_s));
    QVERIFY(!find_button(panel(w), u"＋ 自定义"_s));
    for (const QString& tool : {u"画笔"_s, u"控制点"_s, u"擦除"_s})
        QVERIFY2(find_button(panel(w), tool), qPrintable(tool));
    QVERIFY(!find_button(panel(w), u"套索"_s));
    // The tint marks both the open tab and the chosen tool, so two buttons carry it at once.
    QCOMPARE(tint_of(find_button(panel(w), u"轮廓"_s)), CUSTOM_TINT);
    QCOMPARE(tint_of(find_button(panel(w), u"画笔"_s)), CUSTOM_TINT);
    QVERIFY(slider(w, u"zoomPercent"_s));
    // The axis shows at once although the look did not change.
    QVERIFY(w.portrait()->render_image(w.portrait()->size()) != before);

    // The vertex tool shows the numbered vertices and its own switches.
    QVERIFY(press(&w, u"控制点"_s));
    // The same button press that picks the tool turns the vertices on; the "显示控制点" switch below
    // turns them off again while the tool stays.
    QVERIFY(w.portrait()->custom_points);
    QVERIFY(find_button(panel(w), u"框选"_s));
    QVERIFY(find_button(panel(w), u"允许增加和删除控制点"_s));
    QVERIFY(press(&w, u"允许增加和删除控制点"_s));
    QVERIFY(w.contour_mode()->allow_nodes);
    QVERIFY(!panel(w)->findChildren<QLabel*>().isEmpty());
    bool hint = false;
    // The panel may hold several labels in any order, so one exact match among them is enough.
    for (const QLabel* l : panel(w)->findChildren<QLabel*>())
        hint = hint || l->text() == u"点边线增加点 · 右键点顶点删除"_s;
    QVERIFY(hint);
    QVERIFY(press(&w, u"显示控制点"_s));
    QVERIFY(!w.contour_mode()->show_points);
    QVERIFY(!w.portrait()->custom_points);

    // The pattern tab has the ink tools, its colour and brush size.
    QVERIFY(press(&w, u"图案"_s));
    QCOMPARE(w.contour_mode()->tab, u"图案"_s);
    // The vertex tool was active until now. It has no button on this tab, so changing tabs has to
    // fall back to the brush.
    QCOMPARE(w.state().edit_tool(), ToolId::Brush);
    QVERIFY(find_button(panel(w), u"套索"_s));
    QVERIFY(!find_button(panel(w), u"控制点"_s));
    QVERIFY(find_button(panel(w), u"图案颜色"_s));
    QVERIFY(slider(w, u"radius"_s));
    QVERIFY(w.portrait()->custom_axis);
}

void TestContourMode::leaving_keeps_the_outlines()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"face"_s);
    QVERIFY(press(&w, u"＋ 自定义"_s));
    drag(w, SQUARE);
    // A copy, so the undo and redo below cannot change it; at the end it shows that leaving the
    // mode altered nothing.
    const Look drawn = w.look();
    QVERIFY(!drawn.marks(u"face"_s).isEmpty());
    // Undo keeps the mode and its panel.
    w.undo();
    // Undo restores the look alone. Whether the mode is on is not part of an entry, so taking back
    // the loop must not close the panel under the user.
    QVERIFY(w.contour_mode()->on);
    QVERIFY(find_button(panel(w), u"‹ 返回脸型"_s));
    w.redo();
    QVERIFY(press(&w, u"‹ 返回脸型"_s));
    QVERIFY(!w.contour_mode()->on);
    // The return button switches symmetric editing off, unlike "重置" below.
    QVERIFY(!w.state().brush().mirror);
    QCOMPARE(w.state().edit_tool(), ToolId::Select);
    QCOMPARE(w.state().category(), u"face"_s);
    QVERIFY(find_button(panel(w), u"＋ 自定义"_s));
    QVERIFY(!w.portrait()->custom_axis);
    QCOMPARE(w.look(), drawn);

    // "重置" ends the mode and leaves the mirror flag as it was.
    QVERIFY(press(&w, u"＋ 自定义"_s));
    QVERIFY(press(&w, u"重置"_s));
    QVERIFY(!w.contour_mode()->on);
    QVERIFY(w.state().brush().mirror);
    QCOMPARE(w.state().edit_tool(), ToolId::Select);
}

// Sliders are written as "name=value" pairs split by blanks. An empty string gives no pairs, so
// the plain rows run with the sliders as they are.
void TestContourMode::four_point_loop_in_every_category_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("sliders");
    for (const QString& key : all_categories())
        QTest::newRow(qPrintable(key)) << key << QString();
    // Part space moves with the part: the loop lands in the part's own space.
    QTest::newRow("fringe stretched") << u"fringe"_s << u"frontWidth=130 frontSize=80 frontY=12"_s;
    QTest::newRow("body moved") << u"body"_s << u"bodyX=20 bodyWidth=120 bodyAngle=10"_s;
    QTest::newRow("accessory grown") << u"accessory"_s << u"accSize=150 accX=-15"_s;
}

// Draws one loop and expects one undo entry that holds the category's seeds plus the loop, with
// the other layers untouched.
void TestContourMode::four_point_loop_in_every_category()
{
    QFETCH(QString, category);
    QFETCH(QString, sliders);
    DataDir data;
    EditorWindow w;
    // Ink elsewhere that must not change.
    Mark other;
    other.set_tool(u"画笔"_s);
    other.set_points({{10, 10}, {20, 20}});
    // The foreign ink goes to "rear", or to "cloth" when "rear" itself is under test, so it never
    // shares the layer being drawn on.
    const QString elsewhere = category == u"rear"_s ? u"cloth"_s : u"rear"_s;
    w.document().edit([&](LookEdit& l) { l.append_mark(elsewhere, other); });
    // "frontWidth=130" is cut at the sign into the key "frontWidth" and the number 130. toInt is
    // enough here because these rows hold whole numbers.
    for (const QString& pair : sliders.split(u' ', Qt::SkipEmptyParts))
        w.document().edit([&](LookEdit& l) { l.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1).toInt()); });
    w.choose_group(category);
    QVERIFY(press(&w, u"＋ 自定义"_s));
    const Look before = w.look();
    // Read before the drag, since the drag writes these seeds into the look ahead of the drawn
    // loop.
    const QList<Mark> seeds = w.portrait()->seed_edges(w.look());

    drag(w, SQUARE);
    QCOMPARE(w.document().history().size(), 1);
    const QList<Mark>& marks = w.look().marks(category);
    // In a category without seeds the loop is the only mark; otherwise it comes last, which is why
    // last() is checked below.
    QCOMPARE(marks.size(), seeds.size() + 1);
    const Mark& drawn = marks.last();
    QVERIFY(drawn.edge());
    QVERIFY(drawn.mirror());
    QCOMPARE(drawn.tool(), u"套索"_s);
    QCOMPARE(text_of(drawn.points()), text_of(SQUARE));
    QCOMPARE(drawn.fill(), u"#e686a3"_s);
    QCOMPARE(drawn.radius(), 1.0);
    QCOMPARE(drawn.color(), u"#ffffff"_s);
    for (const QString& layer : w.look().ink_layers())
        if (layer != category)
            QCOMPARE(w.look().marks(layer), before.marks(layer));
    // Confirms that the foreign ink is really there; without it the comparison above could pass on
    // empty lists.
    QCOMPARE(w.look().marks(elsewhere).size(), 1);
    // The loop is cleared; the preview with it.
    QVERIFY(w.contour_mode()->outline.isEmpty());
    QVERIFY(w.portrait()->custom_preview.isEmpty());
}

// `kept` is both the expected history length and the sign that a mark was stored, so it is either
// 0 or 1.
void TestContourMode::loops_that_cannot_be_filled_are_dropped_data()
{
    QTest::addColumn<QList<QPointF>>("loop");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("tool");
    // The first and third sides run along the two diagonals and cross at (200, 150), so the ring
    // cuts itself.
    QTest::newRow("figure eight") << QList<QPointF>{{150, 100}, {250, 200}, {250, 100}, {150, 200}} << 0
                                  << u"画笔"_s;
    QTest::newRow("two points") << QList<QPointF>{{150, 100}, {250, 200}} << 0 << u"画笔"_s;
    // Three points on y = 100 enclose no area, so having enough points does not suffice.
    QTest::newRow("on one line") << QList<QPointF>{{150, 100}, {200, 100}, {250, 100}} << 0 << u"画笔"_s;
    // Motion closer than 3 to the last kept point adds nothing: a wiggle in
    // place stays one point.
    QTest::newRow("spacing") << QList<QPointF>{{150, 100}, {151, 101}, {152, 99}, {150, 101.5}} << 0
                             << u"画笔"_s;
    // The smallest ring that is kept: three points, each well over 3 from the one before, and no
    // crossing.
    QTest::newRow("triangle") << QList<QPointF>{{150, 100}, {250, 100}, {200, 180}} << 1 << u"画笔"_s;
    QTest::newRow("eraser gives a hole") << QList<QPointF>{{150, 100}, {250, 100}, {200, 180}} << 1
                                         << u"擦除"_s;
}

void TestContourMode::loops_that_cannot_be_filled_are_dropped()
{
    QFETCH(QList<QPointF>, loop);
    QFETCH(int, kept);
    QFETCH(QString, tool);
    DataDir data;
    EditorWindow w;
    w.choose_group(u"fringe"_s);
    w.contour_mode()->enter();
    QVERIFY(press(&w, tool));
    // Compared as a whole for dropped loops: neither the loop nor the seeds may reach the look, as
    // a failed gesture must not turn seeds into stored marks.
    const Look before = w.look();
    drag(w, loop);
    QCOMPARE(w.document().history().size(), kept);
    if (!kept) {
        QCOMPARE(w.look(), before);
        return;
    }
    const Mark& m = w.look().marks(u"fringe"_s).last();
    // Both tools draw the same ring; only the stored tool name tells a hole from a filled outline.
    QCOMPARE(m.tool(), tool == u"擦除"_s ? u"挖孔"_s : u"套索"_s);
    // Three points in, three stored: the release on the last point adds no duplicate.
    QCOMPARE(m.points().size(), loop.size());
}

void TestContourMode::front_hair_loop_follows_the_seeds()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"fringe"_s);
    QVERIFY(press(&w, u"＋ 自定义"_s));
    const QList<QPointF> loop = {{125, 128}, {107, 96}, {112, 75}, {145, 98}, {148, 120}};
    const QList<Mark> seeds = w.portrait()->seed_edges(w.look());
    // With no seeds the order check further down would compare nothing and still pass.
    QVERIFY(!seeds.isEmpty());
    // Preview while drawing: the loop and its mirror image.
    press_at(w, loop.at(0));
    w.on_draw_input(P::Move, widget_at(w, loop.at(1)), Qt::NoButton);
    // One press and one move make two points, so the preview must equal the first two of the loop,
    // before any release.
    QCOMPARE(text_of(w.portrait()->custom_preview), text_of(loop.mid(0, 2)));
    QVERIFY(w.portrait()->preview_mirror);
    for (qsizetype i = 2; i < loop.size(); ++i)
        w.on_draw_input(P::Move, widget_at(w, loop.at(i)), Qt::NoButton);
    release_at(w, loop.last());

    const QList<Mark>& marks = w.look().marks(u"fringe"_s);
    QCOMPARE(marks.size(), seeds.size() + 1);
    // The seeds keep their order and values and the loop goes behind them, so a seed's index stays
    // valid once it is stored.
    for (qsizetype i = 0; i < seeds.size(); ++i)
        QCOMPARE(marks.at(i), seeds.at(i));
    QVERIFY(marks.last().mirror());
    QCOMPARE(text_of(marks.last().points()), text_of(loop));
    // One entry: undo takes the seeds away with the loop.
    QCOMPARE(w.document().history().size(), 1);
    w.undo();
    QVERIFY(w.look().marks(u"fringe"_s).isEmpty());
}

// The zoom and the 10 degree turn give factors that binary fractions cannot hold exactly, so the
// way to pixels and back leaves small errors for the rows to expose.
void TestContourMode::whole_positions_are_stored_whole_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("sliders");
    QTest::addColumn<QList<QPointF>>("loop");
    const QList<QPointF> front = {{125, 128}, {107, 96}, {112, 75}, {145, 98}, {148, 120}};
    QTest::newRow("front hair") << u"fringe"_s << QString() << front;
    QTest::newRow("zoomed") << u"fringe"_s << u"zoom=1.37"_s << front;
    // The corners of SQUARE are whole in part space though not in the turned and widened widget
    // space, so any rounding has to happen after mapping back.
    QTest::newRow("body turned and widened") << u"body"_s << u"zoom=0.83 bodyAngle=10 bodyWidth=120"_s << SQUARE;
    // Positions that are not whole keep what the pointer gave, even a hair
    // from a whole one.
    QTest::newRow("not whole") << u"fringe"_s << u"zoom=1.37"_s
                               << QList<QPointF>{{125.0000001, 128}, {107.5, 96.25}, {112.3, 74.9999999}, {145, 98.7}};
}

// The pointer goes through widget pixels and back; a whole position is
// stored as the whole number, not as 106.99999999999999.
void TestContourMode::whole_positions_are_stored_whole()
{
    QFETCH(QString, category);
    QFETCH(QString, sliders);
    QFETCH(QList<QPointF>, loop);
    DataDir data;
    EditorWindow w;
    for (const QString& pair : sliders.split(u' ', Qt::SkipEmptyParts))
        w.document().edit([&](LookEdit& l) { l.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1).toDouble()); });
    w.choose_group(category);
    QVERIFY(press(&w, u"＋ 自定义"_s));
    drag(w, loop);
    const QList<QPointF> stored = w.look().marks(category).last().points();
    // Stops here on a wrong count, before the loop below indexes both lists.
    QCOMPARE(stored.size(), loop.size());
    for (qsizetype i = 0; i < loop.size(); ++i) {
        for (const auto& [got, drawn] : {std::pair(stored[i].x(), loop[i].x()), std::pair(stored[i].y(), loop[i].y())}) {
            // QCOMPARE on reals is fuzzy: 106.99999999999999 would pass it.
            if (drawn == std::round(drawn)) {
                // Seventeen significant digits tell any two doubles apart, so the message shows an
                // error that shorter output would hide.
                QVERIFY2(got == drawn, qPrintable(QString::number(got, 'g', 17)));
            } else {
                // 125.0000001 lies 1e-7 from a whole number and must stay within 1e-9 of itself,
                // so a snap to whole numbers has to use a tolerance smaller than 1e-7.
                QVERIFY2(std::abs(got - drawn) < 1e-9, qPrintable(QString::number(got, 'g', 17)));
                QVERIFY2(got != std::round(got), qPrintable(QString::number(got, 'g', 17)));
            }
        }
    }
}

void TestContourMode::press_on_a_seed_vertex_materialises_the_seeds()
{
    DataDir data;
    EditorWindow w;
    // With no marks stored, the vertices on offer are those of the seeds, which the look does not
    // hold yet.
    vertex_mode(w, u"fringe"_s, {});
    const QList<Mark> seeds = w.portrait()->seed_edges(w.look());
    QVERIFY(!seeds.isEmpty());
    // A press on nothing records nothing.
    click_at(w, {3, 3});
    QCOMPARE(w.document().history().size(), 0);
    // Both forms of "no marks" are accepted: no entry for the category, or an empty one.
    QVERIFY(!w.look().has_marks(u"fringe"_s) || w.look().marks(u"fringe"_s).isEmpty());

    const QPointF vertex = seeds.first().points().at(1);
    // The press lands about 1.4 from the vertex and still picks it. The stored seeds must equal
    // the originals, so the vertex does not jump to the pointer.
    click_at(w, vertex + QPointF(1, 1));
    QCOMPARE(w.document().history().size(), 1);
    QCOMPARE(w.look().marks(u"fringe"_s), seeds);

    // Painted marks before the seeds keep their places; the drag moves the
    // seed's copy behind them.
    w.undo();
    Mark brush;
    brush.set_tool(u"画笔"_s);
    brush.set_points({{1, 1}});
    w.document().edit([&](LookEdit& l) { l.set_marks(u"fringe"_s, {brush, brush}); });
    w.state().set_mirror(false); // no partner follows
    press_at(w, vertex);
    w.on_draw_input(P::Move, widget_at(w, vertex + QPointF(5, 2)), Qt::NoButton);
    release_at(w, vertex + QPointF(5, 2));
    const QList<Mark>& marks = w.look().marks(u"fringe"_s);
    QCOMPARE(marks.size(), seeds.size() + 2);
    QCOMPARE(marks.at(0), brush);
    QCOMPARE(marks.at(1), brush);
    // Index 2 in the list is the first seed, behind the two brush marks. Only its vertex 1 moves,
    // by the (5, 2) of the drag.
    QList<QPointF> moved = seeds.first().points();
    moved[1] = vertex + QPointF(5, 2);
    QCOMPARE(text_of(marks.at(2).points()), text_of(moved));
}

// A vertex of a mirrored mark can be grabbed on its image, and the stored vertex then moves with x
// reversed.
void TestContourMode::mirrored_image_vertex_drag()
{
    DataDir data;
    EditorWindow w;
    Mark brush;
    brush.set_tool(u"画笔"_s);
    brush.set_points({{1, 1}});
    vertex_mode(w, u"fringe"_s, {brush, outline(PENTAGON, true)});
    const QPointF v = PENTAGON.at(2);
    // Mirroring is about x = 200, so x becomes 400 - x: the vertex (170, 120) is picked at (230,
    // 120).
    const QPointF image(400 - v.x(), v.y());
    press_at(w, image);
    w.on_draw_input(P::Move, widget_at(w, image + QPointF(2, -2)), Qt::NoButton);
    // The offset counts from the press and is not summed over moves. The pointer ends at (234,
    // 115), so the stored vertex is (166, 115).
    w.on_draw_input(P::Move, widget_at(w, image + QPointF(4, -5)), Qt::NoButton);
    release_at(w, image + QPointF(4, -5));
    // Two moves and a release make one entry, so a single undo takes back the whole drag.
    QCOMPARE(w.document().history().size(), 1);
    QList<QPointF> expected = PENTAGON;
    expected[2] = v + QPointF(-4, -5);
    QCOMPARE(text_of(w.look().marks(u"fringe"_s).at(1).points()), text_of(expected));
    QCOMPARE(w.look().marks(u"fringe"_s).first(), brush);
    // Motion after the release moves nothing.
    w.on_draw_input(P::Move, widget_at(w, image), Qt::NoButton);
    QCOMPARE(text_of(w.look().marks(u"fringe"_s).at(1).points()), text_of(expected));
}

// Entering the mode has turned symmetric editing on, so the first drag moves a pair: (150, 100)
// goes to (144, 108) and its partner (250, 100) to (256, 108), which is 400 - 144.
void TestContourMode::partner_follows_mirrored()
{
    DataDir data;
    EditorWindow w;
    // Symmetric about the centre line, stored unmirrored: vertex 0 and 1
    // are partners, as are 2 and 3.
    vertex_mode(w, u"face"_s, {outline(SQUARE, false)});
    press_at(w, SQUARE.at(0));
    w.on_draw_input(P::Move, widget_at(w, SQUARE.at(0) + QPointF(-6, 8)), Qt::NoButton);
    release_at(w, SQUARE.at(0) + QPointF(-6, 8));
    QCOMPARE(text_of(w.look().marks(u"face"_s).first().points()),
             text_of({{144, 108}, {256, 108}, {250, 200}, {150, 200}}));

    // Without symmetric editing the partner stays.
    w.state().set_mirror(false);
    press_at(w, {250, 200});
    w.on_draw_input(P::Move, widget_at(w, {253, 204}), Qt::NoButton);
    release_at(w, {253, 204});
    QCOMPARE(text_of(w.look().marks(u"face"_s).first().points()),
             text_of({{144, 108}, {256, 108}, {253, 204}, {150, 200}}));
}

void TestContourMode::insertion_and_deletion_with_undo()
{
    DataDir data;
    EditorWindow w;
    vertex_mode(w, u"fringe"_s, {outline(PENTAGON, true)});
    QVERIFY(press(&w, u"允许增加和删除控制点"_s));
    // The middle of the side from vertex 2 to vertex 3, (160, 140), so the new vertex belongs at
    // index 3.
    const QPointF mid = (PENTAGON.at(2) + PENTAGON.at(3)) / 2;
    click_at(w, mid);
    QList<QPointF> inserted = PENTAGON;
    inserted.insert(3, mid);
    // A mirrored mark gets no second vertex.
    QCOMPARE(text_of(w.look().marks(u"fringe"_s).first().points()), text_of(inserted));
    QCOMPARE(w.document().history().size(), 1);
    const Look after_insert = w.look();

    // On the mirror image the new vertex is stored at the image's mirror.
    const QPointF far_mid = (PENTAGON.at(0) + PENTAGON.at(1)) / 2;
    // The middle of the first side is (135, 95), clicked at its image (265, 95). It is stored at
    // index 1 as (135, 95), on the side the points are kept on.
    click_at(w, QPointF(400 - far_mid.x(), far_mid.y()));
    QCOMPARE(w.look().marks(u"fringe"_s).first().points().at(1), far_mid);
    w.undo();
    QCOMPARE(w.look(), after_insert);

    // The undo above took away only the image's vertex, so this right click finds the one inserted
    // first and deletes it.
    click_at(w, mid, Qt::RightButton);
    QCOMPARE(text_of(w.look().marks(u"fringe"_s).first().points()), text_of(PENTAGON));
    // The undone insertion no longer counts: what remains is the first insertion and this
    // deletion.
    QCOMPARE(w.document().history().size(), 2);
    w.undo();
    QCOMPARE(w.look(), after_insert);
}

// `left` is the expected number of vertices. When it equals the ring's size the click must change
// nothing and record nothing.
void TestContourMode::deletion_limits_data()
{
    QTest::addColumn<QList<QPointF>>("ring");
    QTest::addColumn<bool>("allow");
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<int>("left");
    const QList<QPointF> triangle = {{150, 100}, {190, 150}, {140, 170}};
    // Symmetric about x = 200: vertices 0 and 1, 2 and 5, and 3 and 4 are partners.
    const QList<QPointF> hexagon = {{150, 100}, {250, 100}, {270, 150}, {250, 200}, {150, 200}, {130, 150}};
    QTest::newRow("three vertices stay") << triangle << true << triangle.at(1) << 3;
    QTest::newRow("switch off") << hexagon << false << hexagon.at(0) << 6;
    QTest::newRow("nothing hit") << hexagon << true << QPointF(200, 150) << 6;
    // The point is the middle of the top side. A right click deletes vertices only, so a hit on a
    // side does nothing.
    QTest::newRow("edge only") << hexagon << true << QPointF(200, 100) << 6;
    // Symmetric editing takes the partner too, unless four would become two.
    QTest::newRow("with its partner") << hexagon << true << hexagon.at(0) << 4;
    // Taking the partner as well would leave two vertices, which is no ring, so only the one hit
    // goes.
    QTest::newRow("four lose one") << SQUARE << true << SQUARE.at(0) << 3;
    // At x = 200 the vertex is its own mirror image, so there is no partner to take along.
    QTest::newRow("on the centre line") << QList<QPointF>{{200, 90}, {250, 150}, {200, 210}, {150, 150}}
                                        << true << QPointF(200, 90) << 3;
}

void TestContourMode::deletion_limits()
{
    QFETCH(QList<QPointF>, ring);
    QFETCH(bool, allow);
    QFETCH(QPointF, target);
    QFETCH(int, left);
    DataDir data;
    EditorWindow w;
    vertex_mode(w, u"face"_s, {outline(ring, false)});
    w.contour_mode()->allow_nodes = allow;
    const Look before = w.look();
    click_at(w, target, Qt::RightButton);
    QCOMPARE(w.look().marks(u"face"_s).first().points().size(), left);
    QCOMPARE(w.document().history().size(), left == ring.size() ? 0 : 1);
    if (left == ring.size())
        QCOMPARE(w.look(), before);
}

// The ring is SQUARE, stored unmirrored. A click on a side adds a vertex there and, unless it is
// within 1 of x = 200, a twin at 400 - x.
void TestContourMode::centre_line_insertion_data()
{
    QTest::addColumn<QPointF>("click");
    QTest::addColumn<QList<QPointF>>("expected");
    QTest::newRow("on the line") << QPointF(200, 100)
                                 << QList<QPointF>{{150, 100}, {200, 100}, {250, 100}, {250, 200}, {150, 200}};
    // 200.75 is 0.75 from the line, so no twin is made, and the vertex stays where it was clicked
    // instead of moving onto the line.
    QTest::newRow("within one") << QPointF(200.75, 100)
                                << QList<QPointF>{{150, 100}, {200.75, 100}, {250, 100}, {250, 200}, {150, 200}};
    // 201.5 is 1.5 away, so a twin comes at 198.5. Both lie on the top side, which runs from 150
    // to 250, so the twin goes in front.
    QTest::newRow("just beyond") << QPointF(201.5, 100)
                                 << QList<QPointF>{{150, 100}, {198.5, 100}, {201.5, 100}, {250, 100}, {250, 200},
                                                   {150, 200}};
    QTest::newRow("farther") << QPointF(180, 100)
                             << QList<QPointF>{{150, 100}, {180, 100}, {220, 100}, {250, 100}, {250, 200},
                                               {150, 200}};
    // Here the twin falls on the side that closes the ring, from the last vertex to the first, so
    // it is added at the end of the list.
    QTest::newRow("side edge") << QPointF(250, 130)
                               << QList<QPointF>{{150, 100}, {250, 100}, {250, 130}, {250, 200}, {150, 200},
                                                 {150, 130}};
}

void TestContourMode::centre_line_insertion()
{
    QFETCH(QPointF, click);
    QFETCH(QList<QPointF>, expected);
    DataDir data;
    EditorWindow w;
    vertex_mode(w, u"face"_s, {outline(SQUARE, false)});
    w.contour_mode()->allow_nodes = true;
    click_at(w, click);
    QCOMPARE(text_of(w.look().marks(u"face"_s).first().points()), text_of(expected));
    // One click is one entry, also when it added two vertices.
    QCOMPARE(w.document().history().size(), 1);
}

// `sweep` is the pointer path that selects, `grab` the index in SQUARE of the vertex pressed
// afterwards, and `moved` the ring after a drag by (3, 4).
void TestContourMode::selection_and_group_move_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<QList<QPointF>>("sweep");
    QTest::addColumn<int>("grab");
    QTest::addColumn<QList<QPointF>>("moved");
    // The top two vertices of the square, selected together: with symmetric
    // editing each is the other's peer, so both just move.
    QTest::newRow("box") << u"框选"_s << false << QList<QPointF>{{140, 90}, {200, 120}, {260, 110}} << 0
                         << QList<QPointF>{{153, 104}, {253, 104}, {250, 200}, {150, 200}};
    QTest::newRow("box mirrored") << u"框选"_s << true << QList<QPointF>{{140, 90}, {260, 110}} << 0
                                  << QList<QPointF>{{153, 104}, {253, 104}, {250, 200}, {150, 200}};
    // One vertex: with symmetric editing its peer moves mirrored.
    QTest::newRow("box one peer") << u"框选"_s << true << QList<QPointF>{{140, 90}, {160, 110}} << 0
                                  << QList<QPointF>{{153, 104}, {247, 104}, {250, 200}, {150, 200}};
    // Swept from the lower right to the upper left, so a box with negative width and height has to
    // select too.
    QTest::newRow("box one alone") << u"框选"_s << false << QList<QPointF>{{160, 110}, {140, 90}} << 0
                                   << QList<QPointF>{{153, 104}, {250, 100}, {250, 200}, {150, 200}};
    // The freehand loop takes what it encloses; the box from its first to
    // its last point would be empty.
    QTest::newRow("loop") << u"圈选"_s << false << QList<QPointF>{{240, 190}, {260, 190}, {260, 210}, {240, 210}}
                          << 2 << QList<QPointF>{{150, 100}, {250, 100}, {253, 204}, {150, 200}};
}

void TestContourMode::selection_and_group_move()
{
    QFETCH(QString, shape);
    QFETCH(bool, mirror);
    QFETCH(QList<QPointF>, sweep);
    QFETCH(int, grab);
    QFETCH(QList<QPointF>, moved);
    DataDir data;
    EditorWindow w;
    vertex_mode(w, u"face"_s, {outline(SQUARE, false)});
    QVERIFY(press(&w, shape));
    // The mode starts with symmetric editing on, so the flag is set for the row after entering and
    // before the sweep.
    w.state().set_mirror(mirror);

    press_at(w, sweep.first());
    for (qsizetype i = 1; i < sweep.size(); ++i)
        w.on_draw_input(P::Move, widget_at(w, sweep.at(i)), Qt::NoButton);
    // The preview shows the selection polygon, without its mirror image.
    QCOMPARE(text_of(w.portrait()->custom_preview), text_of(w.contour_mode()->selection_polygon()));
    QVERIFY(!w.portrait()->preview_mirror);
    release_at(w, sweep.last());
    // Selecting changes no marks, so it must not add an undo step.
    QCOMPARE(w.document().history().size(), 0);
    QVERIFY(w.portrait()->custom_preview.isEmpty());
    const QList<QPair<int, int>> chosen = w.contour_mode()->node_selection;
    QVERIFY(!chosen.isEmpty());
    QCOMPARE(w.portrait()->selected_nodes, chosen);

    // A press on a selected vertex moves the whole selection.
    const QPointF from = SQUARE.at(grab);
    press_at(w, from);
    w.on_draw_input(P::Move, widget_at(w, from + QPointF(1, 2)), Qt::NoButton);
    // The second move replaces the first: the result is an offset of (3, 4), not the sum (4, 6).
    w.on_draw_input(P::Move, widget_at(w, from + QPointF(3, 4)), Qt::NoButton);
    release_at(w, from + QPointF(3, 4));
    QCOMPARE(text_of(w.look().marks(u"face"_s).first().points()), text_of(moved));
    QCOMPARE(w.document().history().size(), 1);
    // The selection names vertices by index and survives the move, so the same group can be
    // dragged again.
    QCOMPARE(w.contour_mode()->node_selection, chosen);

    // A press on an unselected vertex clears the selection; a click on
    // nothing does too.
    click_at(w, SQUARE.at((grab + 2) % 4));
    // The vertex two places on from `grab` was neither selected nor moved in any row, so the press
    // met it at its place in SQUARE.
    QVERIFY(w.contour_mode()->node_selection.isEmpty());
    // Put back by hand so that the click on nothing has a selection to clear.
    w.contour_mode()->node_selection = chosen;
    click_at(w, {200, 300});
    QVERIFY(w.contour_mode()->node_selection.isEmpty());
}

void TestContourMode::group_move_from_the_mirror_image()
{
    DataDir data;
    EditorWindow w;
    vertex_mode(w, u"fringe"_s, {outline(PENTAGON, true)});
    // No shape button is pressed, so a drag from an empty spot selects by box. It covers (120,
    // 100) and (150, 90) and none of the other three vertices.
    drag(w, {{110, 80}, {160, 105}});
    // A pair holds the index of the mark in the list, then that of the vertex in the mark.
    QCOMPARE(w.contour_mode()->node_selection, (QList<QPair<int, int>>{{0, 0}, {0, 1}}));
    // Picked on the mirror image, the stored vertices move mirrored.
    const QPointF image(400 - PENTAGON.at(0).x(), PENTAGON.at(0).y());
    press_at(w, image);
    w.on_draw_input(P::Move, widget_at(w, image + QPointF(3, 4)), Qt::NoButton);
    release_at(w, image + QPointF(3, 4));
    QList<QPointF> expected = PENTAGON;
    // The image of vertex 0 is dragged from (280, 100) to (283, 104), so the stored one goes from
    // (120, 100) to (117, 104), and the other selected vertex shifts by the same (-3, 4).
    expected[0] += QPointF(-3, 4);
    expected[1] += QPointF(-3, 4);
    QCOMPARE(text_of(w.look().marks(u"fringe"_s).first().points()), text_of(expected));
}

void TestContourMode::pattern_tab_brush_mark()
{
    DataDir data;
    EditorWindow w;
    w.document().edit([&](LookEdit& l) { l.insert(u"accSize"_s, 150); });
    w.document().edit([&](LookEdit& l) { l.insert(u"accX"_s, 20); });
    w.choose_group(u"accessory"_s);
    QVERIFY(press(&w, u"＋ 自定义"_s));
    QVERIFY(press(&w, u"图案"_s));
    QCOMPARE(w.state().edit_tool(), ToolId::Brush);
    const QList<QPointF> stroke = {{150, 140}, {160, 150}, {170, 152}};
    // Pattern strokes are stored in the layer's space, not in the part space that widget_at maps
    // from, so the test builds its own transform. It is computed after both slider edits; an
    // earlier one would be out of date.
    const QTransform layer = w.portrait()->layer_transform(u"accessory"_s);
    const QTransform to_widget = layer * w.portrait()->base_transform(w.portrait()->size());
    w.on_draw_input(P::Press, to_widget.map(stroke.at(0)), Qt::LeftButton);
    for (qsizetype i = 1; i < stroke.size(); ++i)
        w.on_draw_input(P::Move, to_widget.map(stroke.at(i)), Qt::NoButton);
    w.on_draw_input(P::Release, to_widget.map(stroke.last()), Qt::LeftButton);
    const QList<Mark>& marks = w.look().marks(u"accessory"_s);
    QCOMPARE(marks.size(), 1);
    QVERIFY(!marks.first().edge());
    QCOMPARE(marks.first().tool(), u"画笔"_s);
    QVERIFY(marks.first().mirror());
    // The points lie under the pointer in the layer's own space.
    QCOMPARE(text_of(marks.first().points()), text_of(stroke));

    // With the switch off the mark is not mirrored.
    QVERIFY(press(&w, u"左右对称编辑"_s));
    QVERIFY(!w.state().brush().mirror);
    w.on_draw_input(P::Press, to_widget.map(stroke.at(0)), Qt::LeftButton);
    w.on_draw_input(P::Release, to_widget.map(stroke.at(0)), Qt::LeftButton);
    // A press and release without motion must still store a mark; otherwise last() would be the
    // earlier, mirrored stroke and the check would fail.
    QVERIFY(!w.look().marks(u"accessory"_s).last().mirror());
}

void TestContourMode::photo_in_the_mode_has_no_overlay()
{
    DataDir data;
    EditorWindow w;
    w.resize(1100, 700);
    vertex_mode(w, u"fringe"_s, {outline(PENTAGON, true)});
    // The selection is written straight into the mode, so refresh() is needed before the portrait
    // shows it.
    w.contour_mode()->node_selection = {{0, 1}};
    w.refresh();
    QVERIFY(w.portrait()->custom_points);
    const QImage shown = w.preview_image();
    const QString path = data.path(u"p.png"_s);
    w.on_file(u"photo"_s, path);
    // The export has to finish before the message and the file on disk can be checked.
    wait_for_files(w);
    QCOMPARE(w.feedback_label()->text(), u"图片已保存，可再次导入编辑"_s);
    // The mode shows again after the export.
    QVERIFY(w.portrait()->custom_points);
    QVERIFY(w.portrait()->custom_axis);

    // Choosing the category again gives the plain picture, against which the exported file is
    // compared pixel by pixel.
    w.choose_group(u"fringe"_s);
    const QImage left = as_argb(w.preview_image());
    const QImage photo = as_argb(QImage(path));
    QCOMPARE(photo, left);
    // Shows that the overlay was visible before the export; without this the equality above would
    // prove nothing.
    QVERIFY(as_argb(shown) != left);
}

// The test class is declared in a source file, so its moc output has to be included below, after
// the class is complete.
QTEST_MAIN(TestContourMode)
#include "test_contour_mode.moc"
