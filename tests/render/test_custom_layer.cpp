/*
 * Renders looks whose layers carry edge marks and checks pixels or regions of the result against
 * known colours. The helpers append marks to a Look, draw it with a fresh PortraitRenderer at a
 * fixed size and read pixels back by model position. Where a layer has artwork the outline is
 * expected to clip it, and where it has none the outline becomes a solid shape. Two tests go
 * further and keep one renderer, to edit a vertex between renders or to ask for seed outlines. The
 * tests share one fixture, made before the first of them runs.
 */
#include "fixture.h"
#include "recipe/catalogue.h"
#include "render/portrait_renderer.h"

#include <QJsonArray>
#include <QtTest>

#define S QStringLiteral

// The data tables store QList<Mark> columns, which pass through Qt's meta-type system, so Mark has
// to be known to it.
Q_DECLARE_METATYPE(Mark)

namespace {

const QSize SIZE(800, 660); // two pixels per model unit

// An edge mark over the rectangle from (x0, y0) to (x1, y1), part space.
Mark edge(QRectF r, const QString& tool = S("套索"), bool mirror = false, const QString& fill = QString())
{
    // The corners run from the top left by way of the top right, so index 2 is the bottom right
    // one, which moved_vertex_shows_at_once relies on. An empty fill leaves the mark without one
    // instead of setting an empty colour.
    Mark m;
    m.set_points({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
    m.set_edge(true);
    m.set_tool(tool);
    m.set_mirror(mirror);
    m.set_radius(1);
    m.set_color(S("#ffffff"));
    if (!fill.isEmpty())
        m.set_fill(fill);
    return m;
}

Look with_edges(Look look, const QString& layer, const QList<Mark>& marks)
{
    // The order of the list is kept, and it matters: an outline appended after a hole fills it
    // again. Look is taken by value, so the caller's look can still serve as the unmarked
    // reference.
    for (const Mark& m : marks)
        look.append_mark(layer, m);
    return look;
}

QImage render(const Look& look, bool background = false)
{
    // Each call uses a new renderer, so nothing kept from an earlier picture can influence the
    // result. With the background off, a pixel that no layer paints has alpha 0, which is how the
    // tests recognise a cut.
    PortraitRenderer r;
    r.look = look;
    r.background = background;
    return r.render_image(SIZE);
}

QColor at(const QImage& image, QPointF model)
{
    return image.pixelColor(model_pixel(model, SIZE));
}

bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QRect model_rect(QRectF model)
{
    // QRect built from two points includes both of them, so the far corner steps back by one
    // pixel. At two pixels per unit, a rect 22 units wide then gives 44 columns, not 45.
    return QRect(model_pixel(model.topLeft(), SIZE), model_pixel(model.bottomRight(), SIZE) - QPoint(1, 1));
}

} // namespace

// Qt Test runs the private slots in the order declared, after initTestCase, and calls a test once
// for each row of the slot with the same name plus _data. The fixture is shared, so what one test
// writes to it can be seen by those after it.
class TestCustomLayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void outline_clips_artwork_data();
    void outline_clips_artwork();
    void outline_beyond_artwork_takes_colour_below_centre();
    void layer_without_artwork_is_a_solid_shape_data();
    void layer_without_artwork_is_a_solid_shape();
    void other_layers_keep_their_picture();
    void moved_vertex_shows_at_once();
    void hair_keeps_colours_and_ignores_warp();
    void seed_edges_are_traced_copies();

private:
    std::unique_ptr<Fixture> fixture;
};

void TestCustomLayer::initTestCase()
{
    fixture = std::make_unique<Fixture>();
}

// The face block covers (150, 120)-(250, 232); its part space is the canvas.
void TestCustomLayer::outline_clips_artwork_data()
{
    QTest::addColumn<QList<Mark>>("marks");
    QTest::addColumn<QList<QPointF>>("shown");
    QTest::addColumn<QList<QPointF>>("cut");

    // Mirroring is about x = 200, the middle of the 400 unit wide model, so 165 and 235 are a pair
    // (400 - 165 = 235). Without the mirror flag the right hand point must stay cut.
    QTest::newRow("outline on the left only")
        << QList<Mark>{edge(QRectF(150, 130, 30, 30))} << QList<QPointF>{{165, 145}}
        << QList<QPointF>{{235, 145}, {200, 145}, {200, 200}};
    QTest::newRow("mirrored outline covers both sides")
        << QList<Mark>{edge(QRectF(150, 130, 30, 30), S("套索"), true)} << QList<QPointF>{{165, 145}, {235, 145}}
        << QList<QPointF>{{200, 145}, {200, 200}};
    QTest::newRow("mirrored hole cuts both sides of an outline")
        << QList<Mark>{edge(QRectF(140, 110, 120, 130)), edge(QRectF(160, 140, 20, 20), S("挖孔"), true)}
        << QList<QPointF>{{200, 150}, {155, 200}} << QList<QPointF>{{170, 150}, {230, 150}};
    // The hole spans (160, 140)-(180, 160) and the later outline (165, 145)-(175, 155) within it.
    // (170, 150) therefore shows again, while (162, 142) lies in the rim between the two and stays
    // cut.
    QTest::newRow("a later outline fills an earlier hole")
        << QList<Mark>{edge(QRectF(140, 110, 120, 130)), edge(QRectF(160, 140, 20, 20), S("挖孔")),
                       edge(QRectF(165, 145, 10, 10))}
        << QList<QPointF>{{170, 150}} << QList<QPointF>{{162, 142}};
}

void TestCustomLayer::outline_clips_artwork()
{
    QFETCH(QList<Mark>, marks);
    QFETCH(QList<QPointF>, shown);
    QFETCH(QList<QPointF>, cut);
    const QImage image = render(with_edges(only({S("face")}), S("face"), marks));
    const QColor face = Fixture::colour(S("face-soft"));
    for (const QPointF& p : shown)
        QVERIFY2(near(at(image, p), face), qPrintable(S("(%1, %2) not face").arg(p.x()).arg(p.y())));
    for (const QPointF& p : cut)
        QVERIFY2(at(image, p).alpha() == 0, qPrintable(S("(%1, %2) not cut").arg(p.x()).arg(p.y())));
}

// Red above, a transparent gap across the centre row, green below: the fill
// is the first opaque colour straight below the used rect's centre.
void TestCustomLayer::outline_beyond_artwork_takes_colour_below_centre()
{
    // The used rect is (180, 100)-(220, 150), so its centre (200, 125) falls in the gap from 120
    // to 130. Going straight down from there meets green at 130, and the red above must not be
    // picked.
    fixture->write(S("cloth-dress"), blocks({{QRectF(180, 100, 40, 20), QColor(220, 30, 30)},
                                          {QRectF(180, 130, 40, 20), QColor(30, 200, 60)}}));
    Look look = only({S("cloth")});
    look.insert(S("cloth"), S("dress"));
    // The mark asks for blue, and none of the points below may show it: with artwork present, the
    // colour comes from the picture.
    const QImage image =
        render(with_edges(look, S("cloth"), {edge(QRectF(100, 60, 200, 120), S("套索"), false, S("#0000ff"))}));
    QVERIFY(near(at(image, QPointF(120, 70)), QColor(30, 200, 60)));
    QVERIFY(near(at(image, QPointF(200, 125)), QColor(30, 200, 60)));
    QVERIFY(near(at(image, QPointF(200, 110)), QColor(220, 30, 30)));
    QCOMPARE(at(image, QPointF(320, 70)).alpha(), 0);
}

void TestCustomLayer::layer_without_artwork_is_a_solid_shape_data()
{
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QList<Mark>>("marks");
    QTest::addColumn<QColor>("colour");
    const QRectF r(60, 60, 80, 80);
    QTest::newRow("background with a fill") << S("bg") << QList<Mark>{edge(r, S("套索"), false, S("#123456"))}
                                            << QColor(0x12, 0x34, 0x56);
    QTest::newRow("visual without a fill") << S("visual") << QList<Mark>{edge(r)} << QColor(0x35, 0x32, 0x3a);
    // The point tested, (100, 100), lies in the first mark but outside the second one's (70,
    // 70)-(80, 80). Green there shows that the last fill colours the whole shape and not just its
    // own outline.
    QTest::newRow("only the last mark's fill counts")
        << S("rear") << QList<Mark>{edge(r, S("套索"), false, S("#ff0000")), edge(QRectF(70, 70, 10, 10), S("套索"), false, S("#00ff00"))}
        << QColor(0, 255, 0);
    QTest::newRow("a last mark without fill gives the dark default")
        << S("rear") << QList<Mark>{edge(r, S("套索"), false, S("#ff0000")), edge(QRectF(70, 70, 10, 10))}
        << QColor(0x35, 0x32, 0x3a);
}

void TestCustomLayer::layer_without_artwork_is_a_solid_shape()
{
    QFETCH(QString, layer);
    QFETCH(QList<Mark>, marks);
    QFETCH(QColor, colour);
    // The visual layer is left out of the list given to only(), so its shape is expected even with
    // no layer named.
    const QStringList shown = layer == QLatin1String("visual") ? QStringList{} : QStringList{layer};
    const QImage image = render(with_edges(only(shown), layer, marks));
    QVERIFY(near(at(image, QPointF(100, 100)), colour));
    QCOMPARE(at(image, QPointF(200, 250)).alpha(), 0);
}

void TestCustomLayer::other_layers_keep_their_picture()
{
    const Look plain = only({S("ears"), S("face"), S("mouth")});
    const QImage before = render(plain, true);
    // The mirrored outline keeps the face from y = 120 to 170 on both sides and cuts it below,
    // down to 232. That makes the face region differ while the mouth and the ear strip must match
    // pixel for pixel.
    const QImage after = render(with_edges(plain, S("face"), {edge(QRectF(150, 120, 50, 50), S("套索"), true)}), true);
    QVERIFY(region_equal(before, after, model_rect(Fixture::area(S("mouth-small")))));
    QVERIFY(region_equal(before, after, model_rect(QRectF(118, 160, 22, 32)))); // the left ear, beside the face
    QVERIFY(!region_equal(before, after, model_rect(Fixture::area(S("face-soft")))));
}

// A renderer that drew the outline before draws the moved vertex as a fresh
// one does.
void TestCustomLayer::moved_vertex_shows_at_once()
{
    Look look = with_edges(only({S("face")}), S("face"), {edge(QRectF(150, 130, 30, 30), S("套索"), true)});
    PortraitRenderer r;
    r.look = look;
    r.background = false;
    const QImage first = r.render_image(SIZE);
    // Moves the bottom right corner from (180, 160) to (200, 190). The renderer gets the look
    // again but is not replaced, so an outline kept from the first render would show up as a
    // difference.
    look.edit_marks(S("face"))->first().edit_points()[2] = QPointF(200, 190);
    r.look = look;
    const QImage moved = r.render_image(SIZE);
    QVERIFY(!region_equal(first, moved, QRect(QPoint(), SIZE)));
    COMPARE_IMAGES(moved, render(look), S("moved_vertex"));
}

void TestCustomLayer::hair_keeps_colours_and_ignores_warp()
{
    const QRectF inside(120, 60, 60, 60); // within the back hair block
    const Look plain = only({S("style")});
    const Look outlined = with_edges(plain, S("style"), {edge(inside)});
    Look warped = outlined;
    // Handle 3 would move by (30, -20) if the warp still applied to an outlined layer.
    warped.insert(S("warp"), QJsonObject{{S("style"), QJsonObject{{S("3"), QJsonArray{30, -20}}}}});

    const QImage unmasked = render(plain);
    const QImage masked = render(outlined);
    COMPARE_IMAGES(render(warped), masked, S("hair_warp_ignored"));
    // The colour mixing still applies inside the outline, and nothing shows outside it.
    QVERIFY(near(at(masked, QPointF(150, 90)), at(unmasked, QPointF(150, 90)), 6));
    QCOMPARE(at(masked, QPointF(250, 150)).alpha(), 0);
    // A clear change of colour at the same point proves that the hue is still mixed in, which the
    // match with the unmasked picture alone does not.
    Look other_hue = outlined;
    other_hue.insert(S("hue"), 300);
    QVERIFY(!near(at(render(other_hue), QPointF(150, 90)), at(masked, QPointF(150, 90)), 10));
}

void TestCustomLayer::seed_edges_are_traced_copies()
{
    PortraitRenderer r;
    r.look = Look();
    r.custom_key = S("face");
    QList<Mark> seeds = r.seed_edges(r.look);
    QCOMPARE(seeds.size(), 1);
    const Mark seed = seeds.first();
    QVERIFY(seed.edge());
    // The seed has to carry the mirror setting explicitly, switched off, and not merely lack it.
    QVERIFY(seed.has(Mark::Mirror) && !seed.mirror());
    QCOMPARE(seed.tool(), S("套索"));
    QCOMPARE(seed.radius(0), 1.0);
    QCOMPARE(seed.color(), S("#ffffff"));
    // The face block's outline, in part space.
    QRectF bounds;
    // Uniting QRectFs ignores a null one, so a point of zero size would not count. The 0.01 added
    // to each is far below the tolerance of 2.
    for (const QPointF& p : seed.points())
        bounds |= QRectF(p, QSizeF(0.01, 0.01));
    QVERIFY2(std::abs(bounds.left() - 150) <= 2 && std::abs(bounds.right() - 250) <= 2, qPrintable(S("%1 %2").arg(bounds.left()).arg(bounds.right())));

    // Changes the returned list and asks again: the first point must equal the one copied before
    // the edit, so a caller may edit its seeds freely.
    seeds.first().edit_points()[0] = QPointF(-5, -5);
    QCOMPARE(r.seed_edges(r.look).first().points().first(), seed.points().first());

    // These are the layers drawn above as solid shapes, with no artwork to trace, so no seed is
    // offered.
    for (const QString& layer : {S("bg"), S("visual"), S("rear")}) {
        r.custom_key = layer;
        QVERIFY2(r.seed_edges(r.look).isEmpty(), qPrintable(layer));
    }
}

// The class is declared in this .cpp, so the generated moc code has to be included after it for
// Q_OBJECT to link.
QTEST_MAIN(TestCustomLayer)
#include "test_custom_layer.moc"
