#include "fixture.h"
#include "render/ink.h"
#include "render/pixel_work.h"
#include "render/portrait_renderer.h"

#include <QtTest>

#define S QStringLiteral

namespace {

const QSize SIZE(800, 660);

Mark mark(const QString& tool, const QList<QPointF>& points, double radius = 4, bool mirror = false,
          const QString& color = S("#e686a3ff"))
{
    Mark m;
    m.set_tool(tool);
    m.set_color(color);
    m.set_radius(radius);
    m.set_mirror(mirror);
    m.set_mosaic(1);
    m.set_feather(0);
    m.set_points(points);
    return m;
}

QList<QPointF> line(QPointF from, QPointF to, int n)
{
    QList<QPointF> points;
    for (int i = 0; i < n; ++i)
        points << from + (to - from) * (double(i) / std::max(1, n - 1));
    return points;
}

// The layer's ink as a fresh image of every non-edge mark stamped in order.
QImage fresh(const QList<Mark>& marks)
{
    QImage image = new_ink_image();
    for (const Mark& m : marks) {
        if (m.edge())
            continue;
        StampMark s;
        s.tool = ink_tool(m.tool());
        s.color = QColor::fromString(m.color().left(7)).rgb();
        if (m.color().size() == 9)
            s.color = qRgba(qRed(s.color), qGreen(s.color), qBlue(s.color),
                            m.color().mid(7).toInt(nullptr, 16));
        s.radius = m.radius();
        s.mosaic = m.mosaic();
        s.feather = m.feather();
        s.mirror = m.mirror();
        s.points = std::span<const QPointF>(m.points().constData(), size_t(m.points().size()));
        stamp_mark(image, s);
    }
    return image;
}

QColor at(const QImage& image, QPointF model, QSize size = SIZE, double zoom = 1.0)
{
    return image.pixelColor(model_pixel(model, size, zoom));
}

QImage render(const Look& look, QSize size = SIZE)
{
    PortraitRenderer r;
    r.look = look;
    return r.render_image(size);
}

} // namespace

class TestInk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture = std::make_unique<Fixture>(); }
    void kept_image_equals_a_fresh_one();
    void mirrored_dab_on_bg_at_any_zoom_data();
    void mirrored_dab_on_bg_at_any_zoom();
    void ink_follows_its_layer();
    void layers_keep_their_own_ink();
    void hidden_layers_paint_no_ink();
    void work_of_a_look();

private:
    std::unique_ptr<Fixture> fixture;
};

void TestInk::kept_image_equals_a_fresh_one()
{
    // One layer walked through what drawing does to it; after every step the
    // kept image must be exactly a fresh stamping of the marks.
    QList<Mark> marks;
    for (int i = 0; i < 30; ++i)
        marks << mark(S("画笔"), line({10.0 + 12 * i, 20}, {30.0 + 12 * i, 300}, 12), 3 + i % 9,
                      i % 3 == 0);
    InkLayer ink;
    QList<QList<Mark>> steps;
    steps << marks;
    auto stroke_step = [&](Mark m, int points_at_a_time) {
        const QList<QPointF> all = m.points();
        m.set_points({all.first()});
        marks << m;
        steps << marks;
        for (qsizetype n = 1 + points_at_a_time; n <= all.size(); n += points_at_a_time) {
            marks.last().set_points(all.first(n));
            steps << marks;
        }
    };
    Mark feathered = mark(S("画笔"), line({50, 50}, {350, 90}, 40), 9);
    feathered.set_feather(70);
    stroke_step(feathered, 1);
    // Mirrored and feathered across the centre line: its two passes overlap.
    Mark crossing = mark(S("画笔"), line({190, 100}, {230, 140}, 30), 12, true, S("#20406080"));
    crossing.set_feather(50);
    stroke_step(crossing, 1);
    stroke_step(mark(S("擦除"), line({100, 40}, {300, 200}, 25), 10, true), 3);
    stroke_step(mark(S("套索"), {{60, 60}, {160, 70}, {120, 180}, {40, 150}, {70, 90}}, 4, true),
                1);
    stroke_step(mark(S("挖孔"), {{80, 80}, {120, 90}, {100, 130}}, 4, true), 1);
    // The newest mark undone, then a point of the mark now on top dragged.
    const qsizetype undone = steps.size();
    const Mark hole = marks.takeLast();
    steps << marks;
    marks.last().edit_points()[0] = QPointF(61, 62);
    steps << marks;
    marks << hole;
    steps << marks;
    // A point dragged on the newest mark, then on an older one.
    marks.last().edit_points()[1] = QPointF(140, 100);
    steps << marks;
    marks[marks.size() - 2].edit_points()[0] = QPointF(20, 20);
    steps << marks;
    // The brush colour of one mark changed; an edge mark added (no ink);
    // marks removed as an undo does.
    marks[3].set_color(S("#000000"));
    steps << marks;
    Mark edge = mark(S("套索"), {{0, 0}, {400, 0}, {400, 330}}, 1, false);
    edge.set_edge(true);
    marks << edge;
    steps << marks;
    marks.removeLast();
    marks.removeLast();
    steps << marks;
    steps << QList<Mark>();
    steps << marks.first(5);

    int appended = 0, growing = 0;
    int rebuilds_during_appends = 0;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const int before = ink.rebuilds();
        // What the layer says it will do, asked before it does it.
        const InkLayer::Plan plan = ink.plan(steps[i]);
        const Texture* t = ink.update(steps[i]);
        const bool grew = i > 0 && steps[i].size() == steps[i - 1].size() && !steps[i].isEmpty() &&
                          steps[i].last().points().size() > steps[i - 1].last().points().size();
        const QString step = S("step %1").arg(i);
        QVERIFY2(plan.whole == (ink.rebuilds() > before), qPrintable(step));
        // A growing walk; a lasso's growth draws its fill again.
        QVERIFY2(!plan.growing || grew, qPrintable(step));
        growing += plan.growing;
        // An undone stroke is a copy and an edge mark no ink: no work; a
        // mark more or changed is.
        const bool edge_added = i > 0 && steps[i].size() == steps[i - 1].size() + 1 && steps[i].last().edge();
        if (i == undone || edge_added)
            QVERIFY2(plan.work == 0, qPrintable(step));
        else if (i > 0 && steps[i].size() >= steps[i - 1].size())
            QVERIFY2(plan.work > 0, qPrintable(step));
        if (grew) {
            ++appended;
            rebuilds_during_appends += ink.rebuilds() - before;
        }
        if (i == undone)
            QCOMPARE(ink.rebuilds(), before);
        if (steps[i].isEmpty()) {
            QVERIFY(!t);
            continue;
        }
        QVERIFY(t);
        QVERIFY2(ink.image_now() == fresh(steps[i]), qPrintable(S("step %1").arg(i)));
    }
    QVERIFY(appended > 50);
    QVERIFY(growing > 50);
    // Points added to the newest mark never restamp the marks below it.
    QCOMPARE(rebuilds_during_appends, 0);
}

void TestInk::mirrored_dab_on_bg_at_any_zoom_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("1") << 1.0;
    QTest::newRow("0.78") << 0.78;
    QTest::newRow("1.08") << 1.08;
}

void TestInk::mirrored_dab_on_bg_at_any_zoom()
{
    QFETCH(double, zoom);
    Look look = only({S("bg")});
    look.insert(S("zoom"), zoom);
    look.append_mark(S("bg"),
                     mark(S("画笔"), {{38, 40}, {39, 41}, {38, 40}}, 4, true, S("#102030ff")));
    const QImage image = render(look);
    for (QPointF p : {QPointF(38, 40), QPointF(362, 40)})
        QCOMPARE(at(image, p + QPointF(0.5, 0.5), SIZE, zoom), QColor(0x10, 0x20, 0x30));
    QCOMPARE(at(image, {200, 40}, SIZE, zoom), QColor(0xf5, 0xf5, 0xed));
}

void TestInk::ink_follows_its_layer()
{
    // A dab on the accessory layer, which its size and offset move about (200, 180).
    Look look;
    look.insert(S("accessory"), S("none"));
    look.append_mark(S("accessory"), mark(S("画笔"), {{100, 60}}, 3, false, S("#00ff00ff")));
    QCOMPARE(at(render(look), {100.5, 60.5}), QColor(0, 255, 0));
    look.insert(S("accSize"), 150);
    look.insert(S("accX"), 10);
    const QImage moved = render(look);
    // 100 -> 100 * 1.5 + 200 * (1 - 1.5) + 10 = 60; 60 -> 60 * 1.5 + 180 * (1 - 1.5) = 0.
    QCOMPARE(at(moved, {60.75, 0.75}), QColor(0, 255, 0));
    QVERIFY(at(moved, {100.5, 60.5}) != QColor(0, 255, 0));
}

void TestInk::layers_keep_their_own_ink()
{
    const Look plain;
    const QImage before = render(plain);
    // An eraser on the face layer over the face artwork and the body below:
    // neither artwork changes.
    Look erased = plain;
    erased.append_mark(S("face"), mark(S("擦除"), line({150, 130}, {250, 250}, 20), 18));
    COMPARE_IMAGES(render(erased), before, S("eraser-on-face"));
    // A hole on "face" does not open the brush mark of "body".
    Look two = plain;
    two.append_mark(S("body"), mark(S("套索"), {{20, 20}, {60, 20}, {60, 60}, {20, 60}}, 4, false,
                                    S("#0000ffff")));
    two.append_mark(S("face"), mark(S("挖孔"), {{10, 10}, {70, 10}, {70, 70}, {10, 70}}));
    // The body group's transform is the identity for the empty look.
    QCOMPARE(at(render(two), {40, 40}), QColor(0, 0, 255));
}

void TestInk::hidden_layers_paint_no_ink()
{
    const QImage before = render({});
    Look look;
    look.append_mark(S("cloth"), mark(S("画笔"), {{30, 30}}, 6, false, S("#ff0000ff")));
    QCOMPARE(at(render(look), {30.5, 30.5}), QColor(255, 0, 0));
    look.insert(S("hidden"), QJsonObject{{S("cloth"), true}});
    QCOMPARE(at(render(look), {30.5, 30.5}), at(before, {30.5, 30.5}));
}

void TestInk::work_of_a_look()
{
    const QSize size(400, 330);
    const long long plain = pixel_work::of_look(Look(), size);
    QVERIFY(plain > 0);
    QVERIFY(pixel_work::of_look(Look(), QSize(800, 660)) > 2 * plain);
    // A few short strokes are quick; the same strokes soft and mirrored at
    // the largest radius, drawn across the canvas, are not.
    QList<Mark> light, heavy;
    for (int i = 0; i < 5; ++i)
        light << mark(S("画笔"), line({10.0 + 20 * i, 20}, {30.0 + 20 * i, 60}, 12));
    for (int i = 0; i < 60; ++i) {
        Mark m = mark(S("画笔"), line({0, 3.0 * i}, {400, 330 - 3.0 * i}, 12), 18, true);
        m.set_feather(80);
        heavy << m;
    }
    QVERIFY(pixel_work::at_once(pixel_work::of_ink(light)));
    QVERIFY(!pixel_work::at_once(pixel_work::of_ink(heavy)));
    // Edge marks are the outline's, never the ink's, and the other way round.
    QList<Mark> outline = light;
    for (Mark& m : outline) {
        m.set_tool(S("套索"));
        m.set_edge(true);
    }
    QCOMPARE(pixel_work::of_ink(outline), 0);
    QCOMPARE(pixel_work::of_outline(light), 0);
    QVERIFY(pixel_work::of_outline(outline) > 0);
    Look look;
    look.set_marks(S("face"), heavy + outline);
    look.set_marks(S("bg"), light);
    QCOMPARE(pixel_work::of_look(look, size),
             plain + pixel_work::of_ink(heavy) + pixel_work::of_outline(outline) + pixel_work::of_ink(light));
}

QTEST_MAIN(TestInk)
#include "test_ink.moc"
