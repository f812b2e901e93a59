/*
 * Pushes an EditorWindow against the bounds in look_limits (marks in a layer, points in a mark,
 * coordinates, recipe size) and checks that it keeps a look that can be written and read again.
 * Pointer input goes straight to on_draw_input as press, move and release in view pixels, and the
 * outcome is read from the look, the undo history and the feedback label. Other tests offer
 * finished looks, files and presets that break a rule and expect no change. The last one plays
 * seeded random gestures and validates the recipe after each event.
 */
#include "editor_fixture.h"

#include "core/look_limits.h"
#include "editor/contour_mode.h"
#include "editor/ink_tools.h"
#include "recipe/look_file.h"
#include "render/portrait_view.h"

#include <QLabel>
#include <QRandomGenerator>

namespace {

using P = EditorWindow::Pointer;
namespace L = look_limits;

// The colour, radius and mirror setting are fixed, so marks differ only in what a test passes in.
// The list is taken by value and moved into the mark.
Mark stroke(QList<QPointF> points, const QString& tool = u"画笔"_s)
{
    Mark m;
    m.set_tool(tool);
    m.set_color(u"#e686a3ff"_s);
    m.set_radius(4);
    m.set_mirror(false);
    m.set_points(std::move(points));
    return m;
}

// A ring of `n` points around (cx, cy), in whole numbers where they fall.
QList<QPointF> ring(int n, QPointF centre, double radius)
{
    QList<QPointF> points;
    for (int i = 0; i < n; ++i) {
        // Subtracting the sine makes the ring run counter-clockwise on screen, where y grows
        // downwards: four points of radius 10 around (0, 0) are about (10, 0), (0, -10), (-10, 0)
        // and (0, 10). The first point is not repeated at the end.
        const double a = 2 * M_PI * i / n;
        points << centre + radius * QPointF(std::cos(a), -std::sin(a));
    }
    return points;
}

// The list holds the same short stroke `count` times, since only the number of marks matters to
// the limit.
QList<Mark> strokes_of(int count)
{
    return QList<Mark>(count, stroke({{10, 10}, {20, 20}}));
}

// The view's pixel at the centre of the preview.
QPointF centre(EditorWindow& w)
{
    // Divided as doubles, so an odd width keeps its half: 701 gives 350.5.
    return QPointF(w.portrait()->width() / 2.0, w.portrait()->height() / 2.0);
}

// The brush on the background layer, in a window of a fixed size.
void brush_on_bg(EditorWindow& w)
{
    // With a fixed size, a drag of so many pixels covers the same part of the picture in every
    // run.
    w.resize(1000, 700);
    w.choose_group(u"bg"_s);
    w.set_tool(ToolId::Brush);
}

// Plays one whole gesture. The press adds the first point and the release repeats the last
// position, so five moves make a stroke of six points.
void draw(EditorWindow& w, QPointF from, int moves, QPointF step)
{
    w.on_draw_input(P::Press, from, Qt::LeftButton);
    // Each position is worked out from the start, not from the one before, so rounding does not
    // add up over thousands of steps. Qt names no button for a plain move, hence NoButton.
    for (int i = 1; i <= moves; ++i)
        w.on_draw_input(P::Move, from + i * step, Qt::NoButton);
    w.on_draw_input(P::Release, from + moves * step, Qt::LeftButton);
}

} // namespace

class TestLookLimits : public QObject {
    Q_OBJECT
private slots:
    void a_full_layer_takes_no_new_mark();
    void a_stroke_stops_at_the_point_limit();
    void far_pointers_are_clamped_into_the_range();
    void the_outline_and_inserted_vertices_stop_at_the_point_limit();
    void a_look_near_the_import_limit_grows_no_further();
    void writers_refuse_looks_the_editor_may_not_hold_data();
    void writers_refuse_looks_the_editor_may_not_hold();
    void a_preset_is_judged_by_its_own_record();
    void random_input_keeps_the_look_valid_data();
    void random_input_keeps_the_look_valid();
};

void TestLookLimits::a_full_layer_takes_no_new_mark()
{
    // As a user meets it: a saved look with a full background layer, one
    // click of the brush, "保存造型", and the next start.
    DataDir data;
    Look full;
    full.set_marks(u"bg"_s, strokes_of(L::MARKS));
    write_all(data.path(u"oc-look.json"_s), json_text(recipe(full)));
    {
        // The inner block destroys this window before the next one is built, so the second can
        // know the look only from the saved file.
        EditorWindow w;
        // Nothing was loaded by hand: the window read the file when it was constructed.
        QCOMPARE(w.look().marks(u"bg"_s).size(), L::MARKS);
        brush_on_bg(w);
        draw(w, centre(w), 3, {4, 0});
        QCOMPARE(w.look().marks(u"bg"_s).size(), L::MARKS);
        QCOMPARE(w.feedback_label()->text(), L::MSG_MARKS);
        // A refused click must not leave an undo step that would undo nothing.
        QVERIFY(w.document().history().isEmpty());
        QVERIFY(press(&w, u"保存造型"_s));
        wait_for_files(w);
        QCOMPARE(w.feedback_label()->text(), u"已保存造型，重开可恢复"_s);
    }
    EditorWindow again;
    QCOMPARE(again.look(), full);
}

void TestLookLimits::a_stroke_stops_at_the_point_limit()
{
    DataDir data;
    EditorWindow w;
    brush_on_bg(w);
    // Every motion adds a point, so a long drag passes the limit.
    draw(w, centre(w) - QPointF(200, 0), L::POINTS + 300, {0.05, 0});
    // The press and the moves offer L::POINTS + 301 points. The stroke keeps the first L::POINTS
    // and is not thrown away.
    const QList<Mark>& marks = w.look().marks(u"bg"_s);
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.first().points().size(), L::POINTS);
    QCOMPARE(w.feedback_label()->text(), L::MSG_POINTS);
    QVERIFY(valid(recipe(w.look())));
    // The next stroke is a stroke of its own again.
    w.feedback_label()->clear();
    draw(w, centre(w), 5, {1, 1});
    QCOMPARE(w.look().marks(u"bg"_s).size(), 2);
    // One press and five moves: the count starts afresh and is not carried over from the full
    // stroke.
    QCOMPARE(w.look().marks(u"bg"_s).last().points().size(), 6);
    QVERIFY(w.feedback_label()->text().isEmpty());
}

void TestLookLimits::far_pointers_are_clamped_into_the_range()
{
    DataDir data;
    EditorWindow w;
    brush_on_bg(w);
    // The last move lies 160000 pixels left of the centre and 120000 below it. Each axis is
    // clamped by itself, so the point ends in the corner of the range and not on the line of the
    // drag.
    draw(w, centre(w), 4, {-40000, 30000});
    const QList<QPointF> points = w.look().marks(u"bg"_s).first().points();
    QCOMPARE(points.last(), QPointF(-L::COORD, L::COORD));
    QVERIFY(valid(recipe(w.look())));
    // A vertex dragged far away, in the mode, stays within the range too.
    w.choose_group(u"fringe"_s);
    w.document().edit([&](LookEdit& l) { l.set_marks(u"fringe"_s, {}); });
    w.contour_mode()->enter();
    w.set_tool(ToolId::Node);
    // An outline with few, well separated vertices; the first is at (190, 150) and is the one
    // dragged below.
    Mark edge = stroke(ring(12, {150, 150}, 40), u"套索"_s);
    edge.set_edge(true);
    w.document().edit([&](LookEdit& l) { l.set_marks(u"fringe"_s, {edge}); });
    // QTransform products apply the left factor first: part space to the base space of the
    // portrait, then to view pixels, which is what on_draw_input takes.
    const QTransform to_view =
        w.portrait()->part_transform(u"fringe"_s) * w.portrait()->base_transform(w.portrait()->size());
    w.on_draw_input(P::Press, to_view.map(edge.points().first()), Qt::LeftButton);
    w.on_draw_input(P::Move, QPointF(90000, -90000), Qt::NoButton);
    w.on_draw_input(P::Release, QPointF(90000, -90000), Qt::LeftButton);
    // One entry for the brush stroke and one for the dragged vertex. The edit() calls in between
    // add none.
    QCOMPARE(w.document().history().size(), 2);
    const QPointF moved = w.look().marks(u"fringe"_s).first().points().first();
    QCOMPARE(moved, QPointF(L::COORD, -L::COORD));
    QVERIFY(valid(recipe(w.look())));
}

void TestLookLimits::the_outline_and_inserted_vertices_stop_at_the_point_limit()
{
    DataDir data;
    EditorWindow w;
    w.resize(1000, 700);
    w.choose_group(u"fringe"_s);
    w.contour_mode()->enter();
    const QTransform to_view =
        w.portrait()->part_transform(u"fringe"_s) * w.portrait()->base_transform(w.portrait()->size());
    // A zigzag whose points are all 4 part-space units apart: far more of
    // them than a mark may hold.
    QList<QPointF> zigzag;
    for (int i = 0; zigzag.size() < L::POINTS + 500; ++i) {
        // Odd rows run backwards, so the step to a new row is as short as the others: i = 99 gives
        // (398, 2) and i = 100 gives (398, 6).
        const int row = i / 100, col = row % 2 ? 99 - i % 100 : i % 100;
        zigzag << QPointF(2 + 4 * col, 2 + 4 * row);
    }
    w.on_draw_input(P::Press, to_view.map(zigzag.first()), Qt::LeftButton);
    for (const QPointF& p : zigzag)
        w.on_draw_input(P::Move, to_view.map(p), Qt::NoButton);
    // Checked before the release, so the limit has to hold while the outline is still being drawn.
    QCOMPARE(w.contour_mode()->outline.size(), L::POINTS);
    QCOMPARE(w.feedback_label()->text(), L::MSG_POINTS);
    w.on_draw_input(P::Release, to_view.map(zigzag.last()), Qt::LeftButton);
    QVERIFY(valid(recipe(w.look())));

    // A full outline takes no inserted vertex: a press on its one long
    // edge, far from every vertex, changes nothing.
    QList<QPointF> comb{{50, 50}, {350, 50}};
    // Fills up to the limit with points alternating between two spots: size 2 adds (350, 300),
    // size 3 adds (349, 300). That leaves the top edge from (50, 50) to (350, 50) free of other
    // vertices.
    while (comb.size() < L::POINTS)
        comb << QPointF(350 - comb.size() % 2, 300);
    Mark full = stroke(comb, u"套索"_s);
    full.set_edge(true);
    full.set_mirror(false);
    w.document().edit([&](LookEdit& l) { l.set_marks(u"fringe"_s, {full}); });
    w.set_tool(ToolId::Node);
    w.contour_mode()->allow_nodes = true;
    // The outline above left the same message in the label. Cleared here, it can only come from
    // the refused vertex.
    w.feedback_label()->clear();
    const Look before = w.look();
    // The outline drawn above may have left entries, so the count is compared with this value and
    // not with zero.
    const qsizetype entries = w.document().history().size();
    // One unit below the top edge and about 100 from its nearer end, so the press meets the edge
    // and not a vertex.
    w.on_draw_input(P::Press, to_view.map(QPointF(150, 51)), Qt::LeftButton);
    w.on_draw_input(P::Release, to_view.map(QPointF(150, 51)), Qt::LeftButton);
    QCOMPARE(w.look(), before);
    QCOMPARE(w.document().history().size(), entries);
    QCOMPARE(w.feedback_label()->text(), L::MSG_POINTS);
}

void TestLookLimits::a_look_near_the_import_limit_grows_no_further()
{
    DataDir data;
    EditorWindow w;
    // A free key fills the recipe to a little below the import's limit.
    Look heavy;
    // The letters are ASCII and take one byte each, which leaves under 4000 bytes for the other
    // keys and for new points.
    heavy.insert(u"note"_s, QString(L::RECIPE_BYTES - 4000, u'x'));
    QVERIFY(w.set_look(heavy));
    brush_on_bg(w);
    draw(w, centre(w) - QPointF(300, 0), 2000, {0.3, 0.1});
    QCOMPARE(w.feedback_label()->text(), L::MSG_SIZE);
    const qsizetype points = w.look().marks(u"bg"_s).first().points().size();
    // The lower bound shows that the stroke was accepted at first, the upper one that it was cut
    // short; uncut it would have 2001 points.
    QVERIFY2(points > 100 && points < 2000, qPrintable(QString::number(points)));
    // What the editor holds still imports: shared and read back whole.
    const QString file = data.path(u"share.json"_s);
    write_all(file, json_text(recipe(w.look())));
    const LookFileResult read = read_look_file(file);
    QVERIFY2(read.ok, qPrintable(read.error));
    // Compares the whole look, so the long note and the shortened stroke must both survive the
    // file.
    QCOMPARE(recipe_look(read.recipe), w.look());
    // The running count is an upper bound: more strokes may still fit, but
    // soon a press is refused and changes nothing.
    bool refused = false;
    // At most 50 strokes, so the loop ends even if none is refused; the check after it then fails.
    for (int i = 0; i < 50 && !refused; ++i) {
        const qsizetype marks = w.look().marks(u"bg"_s).size(), entries = w.document().history().size();
        draw(w, centre(w) + QPointF(i, 0), 400, {0.2, 0.3});
        // Measures the real JSON after every stroke, independently of the editor's running count.
        QVERIFY(json_text(recipe(w.look())).size() <= L::RECIPE_BYTES);
        // A refused press leaves the number of marks as it was, which also ends the loop.
        refused = w.look().marks(u"bg"_s).size() == marks;
        if (refused) {
            QCOMPARE(w.document().history().size(), entries);
            QCOMPARE(w.feedback_label()->text(), L::MSG_SIZE);
        }
    }
    QVERIFY(refused);
}

// Each row breaks a single rule, and the two counts exceed their limit by just one, so an
// off-by-one in a check would let a row through.
void TestLookLimits::writers_refuse_looks_the_editor_may_not_hold_data()
{
    QTest::addColumn<Look>("offered");
    QTest::addColumn<QString>("message");
    Look marks;
    marks.set_marks(u"bg"_s, strokes_of(L::MARKS + 1));
    Look points;
    points.set_marks(u"face"_s, {stroke(QList<QPointF>(L::POINTS + 1, QPointF(1, 1)))});
    Look far;
    far.set_marks(u"face"_s, {stroke({{0, 0}, {2049, 0}})});
    Look variant{{u"style"_s, u"no-such-style"_s}};
    Look big;
    // The note alone is as long as the limit, so the JSON around it takes the recipe past it.
    big.insert(u"note"_s, QString(L::RECIPE_BYTES, u'x'));
    QTest::newRow("1001 marks") << marks << L::MSG_MARKS;
    QTest::newRow("8193 points") << points << L::MSG_POINTS;
    QTest::newRow("point out of range") << far << L::MSG_REFUSED;
    QTest::newRow("unknown variant") << variant << L::MSG_REFUSED;
    QTest::newRow("past the import limit") << big << L::MSG_SIZE;
}

void TestLookLimits::writers_refuse_looks_the_editor_may_not_hold()
{
    QFETCH(Look, offered);
    QFETCH(QString, message);
    DataDir data;
    EditorWindow w;
    const Look current{{u"style"_s, u"bob"_s}};
    QVERIFY(w.set_look(current));
    // Counted after the valid look is set, so that step is not mistaken for one made by a refused
    // look.
    const qsizetype entries = w.document().history().size();
    QVERIFY(!w.set_look(offered));
    QCOMPARE(w.feedback_label()->text(), message);
    // Cleared between the two writers, so the second message must come from wear_gift and not be
    // left over from set_look.
    w.feedback_label()->clear();
    QVERIFY(!w.wear_gift(offered));
    QCOMPARE(w.feedback_label()->text(), message);
    QCOMPARE(w.look(), current);
    QCOMPARE(w.document().history().size(), entries);
    // The import reads the same look from a file and refuses it too.
    const QString file = data.path(u"offered.json"_s);
    write_all(file, json_text(recipe(offered)));
    w.feedback_label()->clear();
    w.import_look(file);
    // The import runs in the background; the label and the look mean nothing until it is done.
    QTRY_VERIFY(!w.importing());
    // The import may word its refusal differently from the row's message, so it only has to say
    // something other than success.
    QVERIFY(!w.feedback_label()->text().isEmpty());
    QVERIFY(w.feedback_label()->text() != u"已导入造型，可继续编辑"_s);
    QCOMPARE(w.look(), current);
    QCOMPARE(w.document().history().size(), entries);
}

void TestLookLimits::a_preset_is_judged_by_its_own_record()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"face"_s);
    w.document().edit([&](LookEdit& l) { l.set_marks(u"face"_s, {stroke({{5, 5}, {9, 9}})}); });
    w.part_presets()->save_part();
    // The preset is written in the background and must be stored before it can be selected again.
    QTRY_VERIFY(!w.writing());
    // The current look breaks a rule elsewhere (as an older window could
    // leave it): the good preset of "face" still comes back.
    w.document().edit([&](LookEdit& l) { l.set_marks(u"bg"_s, strokes_of(L::MARKS + 1)); });
    w.document().edit([&](LookEdit& l) { l.set_marks(u"face"_s, {}); });
    // With no preset active, the 0 expected below can only have been set by select_preset.
    w.part_presets()->active_preset = -1;
    // Starts the count at zero, so the one entry expected below is the restored preset.
    w.document().clear_history();
    w.feedback_label()->clear();
    w.part_presets()->select_preset(0);
    QCOMPARE(w.feedback_label()->text(), QString());
    QCOMPARE(w.look().marks(u"face"_s).size(), 1);
    QCOMPARE(w.part_presets()->active_preset, 0);
    QCOMPARE(w.document().history().size(), 1);

    // A hand-edited record with a mark past the limits is refused, and
    // nothing changes: not the look, not the history, not the active preset.
    QJsonArray list;
    for (const StoreValue& stored : w.part_presets()->records())
        list.append(stored.to_qt());
    // A copy of the good record in which only the marks are replaced, so nothing else in it gives
    // a reason to refuse it.
    QJsonObject record = list.at(0).toObject();
    QJsonArray marks;
    // The bound is inclusive: 0 to L::MARKS makes L::MARKS + 1 marks, one too many.
    for (int i = 0; i <= L::MARKS; ++i)
        marks.append(stroke({{1, 1}}).to_json());
    record.insert(u"marks"_s, marks);
    list.append(record);
    // Written past the preset store, as a hand edit would be. Index 1 exists only through this
    // file.
    write_all(data.path(u"parts.json"_s), json_text(QJsonValue(list)));
    // Removes the overfull layer set up earlier, so the refusal can only be due to the record.
    w.document().edit([&](LookEdit& l) { l.remove_marks(u"bg"_s); });
    w.part_presets()->active_preset = -1;
    const Look before = w.look();
    w.part_presets()->select_preset(1);
    QCOMPARE(w.feedback_label()->text(), u"预设已损坏，无法恢复"_s);
    QCOMPARE(w.look(), before);
    // Still the one entry from the good preset; neither edit() nor the refused record added to it.
    QCOMPARE(w.document().history().size(), 1);
    QCOMPARE(w.part_presets()->active_preset, -1);
}

// Three seeds in two modes make six rows. The seed is part of the row's name, so a failing
// sequence can be played again.
void TestLookLimits::random_input_keeps_the_look_valid_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("custom");
    for (quint32 seed : {1u, 2u, 3u}) {
        QTest::newRow(qPrintable(u"tools, seed %1"_s.arg(seed))) << seed << false;
        QTest::newRow(qPrintable(u"custom mode, seed %1"_s.arg(seed))) << seed << true;
    }
}

void TestLookLimits::random_input_keeps_the_look_valid()
{
    QFETCH(quint32, seed);
    QFETCH(bool, custom);
    DataDir data;
    EditorWindow w;
    w.resize(1000, 700);
    QRandomGenerator random(seed);
    // Start at the edge of every limit: a layer one mark short of full, a
    // mark and an outline a few points short of theirs.
    Look start;
    // One short of full, so the first new mark still fits and the next must be refused.
    QList<Mark> bg = strokes_of(L::MARKS - 1);
    bg.last().set_points(QList<QPointF>(L::POINTS - 20, QPointF(3, 3)));
    start.set_marks(u"bg"_s, bg);
    // Only three more vertices fit into this outline.
    Mark edge = stroke(ring(L::POINTS - 3, {200, 165}, 90), u"套索"_s);
    edge.set_edge(true);
    start.set_marks(u"fringe"_s, {edge});
    QVERIFY(w.set_look(start));

    const QStringList tools = custom ? QStringList{u"画笔"_s, u"控制点"_s, u"擦除"_s}
                                     : QStringList{u"画笔"_s, u"套索"_s, u"擦除"_s, u"挖孔"_s,
                                                   u"控制点"_s, u"局部圆滑"_s, u"局部拉直"_s, u"选择"_s};
    const QStringList categories{u"bg"_s, u"fringe"_s};
    const auto anywhere = [&] {
        // Mostly over the preview, sometimes far outside it.
        const double reach = random.bounded(8) == 0 ? 60000 : 1200;
        return QPointF(random.bounded(2 * reach) - reach / 2, random.bounded(2 * reach) - reach / 2);
    };
    for (int gesture = 0; gesture < 150; ++gesture) {
        const QString category = categories.at(random.bounded(int(categories.size())));
        // Switches only when the layer or the mode is not the wanted one, so several gestures in a
        // row can build on each other's state.
        if (w.state().category() != category || w.contour_mode()->on != custom) {
            w.choose_group(category);
            if (custom)
                w.contour_mode()->enter();
        }
        if (custom) {
            w.contour_mode()->allow_nodes = random.bounded(2) == 1;
            if (random.bounded(6) == 0)
                w.contour_mode()->set_tab(random.bounded(2) ? u"轮廓"_s : u"图案"_s);
        }
        // The result is dereferenced without a test, so every label in the two lists above must be
        // one that by_label knows.
        w.set_tool(*tools::by_label(tools.at(random.bounded(int(tools.size())))));
        w.state().set_mirror(random.bounded(2) == 1);
        const Qt::MouseButton button = random.bounded(5) == 0 ? Qt::RightButton : Qt::LeftButton;
        QPointF p = anywhere();
        w.on_draw_input(P::Press, p, button);
        // Checked after the press and after every move, not just at the end, because a look must
        // be valid even in the middle of a gesture. A failure prints the last feedback text.
        QVERIFY2(valid(recipe(w.look())), qPrintable(w.feedback_label()->text()));
        // One gesture in ten is a long drag of 100 to 399 moves, enough to pass the few points
        // left in the nearly full marks. The others have 0 to 19, where 0 is a plain click.
        const int moves = random.bounded(10) == 0 ? int(random.bounded(100, 400)) : int(random.bounded(20));
        for (int i = 0; i < moves; ++i) {
            // A random walk of at most 15 pixels on each axis, so neighbouring points stay close
            // as in a real drag, apart from the rare jumps below.
            p += QPointF(random.bounded(30.0) - 15, random.bounded(30.0) - 15);
            if (random.bounded(40) == 0)
                p = anywhere();
            w.on_draw_input(P::Move, p, Qt::NoButton);
            QVERIFY2(valid(recipe(w.look())), qPrintable(w.feedback_label()->text()));
        }
        w.on_draw_input(P::Release, p, button);
        QVERIFY2(valid(recipe(w.look())), qPrintable(w.feedback_label()->text()));
        // "整体平滑" shows with the drawing tools, not in the contour mode.
        if (random.bounded(10) == 0 && press(&w, u"整体平滑"_s))
            QVERIFY(valid(recipe(w.look())));
    }
}

// Defines main(), so these tests are built as a program of their own.
QTEST_MAIN(TestLookLimits)
#include "test_look_limits.moc"
