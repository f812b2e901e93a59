/*
 * Checks the portrait renderer against artwork whose colours and edges are known. One fixture is
 * set up before the first test and serves them all; looks are JSON objects built with object() and
 * varied with with(). Some tests sample one model point and compare its colour, others compare
 * whole pictures, often one from a renderer with a history against one from the new renderer that
 * render() makes. Where geometry matters, the transforms are also checked by number. A test with a
 * matching _data slot runs once per row.
 */
#include "fixture.h"
#include "recipe/catalogue.h"
#include "render/portrait_renderer.h"

#include <QJsonArray>
#include <QPainter>
#include <QtTest>
#include <cmath>

#define S QStringLiteral

namespace {

const QSize SIZE(800, 660); // two pixels per model unit, one per artwork pixel

// Makes a new renderer for each call, so nothing kept in a renderer object from an earlier picture
// can take part. Tests that reuse one renderer take this as their reference.
QImage render(const Look& look, QSize size = SIZE, bool background = true)
{
    PortraitRenderer r;
    r.look = look;
    r.background = background;
    return r.render_image(size);
}

// The look is not passed in, so this cannot account for zoom; zoom_keeps_canvas_centred() maps
// through base_transform() instead.
QColor at(const QImage& image, QPointF model, QSize size = SIZE)
{
    return image.pixelColor(model_pixel(model, size));
}

// The look is taken by value and the changed copy returned, so calls can be nested and the
// caller's look stays as it was. A value already under the key is replaced.
Look with(Look look, const QString& key, const QJsonValue& value)
{
    look.insert(key, value);
    return look;
}

// If a key occurs twice, the later value wins.
QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> entries)
{
    QJsonObject o;
    for (const auto& [k, v] : entries)
        o.insert(k, v);
    return o;
}

} // namespace

class TestPortrait : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void empty_look_paints_defaults();
    void texture_cache_yields_same_object();
    void hiding_and_showing_restores_picture_data();
    void hiding_and_showing_restores_picture();
    void cache_state_never_changes_picture();
    void zoom_drag_paints_as_a_fresh_renderer_data();
    void zoom_drag_paints_as_a_fresh_renderer();
    void quick_zoom_scales_the_last_frame_data();
    void quick_zoom_scales_the_last_frame();
    void body_group_parameters_leave_head_data();
    void body_group_parameters_leave_head();
    void small_body_shrinks_about_211();
    void face_angle_turns_about_fixed_pivot_data();
    void face_angle_turns_about_fixed_pivot();
    void zoom_keeps_canvas_centred_data();
    void zoom_keeps_canvas_centred();
    void lash_front_reorders_lashes();
    void special_layers_data();
    void special_layers();
    void unaffected_by_data();
    void unaffected_by();
    void halves_land_where_plain_artwork_does();
    void background_off_and_mask_mode();

private:
    std::unique_ptr<Fixture> fixture;
};

// Qt Test calls this by name before the first test, so the fixture is there before a renderer
// looks for artwork.
void TestPortrait::initTestCase()
{
    fixture = std::make_unique<Fixture>();
}

void TestPortrait::empty_look_paints_defaults()
{
    const QImage image = render({});
    QCOMPARE(image.size(), SIZE);
    QCOMPARE(image.pixelColor(0, 0), QColor(0xf5, 0xf5, 0xed));
    QCOMPARE(image.pixelColor(799, 659), QColor(0xf5, 0xf5, 0xed));
    // One visible pixel of each default layer, away from the layers above it.
    QCOMPARE(at(image, {200, 209}), Fixture::colour(S("mouth-small")));
    QCOMPARE(at(image, {160, 180}), Fixture::colour(S("expr-rest")));
    QCOMPARE(at(image, {200, 160}), Fixture::colour(S("face-soft")));
    QCOMPARE(at(image, {125, 185}), Fixture::colour(S("ears-round")));
    QCOMPARE(at(image, {138, 275}), Fixture::colour(S("hands-on")));
    QCOMPARE(at(image, {200, 240}), Fixture::colour(S("cloth-shirt")));
    // y = 255 lies between the end of the clothes at 250 and the end of the body at 258, so the
    // body shows.
    QCOMPARE(at(image, {200, 255}), Fixture::colour(S("body-base")));
    // Back hair beside the face, fringe over it; at hue 165 both are their base files.
    QVERIFY(at(image, {280, 100}).rgb() != QColor(0xf5, 0xf5, 0xed).rgb());
    // Nothing where only legs, lower garment, rear leaves or glasses would be.
    QCOMPARE(at(image, {188, 280}), QColor(0xf5, 0xf5, 0xed));
    QCOMPARE(at(image, {100, 105}), QColor(0xf5, 0xf5, 0xed));

    // The empty look is the look of every default spelled out.
    Look defaults;
    for (const char* key : {"style", "fringe", "face", "expr", "mouth", "ears", "cloth", "hands", "body", "legs",
                            "bottom", "rear", "lashes", "accessory"})
        defaults.insert(QString::fromLatin1(key), default_variant(QString::fromLatin1(key)));
    // Fails if the renderer falls back to another variant than default_variant() reports.
    COMPARE_IMAGES(render(defaults), image, S("defaults"));
}

void TestPortrait::texture_cache_yields_same_object()
{
    PortraitRenderer r;
    const Texture* a = r.texture(S("face-soft"));
    QVERIFY(a);
    // Equal pointers show that the second call returned the stored texture and did not load the
    // file again.
    QCOMPARE(r.texture(S("face-soft")), a);
    QCOMPARE(a->size, QSize(800, 660));
    // The painted area in artwork pixels; at two pixels per unit the face spans x 150 to 250 and y
    // 120 to 232.
    QCOMPARE(a->used, QRect(300, 240, 200, 224));
    // The stored image is cropped to that area, with at most 4 pixels of extra width, while size
    // still gives the full artwork.
    QVERIFY(a->image.width() <= 204 && a->image.format() == QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!r.texture(S("face-missing")));
    // A file that appears later is found: absence is not cached.
    fixture->write(S("face-missing"), blocks({{QRectF(0, 0, 10, 10), Qt::red}}));
    QVERIFY(r.texture(S("face-missing")));
}

void TestPortrait::hiding_and_showing_restores_picture_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Look>("look");
    // Fills the optional layers, since a key whose layer paints nothing would fail the check that
    // hiding it changes the picture.
    const Look dressed = object({{S("legs"), S("long")},
                                 {S("bottom"), S("shorts")},
                                 {S("rear"), S("pair")},
                                 {S("lashes"), S("fan")},
                                 {S("accessory"), S("glasses")}});
    // Hiding "bg" keeps the background colour, as background_off_and_mask_mode() checks, so it has
    // no place here.
    for (const QString& key : ORDER)
        if (key != QLatin1String("bg"))
            QTest::newRow(qPrintable(key)) << key << dressed;
}

void TestPortrait::hiding_and_showing_restores_picture()
{
    QFETCH(QString, key);
    QFETCH(Look, look);
    // One renderer paints all four pictures, so whatever it keeps while the layer is hidden must
    // not spoil the later ones.
    PortraitRenderer r;
    r.look = look;
    const QImage before = r.render_image(SIZE);
    r.look = with(look, S("hidden"), object({{key, true}}));
    const QImage hidden = r.render_image(SIZE);
    QVERIFY2(hidden != before, "hiding the layer changed nothing");
    // Only the value true hides.
    r.look = with(look, S("hidden"), object({{key, false}, {S("other"), true}}));
    COMPARE_IMAGES(r.render_image(SIZE), before, S("hidden-false-") + key);
    r.look = look;
    COMPARE_IMAGES(r.render_image(SIZE), before, S("shown-again-") + key);
}

void TestPortrait::cache_state_never_changes_picture()
{
    // One renderer walks through looks the way slider drags do; every
    // picture must equal a fresh renderer's picture of the same look.
    QList<Look> walk;
    Look look = object({{S("legs"), S("short")}, {S("lashes"), S("single")}, {S("rear"), S("pair")}});
    walk << look;
    for (double w : {90.0, 110.0, 120.0}) {
        look.insert(S("faceWidth"), w);
        walk << look;
    }
    // The face width stays at 120 while the hue changes, so a cached layer that ignored the hue
    // would show up as stale.
    for (double hue : {20.0, 200.0}) {
        look.insert(S("hue"), hue);
        walk << look;
    }
    look.insert(S("accX"), 5);
    look.insert(S("accessory"), S("hat"));
    walk << look;
    look.insert(S("bodyAngle"), 8);
    walk << look;
    look.insert(S("faceWidth"), 90.0);
    // The same look twice, at indices 8 and 9. The second is painted at 500 by 400, so there the
    // size alone changes; the next step changes it back.
    walk << look << look;
    look.insert(S("bg"), S("#3a4354"));
    walk << look;
    look.insert(S("hidden"), object({{S("face"), true}}));
    walk << look;
    look.remove(S("hidden"));
    walk << look;
    // Ends on the look it began with, so leftovers from the looks in between would show.
    walk << walk.first();

    PortraitRenderer r;
    for (qsizetype i = 0; i < walk.size(); ++i) {
        r.look = walk[i];
        const QSize size = i == 9 ? QSize(500, 400) : QSize(640, 528);
        COMPARE_IMAGES(r.render_image(size), render(walk[i], size), S("walk-%1").arg(i));
    }
}

void TestPortrait::zoom_drag_paints_as_a_fresh_renderer_data()
{
    QTest::addColumn<QList<double>>("zooms");
    QTest::addColumn<QSize>("size");
    // Every layer changes size on every repaint; its pixels are painted
    // over buffers kept from the repaint before, larger or smaller.
    QTest::newRow("growing") << QList<double>{0.9, 0.97, 1.05, 1.2} << QSize(640, 528);
    QTest::newRow("shrinking then growing") << QList<double>{1.2, 0.95, 0.6, 1.1, 1.3} << QSize(640, 528);
    // 505 / 330 gives a scale of about 1.53, so edges fall between pixels, and the layers switch
    // back and forth between two sizes.
    QTest::newRow("alternating, odd size") << QList<double>{1.0, 0.7, 1.0, 0.7} << QSize(613, 505);
}

void TestPortrait::zoom_drag_paints_as_a_fresh_renderer()
{
    QFETCH(QList<double>, zooms);
    QFETCH(QSize, size);
    // Two hues and a warp on both style and fringe make the repaints cover more than plain
    // scaling.
    Look look = object({{S("rear"), S("pair")}, {S("legs"), S("long")}, {S("accessory"), S("glasses")},
                        {S("hairLinked"), false}, {S("hue"), 52}, {S("fringeHue"), 200}, {S("hairSat"), 70}});
    look.insert(S("warp"), object({{S("style"), object({{S("3"), QJsonArray{15, 5}}})},
                                   {S("fringe"), object({{S("5"), QJsonArray{0, 8}}})}}));
    PortraitRenderer r;
    for (qsizetype i = 0; i < zooms.size(); ++i) {
        r.look = with(look, S("zoom"), zooms[i]);
        COMPARE_IMAGES(r.render_image(size), render(r.look, size), S("zoom-walk-%1").arg(i));
    }
}

namespace {

// Mean difference of the channels of two images of one size, 0..255.
double mean_difference(const QImage& a, const QImage& b)
{
    // After conversion both images hold four bytes per pixel in the same order, so they can be
    // compared byte by byte. The loops run over the size of a, so b must not be smaller.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (double(x.width()) * x.height() * 4);
}

// Goes through paint(), the path on which the quick zoom is tested, instead of render_image(). A
// new QImage has undefined contents, so it is cleared first.
QImage painted(PortraitRenderer& r, QSize size = SIZE)
{
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter p(&target);
    r.paint(p, size);
    return target;
}

} // namespace

void TestPortrait::quick_zoom_scales_the_last_frame_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("scaled"); // false: the frame must be composed
    QTest::newRow("in") << 1.0 << 1.3 << S("plain") << true;
    QTest::newRow("out, over a pattern") << 1.0 << 0.75 << S("dots") << true;
    // Shrunk, a frame cut at its edge would miss what lay beyond it.
    QTest::newRow("out of a cut frame") << 1.6 << 1.3 << S("plain") << false;
}

void TestPortrait::quick_zoom_scales_the_last_frame()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QString, pattern);
    QFETCH(bool, scaled);
    Look look = object({{S("rear"), S("pair")}, {S("legs"), S("long")}, {S("accessory"), S("glasses")},
                        {S("bgTexture"), pattern}});
    PortraitRenderer r;
    r.look = with(look, S("zoom"), from);
    // Leaves the frame that the quick zoom may scale, so it must come before the zoom changes.
    const QImage before = painted(r);
    r.quick_zoom = true;
    r.look = with(look, S("zoom"), to);
    const QImage quick = painted(r);
    const QImage exact = render(r.look);
    // Scaling must bring the old frame more than eight times closer to the exact picture than
    // leaving it alone would.
    if (scaled) {
        // The picture moved with the zoom, not quite as the exact one is.
        QVERIFY(mean_difference(quick, exact) * 8 < mean_difference(before, exact));
        // An exact match would mean that the picture was composed after all, so some difference is
        // required.
        QVERIFY(image_difference(quick, exact, S("quick")).size() > 0);
    } else {
        // At zoom 1.6 the frame shows 400 / 1.6 = 250 model units across, but 1.3 needs about 308,
        // so scaling could not fill the picture.
        COMPARE_IMAGES(quick, exact, S("composed"));
    }
    // A change besides the zoom composes; the settled picture never scales.
    r.look = with(with(look, S("zoom"), from), S("faceWidth"), 120);
    // quick_zoom is still on; the changed face width must be enough to force an exact picture.
    COMPARE_IMAGES(painted(r), render(r.look), S("another change"));
    r.look = with(look, S("zoom"), to);
    COMPARE_IMAGES(r.settled_image(SIZE), exact, S("settled"));
    // Once the drag is over, the repaint is exact.
    r.look = with(look, S("zoom"), from);
    // Painted for its effect on the renderer: the next paint then differs from the last frame in
    // zoom alone, and must be exact because quick_zoom is off.
    painted(r);
    r.look = with(look, S("zoom"), to);
    r.quick_zoom = false;
    COMPARE_IMAGES(painted(r), exact, S("released"));
}

void TestPortrait::body_group_parameters_leave_head_data()
{
    QTest::addColumn<Look>("look");
    // Legs and trousers are worn so that the leg and bottom parameters have something to act on.
    const Look legs = object({{S("legs"), S("long")}, {S("bottom"), S("trousers")}});
    const QList<QPair<const char*, double>> changes = {
        {"bodySize", 130}, {"bodySize", 80},    {"bodyAngle", 20},   {"bodyWidth", 70},  {"bodyX", 12},
        {"bodyY", -24},    {"handX", 10},       {"handY", -20},      {"handAngle", 30},  {"handWidth", 150},
        {"handHeight", 60}, {"handSize", 140},  {"handThickness", 150}, {"legX", -8},    {"legY", 15},
        {"legAngle", -30}, {"legWidth", 150},   {"legHeight", 70},   {"legSize", 130},   {"legLength", 140},
        {"bottomX", 10},   {"bottomY", -10},    {"bottomAngle", 25}, {"bottomWidth", 60}, {"bottomHeight", 150},
        {"bottomSize", 140}};
    for (const auto& [key, value] : changes)
        QTest::addRow("%s=%g", key, value) << with(legs, QString::fromLatin1(key), value);
    QTest::newRow("body=small") << with(legs, S("body"), S("small"));
}

void TestPortrait::body_group_parameters_leave_head()
{
    QFETCH(Look, look);
    const Look plain = object({{S("legs"), S("long")}, {S("bottom"), S("trousers")}});
    // Without this check, a misspelt or ignored key would let the comparison below pass for no
    // reason.
    QVERIFY2(render(look) != render(plain), "the parameter changed nothing");
    // With the body group hidden, nothing at all may change.
    const QStringList head = {S("rear"), S("style"), S("ears"), S("face"), S("expr"), S("mouth"),
                              S("lashes"), S("fringe"), S("accessory")};
    // Both looks are reduced to the head layers with the body parameters still in them, so a
    // difference can come just from a body parameter reaching the head. Both get the same lashes.
    Look head_only = only(head, look);
    head_only.insert(S("lashes"), S("fan"));
    Look head_plain = only(head, plain);
    head_plain.insert(S("lashes"), S("fan"));
    COMPARE_IMAGES(render(head_only), render(head_plain), S("head-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
}

void TestPortrait::small_body_shrinks_about_211()
{
    const QImage small = render(object({{S("body"), S("small")}}));
    // Same as a body size of 78: only the vertical size changes, about y = 211.
    COMPARE_IMAGES(small, render(object({{S("bodySize"), 78}})), S("small-vs-78"));
    PortraitRenderer r;
    r.look = object({{S("body"), S("small")}, {S("bodySize"), 120}, {S("bodyWidth"), 110}});
    // Width acts about x = 200, giving 200 + 40 * 1.1 = 244, and the line y = 211 stays in place.
    const QPointF top = r.layer_transform(S("cloth")).map(QPointF(240, 211));
    const QPointF low = r.layer_transform(S("cloth")).map(QPointF(200, 311));
    QCOMPARE(top, QPointF(244, 211));
    // The size and the small variant multiply: 211 + 100 * 1.2 * 0.78 = 304.6.
    QVERIFY(std::abs(low.y() - (211 + 100 * 1.2 * 0.78)) < 1e-9);
    // The body block ended at 258; now it ends at 211 + 47 * 0.78 = 247.66,
    // and the clothes at 211 + 39 * 0.78 = 241.42.
    QCOMPARE(at(render({}), {200, 254}), Fixture::colour(S("body-base")));
    // 250 is past the new end of the body, while 245 lies between the new ends of the clothes and
    // the body.
    QCOMPARE(at(small, {200, 250}), QColor(0xf5, 0xf5, 0xed));
    QCOMPARE(at(small, {200, 245}), Fixture::colour(S("body-base")));
}

void TestPortrait::face_angle_turns_about_fixed_pivot_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::newRow("20") << 20.0 << 0.0 << 0.0;
    QTest::newRow("-25 moved") << -25.0 << 12.0 << -9.0;
    QTest::newRow("0 moved") << 0.0 << 12.0 << 5.0;
}

void TestPortrait::face_angle_turns_about_fixed_pivot()
{
    QFETCH(double, angle);
    QFETCH(double, dx);
    QFETCH(double, dy);
    PortraitRenderer r;
    r.look = object({{S("faceAngle"), angle}, {S("faceX"), dx}, {S("faceY"), dy}});
    const QTransform t = r.layer_transform(S("face"));
    // This holds in the rows with an offset too, so faceX and faceY must not enter the layer
    // transform.
    const QPointF pivot = t.map(QPointF(200, 175));
    QVERIFY(std::abs(pivot.x() - 200) < 1e-9 && std::abs(pivot.y() - 175) < 1e-9);
    const double a = angle * M_PI / 180;
    // At 20 degrees this point goes to about (246.98, 192.10); y grows downwards, which makes the
    // turn clockwise.
    const QPointF p = t.map(QPointF(250, 175));
    QVERIFY(std::abs(p.x() - (200 + 50 * std::cos(a))) < 1e-9);
    QVERIFY(std::abs(p.y() - (175 + 50 * std::sin(a))) < 1e-9); // positive turns clockwise on screen
    // The part rectangle carries the offset; the part transform moves the
    // face's centre by it and then turns about the unmoved pivot.
    const QPointF centre = r.part_transform(S("face")).map(QPointF(200, 175));
    // The offset comes first and the rotation second. The other order would move the face along
    // the unturned axes.
    const QPointF expected = QTransform(t).map(QPointF(200 + dx, 175 + dy));
    QVERIFY(std::abs(centre.x() - expected.x()) < 1e-9 && std::abs(centre.y() - expected.y()) < 1e-9);
    if (angle == 0) {
        Look unrotated = r.look;
        unrotated.remove(S("faceAngle"));
        COMPARE_IMAGES(render(r.look), render(unrotated), S("angle-0"));
    } else {
        // Eyes, ears and mouth do not turn with the face.
        for (const char* key : {"expr", "ears", "mouth"})
            QVERIFY(r.layer_transform(QString::fromLatin1(key)).isIdentity());
        // Paints the face alone without a background, so no other layer can cover the sampled
        // corner.
        const QImage turned = render(only({S("face")}, r.look), SIZE, false);
        // A face corner lands where the rotation about (200, 175) puts it.
        const QPointF corner = t.map(QPointF(150 + dx + 3, 120 + dy + 3));
        // The sample starts 3 units inside the artwork's corner at (150, 120), away from its
        // blended edge.
        QCOMPARE(turned.pixelColor(model_pixel(corner, SIZE)), Fixture::colour(S("face-soft")));
    }
}

void TestPortrait::zoom_keeps_canvas_centred_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QSize>("size");
    // One size has the canvas's own shape, one is too wide and one too tall, so both width and
    // height get to limit the scale.
    for (double z : {0.78, 1.0, 1.08, 2.0})
        for (QSize s : {QSize(400, 330), QSize(700, 330), QSize(500, 900)})
            QTest::addRow("%g %dx%d", z, s.width(), s.height()) << z << s;
}

void TestPortrait::zoom_keeps_canvas_centred()
{
    QFETCH(double, zoom);
    QFETCH(QSize, size);
    PortraitRenderer r;
    r.look = object({{S("zoom"), zoom}});
    const QTransform base = r.base_transform(size);
    const QPointF centre = base.map(QPointF(200, 165));
    QVERIFY(std::abs(centre.x() - size.width() / 2.0) < 1e-9);
    QVERIFY(std::abs(centre.y() - size.height() / 2.0) < 1e-9);
    // The tighter side decides: 500 by 900 gives min(1.25, 2.73) = 1.25, and a zoom of 1.08 makes
    // that 1.35.
    const double f = std::min(size.width() / 400.0, size.height() / 330.0) * zoom;
    QVERIFY(std::abs(base.m11() - f) < 1e-12 && std::abs(base.m22() - f) < 1e-12);
    for (QPointF p : {QPointF(38, 40), QPointF(362, 40), QPointF(0, 330), QPointF(217.5, 3.25)}) {
        const QPointF back = r.model_point(base.map(p), size);
        QVERIFY(std::abs(back.x() - p.x()) < 1e-9 && std::abs(back.y() - p.y()) < 1e-9);
    }
    // The mouth is painted where the base transform puts it.
    const QImage image = r.render_image(size);
    // Even at zoom 2 on 400 by 330 the mouth stays in view: (200, 209) goes to (200, 253).
    QCOMPARE(image.pixelColor(base.map(QPointF(200, 209)).toPoint()), Fixture::colour(S("mouth-small")));
}

void TestPortrait::lash_front_reorders_lashes()
{
    PortraitRenderer r;
    QStringList order = ORDER;
    QCOMPARE(r.layer_order(), order);
    r.look = object({{S("lashFront"), false}});
    // Removed before it is inserted again, so the list keeps a single "lashes" entry, now directly
    // before "expr".
    order.removeOne(S("lashes"));
    order.insert(order.indexOf(S("expr")), S("lashes"));
    QCOMPARE(r.layer_order(), order);
    QCOMPARE(order.indexOf(S("lashes")), order.indexOf(S("face")) + 1);

    // The eye block covers the lash line at (156, 183).
    const Look front = object({{S("lashes"), S("fan")}});
    const QImage over = render(front);
    const QImage under = render(with(front, S("lashFront"), false));
    // Layers are painted in list order, so lashes that come before the eyes are covered by them.
    QCOMPARE(at(over, {156, 183}), QColor(0x49, 0x36, 0x39));
    QCOMPARE(at(under, {156, 183}), Fixture::colour(S("expr-rest")));
    // Only a non-boolean or true keeps them in front.
    COMPARE_IMAGES(render(with(front, S("lashFront"), S("no"))), over, S("lashfront-text"));
}

// Each row gives a look, one model point and the colour expected there. Rows that expect bg show
// where a layer stops or that it is absent, often paired with a painted point just inside the same
// edge.
void TestPortrait::special_layers_data()
{
    QTest::addColumn<Look>("look");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QColor>("expected");
    const QColor bg(0xf5, 0xf5, 0xed), lash(0x49, 0x36, 0x39), leg = Fixture::LEG, garment = Fixture::GARMENT;
    const QColor end = Fixture::END;
    const QColor hand = Fixture::colour(S("hands-on")), eye = Fixture::colour(S("expr-rest"));
    const QColor ear = Fixture::colour(S("ears-round"));
    const QStringList none;
    auto row = [](const char* name, const Look& look, QPointF p, QColor c) {
        QTest::newRow(name) << look << p << c;
    };
    // Lashes: flicks at 10, 6 and 2 times the spread from the eye centre, leaning out and up.
    const Look lashes = only({S("lashes")}, object({{S("lashes"), S("fan")}}));
    // The eye centres 156 and 244 mirror each other about x = 200, so flicks go left from the
    // first and right from the second. The added 1.5 and 2.5 put the sample on the flick, away
    // from its root.
    row("fan flick at 10", lashes, {156 - 10 - 1.5, 183 - 2.5}, lash);
    row("fan flick at 2", lashes, {244 + 2 + 1.5, 183 - 2.5}, lash);
    row("single has no flick at 2", with(lashes, S("lashes"), S("single")), {244 + 2 + 1.5, 183 - 2.5}, bg);
    row("single flick at 10", with(lashes, S("lashes"), S("single")), {244 + 10 + 1.5, 183 - 2.5}, lash);
    row("no lashes", with(lashes, S("lashes"), S("none")), {156, 183}, bg);
    // Each side moves by the whole gap: 12 takes the centres to 144 and 256.
    row("lash gap moves both apart", with(lashes, S("lashGap"), 12), {156 - 12 + 13, 183}, lash);
    row("lash gap leaves old end", with(lashes, S("lashGap"), 12), {244 - 13, 183}, bg);
    row("lash lift moves both down", with(lashes, S("lashY"), 10), {244, 193}, lash);
    // Eyes and ears in halves.
    const Look eyes = only({S("expr")});
    // A gap of 6 pushes each half out by 6, so points 5 outside the old edges at 146 and 254 are
    // now painted.
    row("eye gap moves left half left", with(eyes, S("eyeGap"), 6), {146 - 5, 180}, eye);
    row("eye gap moves right half right", with(eyes, S("eyeGap"), 6), {254 + 5, 180}, eye);
    row("eye gap uncovers inner edge", with(eyes, S("eyeGap"), 6), {219, 180}, bg);
    // Scaled by 1.4 about (200, 185), the point (252, 190) goes to (272.8, 192).
    row("eye size about 185", with(eyes, S("eyeSize"), 140), {200 + (252 - 200) * 1.4, 185 + (190 - 185) * 1.4}, eye);
    row("ear lift", with(only({S("ears")}), S("earY"), 10), {125, 200}, ear);
    // Hand thickness stretches each half about x = 150 and x = 250.
    const Look hands = only({S("hands")}, object({{S("handThickness"), 150}}));
    // The plain edge at 128 moves to 150 - 22 * 1.5 = 117, and the right one likewise to 283.
    row("thick left reaches 117", hands, {118, 260}, hand);
    row("thick left stops at 117", hands, {116, 260}, bg);
    row("thick right reaches 283", hands, {282, 260}, hand);
    row("thick right stops at 283", hands, {284, 260}, bg);
    row("plain hands stop at 128", only({S("hands")}), {126, 260}, bg);
    // Legs and lower garments. "长度" moves the feet (and a trouser hem)
    // unstretched and stretches what lies between them and the hip row 258.
    const Look legs = only({S("legs")}, object({{S("legs"), S("long")}}));
    // The end of a leg or trouser has its own colour, so a sample can tell the end from the
    // stretch above it.
    row("long legs reach 300", legs, {188, 297}, end);
    row("long legs stop at 300", legs, {188, 303}, bg);
    // Length 140 moves the feet down by 17.2, so the end goes from 300 to 317.2; 314 is inside it
    // and 319 past it.
    row("long legs at length 140 reach 317", with(legs, S("legLength"), 140), {188, 314}, end);
    row("long legs at length 140 stop at 317", with(legs, S("legLength"), 140), {188, 319}, bg);
    // The top of the foot moves by the same 17.2, from 288 to 305.2, so one unit above it is still
    // leg. A stretched foot would fail one of these rows.
    row("feet keep their height at length 140", with(legs, S("legLength"), 140), {188, 288 + 17.2 - 1}, leg);
    row("legs stretch down to their feet", with(legs, S("legLength"), 140), {188, 303}, leg);
    row("legs keep their place above the hip row", with(legs, S("legLength"), 65), {188, 256}, leg);
    row("short legs reach 283", with(legs, S("legs"), S("short")), {188, 281}, end);
    row("short legs stop at 283", with(legs, S("legs"), S("short")), {188, 287}, bg);
    row("short legs at length 65", with(with(legs, S("legs"), S("short")), S("legLength"), 65), {188, 270}, end);
    row("no legs", with(legs, S("legs"), S("none")), {188, 270}, bg);
    const Look bottom = only({S("bottom")}, object({{S("bottom"), S("trousers")}}));
    row("trousers reach 293", bottom, {188, 290}, end);
    row("trousers stop at 293", bottom, {188, 295}, bg);
    row("trousers follow leg length", with(bottom, S("legLength"), 140), {188, 305}, end);
    // Over legs, the hem sits on their ankles wherever the legs' sliders put them.
    const Look worn = with(bottom, S("legs"), S("long"));
    // The hem moves as far as the ankles do, from 293 to 310.2, and is sampled one unit above its
    // edge.
    row("trousers end on long legs' ankles", with(worn, S("legLength"), 140), {188, 293 + 17.2 - 1}, end);
    row("trousers end on short legs' ankles", with(worn, S("legs"), S("short")), {188, 275}, end);
    row("trousers over short legs stop there", with(worn, S("legs"), S("short")), {188, 278}, bg);
    // Leg size acts on the hem about y = 253: 293 goes to 253 + 40 * 1.2 = 301.
    row("trousers follow the legs' size", with(worn, S("legSize"), 120), {188, 253 + 40 * 1.2 - 1}, end);
    row("trousers follow the legs' place", with(worn, S("legY"), 10), {188, 302}, end);
    row("skirt", with(bottom, S("bottom"), S("skirt")), {166, 279}, garment);
    row("skirt has one piece", with(bottom, S("bottom"), S("skirt")), {200, 260}, garment);
    // Rear leaves and the accessory.
    const Look rear = only({S("rear")}, object({{S("rear"), S("pair")}}));
    row("rear leaf left", rear, {200 - 95, 110}, QColor(0xd1, 0xb9, 0x78));
    row("rear leaf right", rear, {200 + 95, 110}, QColor(0xd1, 0xb9, 0x78));
    // At size 100 this point, (76.5, 108.5), is outside the leaf; the row with rearSize 130 finds
    // the leaf there.
    row("rear size grows past the leaf", rear, {200 + (105 - 200) * 1.3, 115 + (110 - 115) * 1.3}, bg);
    row("rear colour", with(rear, S("rearColor"), S("#102030")), {200 - 95, 110}, QColor(0x10, 0x20, 0x30));
    row("rear size about (200, 115)", with(rear, S("rearSize"), 130), {200 + (105 - 200) * 1.3, 115 + (110 - 115) * 1.3}, QColor(0xd1, 0xb9, 0x78));
    const Look glasses = only({S("accessory")}, object({{S("accessory"), S("glasses")}}));
    row("glasses default colour", glasses, {126, 184}, QColor(0x42, 0x7a, 0x65));
    row("glasses bridge", glasses, {200, 177}, QColor(0x42, 0x7a, 0x65));
    row("glasses open inside", glasses, {152, 184}, bg);
    row("glasses colour", with(glasses, S("accessoryColor"), S("#f00")), {272, 184}, QColor(255, 0, 0));
    const Look star = only({S("accessory")}, object({{S("accessory"), S("star")}}));
    row("sticker inside", star, {218, 87}, QColor(255, 0, 0));
    row("sticker far corner", star, {269, 138}, QColor(255, 0, 0));
    row("sticker ends", star, {271, 140}, bg);
    row("hat", with(star, S("accessory"), S("hat")), {155, 127}, QColor(0, 255, 0));
    // Scaled about (200, 180) and then shifted by accX: x is 200 + 69 * 1.5 + 10 = 313.5 and y is
    // 180 - 42 * 1.5 = 117. The empty "hidden" object hides nothing, so the sticker is tested over
    // the full portrait.
    row("sticker follows size and place", object({{S("accessory"), S("star")}, {S("accSize"), 150}, {S("accX"), 10},
                                                  {S("hidden"), object({})}}),
        {200 + (269 - 200) * 1.5 + 10, 180 + (138 - 180) * 1.5}, QColor(255, 0, 0));
    // A sticker without artwork and an unknown variant both paint nothing.
    row("missing sticker", with(star, S("accessory"), S("ribbon")), {240, 110}, bg);
    row("unknown accessory", with(star, S("accessory"), S("cape")), {240, 110}, bg);
}

void TestPortrait::special_layers()
{
    QFETCH(Look, look);
    QFETCH(QPointF, point);
    QFETCH(QColor, expected);
    const QImage image = render(look);
    const QColor got = at(image, point);
    // On a mismatch the picture is passed on under the row's name. The result is dropped, as the
    // comparison below decides the test.
    if (got != expected)
        image_difference(image, image, S("special-") + QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(got, expected);
}

void TestPortrait::unaffected_by_data()
{
    QTest::addColumn<Look>("a");
    QTest::addColumn<Look>("b");
    const Look shorts = object({{S("bottom"), S("shorts")}});
    // The two lengths are far apart, so an influence would show. Trousers, by contrast, follow
    // legLength in special_layers_data().
    QTest::newRow("shorts ignore leg length") << with(shorts, S("legLength"), 65) << with(shorts, S("legLength"), 150);
    const Look skirt = object({{S("bottom"), S("skirt")}});
    QTest::newRow("skirt ignores leg length") << with(skirt, S("legLength"), 65) << with(skirt, S("legLength"), 150);
    // Neutral values given explicitly must paint exactly what the empty look paints.
    QTest::newRow("hand thickness 100 is the plain path") << Look(object({{S("handThickness"), 100}})) << Look();
    QTest::newRow("eye size 100 and no gap is the default") << Look(object({{S("eyeSize"), 100}, {S("eyeGap"), 0}})) << Look();
    QTest::newRow("body variant other than small") << Look(object({{S("body"), S("base")}})) << Look();
}

void TestPortrait::unaffected_by()
{
    QFETCH(Look, a);
    QFETCH(Look, b);
    COMPARE_IMAGES(render(a), render(b), QString::fromLatin1(QTest::currentDataTag()));
}

void TestPortrait::halves_land_where_plain_artwork_does()
{
    // The mouth drawn through the plain path from the very artwork of the
    // eyes: the two halves must paint the same pixels.
    const QImage eyes_art(fixture->root() + S("/assets/expr-rest.png"));
    // Under this name the artwork becomes the mouth variant "copy", which is drawn in one piece.
    fixture->write(S("mouth-copy"), eyes_art);
    const QImage split = render(only({S("expr")}), SIZE, false);
    const QImage plain = render(only({S("mouth")}, object({{S("mouth"), S("copy")}})), SIZE, false);
    // A gap, an overlap or a shift at the seam between the halves would show as a difference here.
    COMPARE_IMAGES(split, plain, S("halves-vs-plain"));
    // Thickness halves too: at 100 percent plus a hair the arms barely move.
    const QImage hands = render(only({S("hands")}), SIZE, false);
    // Any value other than 100 leaves the plain path, yet at 100.0001 a point 22 units from x =
    // 150 moves by just 0.000022 units.
    const QImage almost = render(only({S("hands")}, object({{S("handThickness"), 100.0001}})), SIZE, false);
    // In model units this is x 135 to 145 and y 245 to 275, clear of the hand's outer edge at 128.
    QVERIFY(region_equal(hands, almost, QRect(270, 490, 20, 60)));
}

void TestPortrait::background_off_and_mask_mode()
{
    PortraitRenderer r;
    r.background = false;
    const QImage off = r.render_image(SIZE);
    QCOMPARE(off.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(at(off, {200, 209}), Fixture::colour(S("mouth-small")));
    r.look = object({{S("bg"), S("#112233")}});
    // A colour in the look does not bring the background back while the switch is off.
    QCOMPARE(r.render_image(SIZE).pixelColor(0, 0).alpha(), 0);
    r.background = true;
    QCOMPARE(r.render_image(SIZE).pixelColor(0, 0), QColor(0x11, 0x22, 0x33));
    // A hidden "bg" keeps the background colour.
    r.look = object({{S("bg"), S("#112233")}, {S("hidden"), object({{S("bg"), true}})}});
    QCOMPARE(r.render_image(SIZE).pixelColor(0, 0), QColor(0x11, 0x22, 0x33));

    // Mask mode paints one layer alone, or every layer for "whole", never the background.
    r.look = {};
    r.mask_key = S("face");
    // background is still true from above, so the transparent corner is due to the mask mode
    // alone.
    const QImage face = r.render_image(SIZE);
    QCOMPARE(face.pixelColor(0, 0).alpha(), 0);
    COMPARE_IMAGES(face, render(only({S("face")}), SIZE, false), S("mask-face"));
    r.mask_key = S("whole");
    COMPARE_IMAGES(r.render_image(SIZE), render({}, SIZE, false), S("mask-whole"));
}

QTEST_MAIN(TestPortrait)
#include "test_portrait.moc"
