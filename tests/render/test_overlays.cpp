/*
 * Checks what the renderer draws over the portrait during editing: vertex labels, the centre axis,
 * outline vertices, hair handles, control points, selection loops and stroke previews. The label
 * test calls the placement function directly. The others set public fields of a PortraitRenderer,
 * render an image and sample pixels where the renderer's own transforms put a point. Several
 * render with and without an overlay to prove that a sample comes from it. Each test builds its
 * own renderer, so nothing passes between them.
 */
#include "render/overlays.h"
#include "render/portrait_renderer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#define S QStringLiteral

using Points = QList<QPointF>;

namespace {

const QSize SIZE(800, 660); // two pixels per model unit

QColor at(const QImage& image, QPointF widget)
{
    return image.pixelColor(int(std::floor(widget.x())), int(std::floor(widget.y())));
}

// The limit is inclusive and covers alpha: at the default of 4, 0xff matches 0xfb but not 0xfa.
// Samples on thin, blended lines pass a wider one.
bool near(const QColor& a, const QColor& b, int tolerance = 4)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QString show(const QColor& c)
{
    return c.name(QColor::HexArgb);
}

Mark outline(const Points& points, bool mirror)
{
    Mark m;
    m.set_edge(true);
    m.set_tool(S("套索"));
    m.set_points(points);
    m.set_mirror(mirror);
    m.set_radius(1);
    m.set_color(S("#ffffff"));
    return m;
}

// Qt applies the left factor first, so the point goes through the part's transform into model
// units and then through the base transform into pixels. Swapping them would apply the part's
// offsets in pixels.
QPointF widget_of(PortraitRenderer& r, const QString& key, QPointF part)
{
    return (r.part_transform(key) * r.base_transform(SIZE)).map(part);
}

const QColor PLAIN_VERTEX(0xff, 0xf8, 0xee);
const QColor SELECTED_VERTEX(0xff, 0x86, 0x45);

} // namespace

class TestOverlays : public QObject {
    Q_OBJECT
private slots:
    void label_places_data();
    void label_places();
    void axis_spans_the_widget_at_any_zoom();
    void numbered_vertices_show_both_sides();
    void seed_vertices_without_outlines();
    void hair_handles_follow_the_warp();
    void control_points_and_loops();
    void stroke_preview_and_its_mirror();
};

// Relative to its anchor, a one-digit label tries (+4, -4), (+4, +12), (-18, -5) and (-19, +14) in
// turn, and returns to the first when none is free.
void TestOverlays::label_places_data()
{
    QTest::addColumn<Points>("anchors");
    QTest::addColumn<Points>("origins");
    const QPointF a(100, 100);
    QTest::newRow("one") << Points{a} << Points{{104, 96}};
    // Four places around one spot; the fifth's places all overlap one of
    // them (its top box the first, its bottom box the second), so it takes
    // the first, overlapping.
    QTest::newRow("crowded") << Points{a, a, a, a, a, a}
                             << Points{{104, 96}, {104, 112}, {82, 95}, {81, 114}, {104, 96}, {104, 96}};
    // Boxes that only touch do not overlap.
    QTest::newRow("touching") << Points{a, a + QPointF(10, 0)} << Points{{104, 96}, {114, 96}};
    // At 9.5 apart the first boxes overlap by half a unit, so the second label drops to its second
    // place.
    QTest::newRow("one more") << Points{a, a + QPointF(9.5, 0)} << Points{{104, 96}, {113.5, 112}};
    // Two digits make a wider box: label 10 a little left of label 9 only
    // clashes because of its second digit.
    Points spread, placed;
    for (int i = 0; i < 8; ++i) {
        spread << QPointF(20 + 40 * i, 300);
        placed << QPointF(24 + 40 * i, 296);
    }
    // These two anchors are 12 apart, more than the 10 at which one-digit boxes just touch, so
    // label 10 has to move to (388 + 4, 300 + 12).
    spread << QPointF(400, 300) << QPointF(388, 300);
    placed << QPointF(404, 296) << QPointF(392, 312);
    QTest::newRow("two digits") << spread << placed;
}

void TestOverlays::label_places()
{
    QFETCH(Points, anchors);
    QFETCH(Points, origins);
    const std::vector<QPointF> got = vertex_label_origins({anchors.constData(), size_t(anchors.size())});
    QCOMPARE(Points(got.begin(), got.end()), origins);
}

// Finds the axis by comparison with the same picture rendered before custom_axis is set, so no
// axis colour is needed. The axis must stay at the widget's centre whatever the zoom.
void TestOverlays::axis_spans_the_widget_at_any_zoom()
{
    for (const double zoom : {1.0, 1.5}) {
        PortraitRenderer r;
        r.background = false;
        r.look.insert(S("zoom"), zoom);
        r.look.insert(S("hidden"), QJsonObject{{S("bg"), true}});
        const QImage plain = r.render_image(SIZE);
        r.custom_axis = true;
        const QImage image = r.render_image(SIZE);
        // The column at the widget's centre: dashes of 5 from the top edge to
        // the bottom edge, with gaps between.
        int painted = 0, changed_elsewhere = 0;
        for (int y = 0; y < SIZE.height(); ++y) {
            // The centre of 800 pixels is the edge between columns 399 and 400, so a dash may show
            // in either one.
            const bool dash = image.pixel(400, y) != plain.pixel(400, y) || image.pixel(399, y) != plain.pixel(399, y);
            painted += dash;
            for (int x : {50, 300, 500, 750})
                changed_elsewhere += image.pixel(x, y) != plain.pixel(x, y);
        }
        QCOMPARE(changed_elsewhere, 0);
        auto dash_at = [&](int y) {
            return image.pixel(400, y) != plain.pixel(400, y) || image.pixel(399, y) != plain.pixel(399, y);
        };
        // Rows next to both edges must be painted, while row 7 falls in the first gap.
        QVERIFY(dash_at(1));
        QVERIFY(dash_at(SIZE.height() - 2));
        QVERIFY(!dash_at(7));
        // About half the column, as dashes and gaps are equally long.
        QVERIFY2(painted > SIZE.height() * 35 / 100 && painted < SIZE.height() * 65 / 100, qPrintable(QString::number(painted)));
    }
}

void TestOverlays::numbered_vertices_show_both_sides()
{
    PortraitRenderer r;
    r.background = false;
    // A stretched fringe: the vertices sit where the part's transform puts them.
    r.look.insert(S("frontWidth"), 130);
    r.look.insert(S("frontY"), 10);
    const Points ring = {{100, 60}, {160, 80}, {150, 160}, {90, 150}};
    r.look.append_mark(S("fringe"), outline(ring, true));
    r.custom_key = S("fringe");
    r.custom_axis = true;
    r.custom_points = true;
    // The pair gives the outline first and then the vertex.
    r.selected_nodes = {{0, 1}};
    const QImage image = r.render_image(SIZE);
    for (int j = 0; j < ring.size(); ++j) {
        const QColor want = j == 1 ? SELECTED_VERTEX : PLAIN_VERTEX;
        const QPointF drawn = widget_of(r, S("fringe"), ring[j]);
        // Mirroring happens about x = 200 in the part's own coordinates, before its transform:
        // (100, 60) has its image at (300, 60). The selected colour is expected on both sides.
        const QPointF image_side = widget_of(r, S("fringe"), QPointF(400 - ring[j].x(), ring[j].y()));
        QVERIFY2(near(at(image, drawn), want), qPrintable(show(at(image, drawn))));
        QVERIFY2(near(at(image, image_side), want), qPrintable(show(at(image, image_side))));
    }
    // Without the switch nothing but the axis shows there.
    r.custom_points = false;
    const QImage bare = r.render_image(SIZE);
    const QPointF v = widget_of(r, S("fringe"), ring[0]);
    QVERIFY(!near(at(bare, v), PLAIN_VERTEX));
    // The labels sit at their first place: the label of vertex 1 shows
    // right of and above it, its fill dark.
    const QRect label_area = QRect((v + QPointF(4, -15)).toPoint(), QSize(10, 13));
    int dark = 0;
    for (int y = label_area.top(); y <= label_area.bottom(); ++y)
        for (int x = label_area.left(); x <= label_area.right(); ++x)
            dark += near(image.pixelColor(x, y), QColor(0x6a, 0x32, 0x26), 40);
    QVERIFY2(dark > 3, qPrintable(QString::number(dark)));
    // The same count without vertices must be zero, which shows that the dark pixels belong to the
    // label and not to the portrait.
    int dark_bare = 0;
    for (int y = label_area.top(); y <= label_area.bottom(); ++y)
        for (int x = label_area.left(); x <= label_area.right(); ++x)
            dark_bare += near(bare.pixelColor(x, y), QColor(0x6a, 0x32, 0x26), 40);
    QCOMPARE(dark_bare, 0);
}

// The look holds no outline, so the dots must come from the outlines that seed_edges() supplies.
// The list is checked before first() is called, which needs at least one element.
void TestOverlays::seed_vertices_without_outlines()
{
    PortraitRenderer r;
    r.background = false;
    r.custom_key = S("fringe");
    const QList<Mark> seeds = r.seed_edges(r.look);
    QVERIFY(!seeds.isEmpty());
    r.custom_axis = true;
    r.custom_points = true;
    const QImage image = r.render_image(SIZE);
    for (QPointF q : seeds.first().points()) {
        const QPointF p = widget_of(r, S("fringe"), q);
        QVERIFY2(near(at(image, p), PLAIN_VERTEX), qPrintable(show(at(image, p))));
    }
}

void TestOverlays::hair_handles_follow_the_warp()
{
    PortraitRenderer r;
    r.background = false;
    const QImage plain = r.render_image(SIZE);
    QVERIFY(r.base_handle_positions.contains(S("fringe")));
    r.nodes_for = S("fringe");
    const QImage shown = r.render_image(SIZE);
    const QTransform base = r.base_transform(SIZE);
    // Handles come back in model units with any warp applied, so the base transform alone takes
    // them to pixels.
    const QList<QPointF> handles = r.hair_handles(S("fringe"));
    QCOMPARE(handles.size(), 8);
    for (QPointF h : handles)
        QVERIFY2(near(at(shown, base.map(h)), Qt::white), qPrintable(show(at(shown, base.map(h)))));

    // A warped handle's dot moves with it.
    r.look.insert(S("warp"), QJsonObject{{S("fringe"), QJsonObject{{S("3"), QJsonArray{12, 9}}}}});
    const QImage warped = r.render_image(SIZE);
    QVERIFY(near(at(warped, base.map(r.hair_handles(S("fringe")).at(3))), Qt::white));
    // The warp is added in model units: [12, 9] moves handle 3 by 24 and 18 pixels at this size.
    QCOMPARE(r.hair_handles(S("fringe")).at(3), handles.at(3) + QPointF(12, 9));

    // Not in the custom outline mode.
    r.look = Look();
    r.custom_axis = true;
    r.custom_key = S("face");
    const QImage custom = r.render_image(SIZE);
    // The first picture had nodes_for set and the second has it cleared, so equal pictures show
    // that it is ignored in this mode. The last check confirms that the mode drew something.
    r.nodes_for.clear();
    QCOMPARE(custom, r.render_image(SIZE));
    QVERIFY(custom != plain);
}

void TestOverlays::control_points_and_loops()
{
    PortraitRenderer r;
    r.background = false;
    Mark lasso;
    lasso.set_tool(S("套索"));
    lasso.set_points({{120, 120}, {170, 120}, {150, 170}});
    Mark brush;
    brush.set_tool(S("画笔"));
    brush.set_points({{250, 250}});
    r.look.append_mark(S("accessory"), lasso);
    r.look.append_mark(S("accessory"), brush);
    // A grown layer: the dots stay at the stored coordinates all the same.
    r.look.insert(S("accSize"), 150);
    const QImage plain = r.render_image(SIZE);
    r.nodes_for = S("accessory");
    r.selection_loop = {{40, 40}, {80, 40}};
    const QImage image = r.render_image(SIZE);
    const QTransform base = r.base_transform(SIZE);
    for (QPointF q : lasso.points())
        QVERIFY2(near(at(image, base.map(q)), Qt::white), qPrintable(show(at(image, base.map(q)))));
    // The brush stroke gets no dot, so its point looks the same with and without the overlay.
    QCOMPARE(at(image, base.map(QPointF(250, 250))), at(plain, base.map(QPointF(250, 250))));
    QVERIFY(near(at(image, base.map(QPointF(60, 40))), QColor(0xcb, 0x66, 0x82), 30));
}

void TestOverlays::stroke_preview_and_its_mirror()
{
    PortraitRenderer r;
    r.background = false;
    r.look.insert(S("frontSize"), 80);
    r.custom_key = S("fringe");
    r.custom_axis = true;
    r.custom_preview = {{100, 100}, {140, 100}};
    const QImage one = r.render_image(SIZE);
    const QPointF mid = widget_of(r, S("fringe"), {120, 100});
    const QPointF image_mid = widget_of(r, S("fringe"), {280, 100});
    const QColor green(0x44, 0xa9, 0x76);
    QVERIFY2(near(at(one, mid), green, 40), qPrintable(show(at(one, mid))));
    // Checked before the switch is set, so that green found here later is due to preview_mirror.
    QVERIFY(!near(at(one, image_mid), green, 40));
    r.preview_mirror = true;
    const QImage both = r.render_image(SIZE);
    QVERIFY2(near(at(both, image_mid), green, 40), qPrintable(show(at(both, image_mid))));
}

QTEST_MAIN(TestOverlays)
#include "test_overlays.moc"
