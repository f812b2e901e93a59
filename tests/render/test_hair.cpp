/*
 * Checks how hair is coloured, warped and blended, first through whole PortraitRenderer pictures
 * and then through the triangle routines underneath. The picture tests compare a render with a
 * fixture file, with a colour computed by hand or with another render that must be the same. The
 * lower tests make their own textures and compare two ways of painting the same triangles, or one
 * way against a plain reference. Many also check that something was painted at all, since two
 * empty images would match. The tests share the fixture and the AVX2 switch, which the tests that
 * change it turn back on.
 */
#include "fixture.h"
#include "render/portrait_renderer.h"
#include "render/textured_triangle.h"

#include <QJsonArray>
#include <QtTest>
#include <cmath>

#define S QStringLiteral

namespace {

const QSize SIZE(800, 660); // one pixel per artwork pixel

// A new renderer for each call means that no hair samples are kept from an earlier picture. The
// last test needs this for its reference.
QImage render(const Look& look, QSize size = SIZE)
{
    PortraitRenderer r;
    r.look = look;
    r.background = false;
    return r.render_image(size);
}

// Draws the style layer alone. Called without a look it gives the picture in default colours, the
// baseline for many comparisons below.
QImage back_hair(Look look = {}, QSize size = SIZE)
{
    return render(only({S("style")}, look), size);
}

QImage artwork(const Fixture& f, const QString& name)
{
    // Converted to premultiplied form, so that its raw pixel values can be compared with those
    // px() reads from a render.
    return QImage(f.root() + S("/assets/") + name + S(".png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> entries)
{
    // Inserting replaces, so a key given twice keeps its last value.
    QJsonObject o;
    for (const auto& [k, v] : entries)
        o.insert(k, v);
    return o;
}

QJsonArray pair(double x, double y)
{
    return QJsonArray{x, y};
}

Look with(Look look, const QString& key, const QJsonValue& value)
{
    // Works on a copy and returns it, so calls can be nested to change several keys while the
    // caller's look stays as it was.
    look.insert(key, value);
    return look;
}

// Premultiplied pixel of a model point, artwork resolution.
QRgb px(const QImage& image, QPointF model)
{
    // The factor 2 holds for 800x660 images, where 400 model units span 800 pixels, and not for
    // the other sizes used below. (115, 55) reads pixel (230, 110). There is no bounds check, so
    // the point has to lie inside the model.
    return image.pixel(int(model.x() * 2), int(model.y() * 2));
}

// Projects p on the line and clamps the position to the segment, so that past an end the distance
// is to that end. For p (5, 3) and a segment from (0, 0) to (4, 0), t is 20 / 16 = 1.25, clamped
// to 1, and the distance is that to (4, 0), about 3.16 instead of 3. A segment of zero length
// takes t = 0, which avoids dividing by zero.
double distance_to_segment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
    const QPointF q = a + d * t;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

} // namespace

// Slots run in the order declared, and a test with a _data partner runs once per row. The fixture
// is made once and serves the picture tests; the triangle tests do without it and build their
// textures in memory.
class TestHair : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void a_hue_at_a_stop_paints_that_file_alone_data();
    void a_hue_at_a_stop_paints_that_file_alone();
    void hues_that_are_one_angle_paint_alike_data();
    void hues_that_are_one_angle_paint_alike();
    void cross_fade_between_stops_data();
    void cross_fade_between_stops();
    void saturation_lays_the_grey_file();
    void value_darkens_without_touching_alpha();
    void unlinked_fringe_leaves_back_hair();
    void hair_forms();
    void handles_sit_on_the_used_rect();
    void all_zero_warp_changes_nothing_data();
    void all_zero_warp_changes_nothing();
    void warp_entries_outside_0_to_7_do_nothing();
    void warped_fan_has_no_seam_data();
    void warped_fan_has_no_seam();
    void triangles_split_a_quad_without_seam_data();
    void triangles_split_a_quad_without_seam();
    void triangle_samples_match_reference_data();
    void triangle_samples_match_reference();
    void fan_blended_as_sampled_matches_kept_samples_data();
    void fan_blended_as_sampled_matches_kept_samples();
    void row_extents_bound_the_pixels_that_are_not_zero();
    void skipping_zero_texels_changes_no_pixel_data();
    void skipping_zero_texels_changes_no_pixel();
    void avx2_paints_what_sse2_paints_data();
    void avx2_paints_what_sse2_paints();
    void blending_over_lays_what_qpainter_lays_data();
    void blending_over_lays_what_qpainter_lays();
    void kept_hair_samples_paint_as_the_first_repaint_data();
    void kept_hair_samples_paint_as_the_first_repaint();

private:
    std::unique_ptr<Fixture> fixture;
};

void TestHair::initTestCase()
{
    fixture = std::make_unique<Fixture>();
}

void TestHair::a_hue_at_a_stop_paints_that_file_alone_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<QString>("file");
    // Stop 165 has the file name without a suffix, which cross_fade_between_stops has to allow for
    // as well.
    QTest::newRow("165 base file") << 165.0 << S("twin");
    QTest::newRow("60") << 60.0 << S("twin-h60");
    QTest::newRow("300") << 300.0 << S("twin-h300");
    QTest::newRow("360 is stop 0") << 360.0 << S("twin-h0");
}

void TestHair::a_hue_at_a_stop_paints_that_file_alone()
{
    QFETCH(double, hue);
    QFETCH(QString, file);
    // At one pixel per artwork pixel the stretched artwork is the file itself.
    COMPARE_IMAGES(back_hair(object({{S("hue"), hue}})), artwork(*fixture, file), S("stop-") + file);
}

// Hues count modulo 360, below zero and above one turn alike: -200.5 + 360 = 159.5, and 720 is two
// full turns.
void TestHair::hues_that_are_one_angle_paint_alike_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::newRow("0 and 360") << 0.0 << 360.0;
    QTest::newRow("-30 and 330") << -30.0 << 330.0;
    QTest::newRow("720 and 0") << 720.0 << 0.0;
    QTest::newRow("-200.5 and 159.5") << -200.5 << 159.5;
}

void TestHair::hues_that_are_one_angle_paint_alike()
{
    QFETCH(double, a);
    QFETCH(double, b);
    const QImage ia = back_hair(object({{S("hue"), a}}));
    COMPARE_IMAGES(ia, back_hair(object({{S("hue"), b}})), S("hue-%1").arg(a));
    // If the hue were ignored, both pictures would be the default one and match, so this checks
    // that it had an effect.
    QVERIFY(ia != back_hair());
}

void TestHair::cross_fade_between_stops_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<int>("under");
    QTest::addColumn<int>("over");
    QTest::addColumn<double>("t");
    // t is the share of the second file, the hue's distance from the lower stop divided by the
    // gap. The gaps differ: 170 lies between 165 and 180, giving 5 / 15, and 330 lies between 300
    // and 360, which is stop 0, giving 30 / 60.
    QTest::newRow("52") << 52.0 << 0 << 60 << 52.0 / 60;
    QTest::newRow("170") << 170.0 << 165 << 180 << 1.0 / 3;
    QTest::newRow("330") << 330.0 << 300 << 0 << 0.5;
    QTest::newRow("-30") << -30.0 << 300 << 0 << 0.5;
}

void TestHair::cross_fade_between_stops()
{
    QFETCH(double, hue);
    QFETCH(int, under);
    QFETCH(int, over);
    QFETCH(double, t);
    const QImage image = back_hair(object({{S("hue"), hue}}));
    auto file = [&](int stop) { return artwork(*fixture, stop == 165 ? S("twin") : S("twin-h%1").arg(stop)); };
    const QImage a = file(under), b = file(over);
    // At these points the picture is opaque, as the alpha check confirms, so the premultiplied
    // values equal the plain colours and can be mixed channel by channel. The tolerance of 2
    // leaves room for rounding in the steps of the blend.
    for (QPointF p : {QPointF(200, 100), QPointF(280, 240), QPointF(115, 55)}) {
        const QColor got = QColor::fromRgba(px(image, p));
        const QColor ca = QColor::fromRgba(px(a, p)), cb = QColor::fromRgba(px(b, p));
        QCOMPARE(got.alpha(), 255);
        QVERIFY(std::abs(got.red() - (cb.red() * t + ca.red() * (1 - t))) <= 2);
        QVERIFY(std::abs(got.green() - (cb.green() * t + ca.green() * (1 - t))) <= 2);
        QVERIFY(std::abs(got.blue() - (cb.blue() * t + ca.blue() * (1 - t))) <= 2);
    }
}

void TestHair::saturation_lays_the_grey_file()
{
    const QImage grey = artwork(*fixture, S("twin-gray"));
    // Saturation works as the opacity of the grey file over the colour: 0 lays it fully, 100
    // leaves it out and 50 gives the average of both.
    const QImage none = back_hair(object({{S("hairSat"), 0}}));
    // The grey file is opaque outside its translucent patch: there it covers the colour fully.
    for (QPointF p : {QPointF(200, 100), QPointF(280, 240), QPointF(111, 51)})
        QCOMPARE(px(none, p), px(grey, p));
    COMPARE_IMAGES(back_hair(object({{S("hairSat"), 100}})), back_hair(), S("sat-100"));
    const QColor half = QColor::fromRgba(px(back_hair(object({{S("hairSat"), 50}})), {200, 100}));
    const QColor colour = QColor::fromRgba(px(back_hair(), {200, 100}));
    const QColor g = QColor::fromRgba(px(grey, {200, 100}));
    QVERIFY(std::abs(half.red() - (colour.red() + g.red()) / 2.0) <= 2);
    QVERIFY(std::abs(half.green() - (colour.green() + g.green()) / 2.0) <= 2);
}

void TestHair::value_darkens_without_touching_alpha()
{
    // Both pictures have the same hue, so the value is the one thing that differs. Value 32 scales
    // a premultiplied channel by 0.32, 200 becoming 64, and leaves the alpha alone.
    const QImage full = back_hair(object({{S("hue"), 200}}));
    const QImage dark = back_hair(object({{S("hue"), 200}, {S("hairValue"), 32}}));
    int painted = 0;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x) {
            const QRgb a = full.pixel(x, y), b = dark.pixel(x, y);
            QCOMPARE(qAlpha(b), qAlpha(a));
            // Empty pixels are compared for alpha but not counted, so that the count below
            // measures real hair.
            if (qAlpha(a) == 0)
                continue;
            ++painted;
            // Premultiplied channels scale by 0.32.
            QVERIFY(std::abs(qRed(b) - qRed(a) * 0.32) <= 2);
            QVERIFY(std::abs(qGreen(b) - qGreen(a) * 0.32) <= 2);
            QVERIFY(std::abs(qBlue(b) - qBlue(a) * 0.32) <= 2);
        }
    // An empty render would pass every check in the loop, so a fair number of painted pixels is
    // required.
    QVERIFY(painted > 10000);
    // The translucent patch stays as translucent as it was.
    QVERIFY(qAlpha(px(dark, Fixture::BACK_HAIR_TRANSLUCENT.center())) < 255);
}

void TestHair::unlinked_fringe_leaves_back_hair()
{
    // Unlinking gives the fringe its own three channels. The back hair must not react to them,
    // either when unlinked or when linked.
    const Look own = object({{S("hairLinked"), false}, {S("fringeHue"), 40}, {S("fringeSat"), 30}, {S("fringeValue"), 50}});
    COMPARE_IMAGES(back_hair(own), back_hair(), S("unlinked-back"));
    COMPARE_IMAGES(back_hair(with(own, S("hairLinked"), true)), back_hair(), S("linked-ignores-fringe-keys"));
    // The first check shows that the fringe keys do something. The next one puts the same three
    // numbers in the shared keys of a linked look and expects the same fringe.
    const QImage fringe = render(only({S("fringe")}, own));
    QVERIFY(fringe != render(only({S("fringe")})));
    // The fringe's own channels are the back hair's when they match.
    const Look same = object({{S("hue"), 40}, {S("hairSat"), 30}, {S("hairValue"), 50}});
    COMPARE_IMAGES(fringe, render(only({S("fringe")}, same)), S("unlinked-fringe-own-keys"));
    // Linked, one hue changes both layers.
    QVERIFY(back_hair(same) != back_hair());
    QVERIFY(render(only({S("fringe")}, same)) != render(only({S("fringe")})));
}

void TestHair::hair_forms()
{
    // Flat blocks of the form's own colour, see the fixture.
    const QColor plain(60, 195, 128), flat(120, 135, 128), flat_plain(180, 75, 128);
    // Each form is a file with a flat colour of its own, so one pixel tells which was chosen. The
    // comparison is exact, as no stretching or mixing should touch it.
    QCOMPARE(QColor::fromRgba(px(back_hair(object({{S("outline"), false}})), {200, 100})), plain);
    QCOMPARE(QColor::fromRgba(px(back_hair(object({{S("shade"), false}})), {200, 100})), flat);
    QCOMPARE(QColor::fromRgba(px(back_hair(object({{S("shade"), false}, {S("outline"), false}})), {200, 100})), flat_plain);
    QCOMPARE(QColor::fromRgba(px(render(only({S("fringe")}, object({{S("outline"), false}}))), {200, 100})), plain);
    // Only false switches form.
    COMPARE_IMAGES(back_hair(object({{S("outline"), S("false")}})), back_hair(), S("outline-text"));
}

void TestHair::handles_sit_on_the_used_rect()
{
    PortraitRenderer r;
    // Handle positions come from rendering, so before the first picture there are none to return.
    QVERIFY(r.hair_handles(S("fringe")).isEmpty());
    r.look = object({{S("frontSize"), 120}, {S("frontY"), 6}, {S("warp"), object({{S("fringe"), object({{S("3"), pair(5, -2)}})}})}});
    r.render_image(QSize(400, 330));
    // The fringe block of the fixture, scaled by 1.2 about (200, 130) and moved down 6.
    auto placed = [](double x, double y) { return QPointF(200 + (x - 200) * 1.2, 130 + (y - 130) * 1.2 + 6); };
    // Handles go round the rect from the top left: 0, 2, 4 and 6 are corners, 1, 3, 5 and 7 the
    // middles of the sides. Handle 0 goes from (130, 60) to (200 - 84, 130 - 84 + 6) = (116, 52).
    const QList<QPointF> expected = {placed(130, 60),  placed(200, 60),  placed(270, 60),  placed(270, 100),
                                     placed(270, 140), placed(200, 140), placed(130, 140), placed(130, 100)};
    const QList<QPointF> base = r.base_handle_positions.value(S("fringe"));
    QCOMPARE(base.size(), 8);
    for (int k = 0; k < 8; ++k)
        QVERIFY2(std::hypot(base[k].x() - expected[k].x(), base[k].y() - expected[k].y()) < 1e-9, qPrintable(QString::number(k)));
    // The base positions leave the warp out and hair_handles() adds it. Handle 3 has its base at
    // (284, 100) and is returned at (289, 98), while its neighbour without an entry stays on its
    // base.
    const QList<QPointF> moved = r.hair_handles(S("fringe"));
    QCOMPARE(moved[3], base[3] + QPointF(5, -2));
    QCOMPARE(moved[2], base[2]);
    QCOMPARE(r.base_handle_positions.value(S("style")).size(), 8);
}

void TestHair::all_zero_warp_changes_nothing_data()
{
    QTest::addColumn<Look>("look");
    QTest::addColumn<QSize>("size");
    QJsonObject zeros;
    // All eight handles of the back hair get an entry, but the fringe just one, so both full and
    // partial sets of zeros are covered. The -0.0 compares equal to 0 and has to count as no
    // offset too.
    for (int k = 0; k < 8; ++k)
        zeros.insert(QString::number(k), pair(0, -0.0));
    const Look warped = object({{S("warp"), object({{S("style"), zeros}, {S("fringe"), object({{S("3"), pair(0, 0)}})}})}});
    const Look stretched = object({{S("backWidth"), 137}, {S("backSize"), 88}, {S("backY"), 7}, {S("frontWidth"), 64},
                                   {S("frontHeight"), 141}, {S("hue"), 52}, {S("hairSat"), 40}, {S("hairValue"), 70}});
    // The list mixes whole and fractional scales: 733 pixels over 400 units is 1.8325 per unit. At
    // such scales a zero warp that took another path could easily round differently, and the match
    // has to be exact.
    for (QSize size : {QSize(800, 660), QSize(1000, 825), QSize(733, 601), QSize(517, 330), QSize(123, 97)}) {
        QTest::addRow("plain %dx%d", size.width(), size.height()) << warped << size;
        Look look = stretched;
        look.insert(S("warp"), warped.value(S("warp")));
        QTest::addRow("stretched %dx%d", size.width(), size.height()) << look << size;
        look.insert(S("zoom"), 1.37);
        QTest::addRow("zoomed %dx%d", size.width(), size.height()) << look << size;
    }
}

void TestHair::all_zero_warp_changes_nothing()
{
    QFETCH(Look, look);
    QFETCH(QSize, size);
    // The reference has no warp key at all, while everything else in the look stays equal.
    Look unwarped = look;
    unwarped.remove(S("warp"));
    const Look hair = only({S("style"), S("fringe")}, look);
    COMPARE_IMAGES(render(hair, size), render(only({S("style"), S("fringe")}, unwarped), size),
                   S("zero-warp-") + QString::fromLatin1(QTest::currentDataTag()));
}

void TestHair::warp_entries_outside_0_to_7_do_nothing()
{
    const Look hair = only({S("style"), S("fringe")});
    // A key must be exactly one of the names 0 to 7, so 03 and 3.0 do not stand for handle 3. A
    // value must be a pair of numbers, which rules out the text under 4 and the three numbers
    // under 5.
    const QJsonObject odd = object({{S("8"), pair(20, 20)}, {S("-1"), pair(9, 9)}, {S("03"), pair(9, 0)},
                                    {S("3.0"), pair(0, 9)}, {S("x"), pair(5, 5)}, {S("4"), S("not a pair")},
                                    {S("5"), QJsonArray{1, 2, 3}}});
    const QImage unwarped = render(hair, QSize(600, 495));
    // One renderer draws all three pictures, so anything it keeps from one warp would show in the
    // next.
    PortraitRenderer r;
    r.background = false;
    r.look = with(hair, S("warp"), object({{S("style"), odd}, {S("fringe"), odd}}));
    COMPARE_IMAGES(r.render_image(QSize(600, 495)), unwarped, S("odd-warp-keys"));
    // The same renderer then warps for real, and returns to the first picture when the entry goes.
    r.look = with(hair, S("warp"), object({{S("fringe"), object({{S("3"), pair(14, 6)}})}}));
    QVERIFY(r.render_image(QSize(600, 495)) != unwarped);
    r.look = hair;
    COMPARE_IMAGES(r.render_image(QSize(600, 495)), unwarped, S("warp-undone"));
}

void TestHair::warped_fan_has_no_seam_data()
{
    QTest::addColumn<QJsonObject>("warp");
    QTest::addColumn<QSize>("size");
    // The offsets pull handles outwards, inwards and by fractions of a unit, so the fan's inner
    // edges cross the pixels at many angles. 613 pixels over 400 units adds a scale that is not
    // whole.
    const QList<QPair<const char*, QJsonObject>> warps = {
        {"handle 3 out", object({{S("3"), pair(15, 5)}})},
        {"corner 0 up-left", object({{S("0"), pair(-20.25, -10.5)}})},
        {"every handle", object({{S("0"), pair(-7, 3)}, {S("1"), pair(4.5, -9)}, {S("2"), pair(11, 2)}, {S("3"), pair(-6, 7)},
                                 {S("4"), pair(3.3, 8.1)}, {S("5"), pair(-12, -4)}, {S("6"), pair(2, 5)}, {S("7"), pair(9, -3)}})},
        {"edge inward", object({{S("5"), pair(0, -30)}, {S("1"), pair(0, 25)}})},
    };
    for (const auto& [name, warp] : warps)
        for (QSize size : {QSize(800, 660), QSize(613, 505)})
            QTest::addRow("%s %dx%d", name, size.width(), size.height()) << warp << size;
}

void TestHair::warped_fan_has_no_seam()
{
    QFETCH(QJsonObject, warp);
    QFETCH(QSize, size);
    // A uniform, half transparent block: a pixel painted twice is darker, one left out is empty.
    PortraitRenderer r;
    r.background = false;
    r.look = only({S("style")}, object({{S("style"), S("bob")}, {S("warp"), object({{S("style"), warp}})}}));
    const QImage image = r.render_image(size);
    // Handles are in model units and the loop works in pixels, so the outline is mapped by the
    // renderer's own transform. The handles are read after the render, which is what fills them
    // in.
    const QTransform base = r.base_transform(size);
    QPolygonF outline;
    for (const QPointF& p : r.hair_handles(S("style")))
        outline << base.map(p);
    QCOMPARE(outline.size(), 8);
    // In premultiplied form this is blue 100 with alpha 128. Painted twice, a pixel would have a
    // higher alpha, so an overlap cannot hide.
    const QRgb inside = qPremultiply(qRgba(0, 0, 200, 128));
    int checked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QPointF c(x + 0.5, y + 0.5);
            double edge = 1e9;
            for (int k = 0; k < 8; ++k)
                edge = std::min(edge, distance_to_segment(c, outline[k], outline[(k + 1) % 8]));
            // Near the outline a pixel need not be either full or empty, so a band of 3 pixels on
            // each side is left out. The inner edges from the centre to the handles are not
            // excluded, and those are where a seam would appear.
            if (edge < 3)
                continue;
            const QRgb expected = outline.containsPoint(c, Qt::OddEvenFill) ? inside : 0;
            if (image.pixel(x, y) != expected) {
                image_difference(image, image, S("seam-") + QString::fromLatin1(QTest::currentDataTag()));
                QFAIL(qPrintable(S("pixel (%1, %2) is %3").arg(x).arg(y).arg(image.pixel(x, y), 8, 16)));
            }
            ++checked;
        }
    // More than half of the image has to be compared, so that the skipped band cannot swallow the
    // test.
    QVERIFY(checked > size.width() * size.height() / 2);
}

void TestHair::triangles_split_a_quad_without_seam_data()
{
    QTest::addColumn<QPolygonF>("quad");
    // A pixel centre lying exactly on a shared edge must go to one triangle and not to both or
    // neither. The second row puts the outer edges on centres; in the third, the diagonal from
    // (0.5, 0.5) to (60.5, 40.5) meets one every three columns, such as (3.5, 2.5).
    QTest::newRow("fractional") << QPolygonF({{3.3, 2.7}, {57.9, 6.1}, {61.2, 49.8}, {1.4, 40.25}});
    QTest::newRow("on pixel centres") << QPolygonF({{2.5, 2.5}, {50.5, 2.5}, {50.5, 40.5}, {2.5, 40.5}});
    QTest::newRow("diagonal through centres") << QPolygonF({{0.5, 0.5}, {40.5, 0.5}, {60.5, 40.5}, {20.5, 40.5}});
    QTest::newRow("integer corners") << QPolygonF({{4, 3}, {52, 9}, {47, 44}, {9, 37}});
}

void TestHair::triangles_split_a_quad_without_seam()
{
    QFETCH(QPolygonF, quad);
    QImage texture(16, 16, QImage::Format_ARGB32_Premultiplied);
    // In this format setPixel stores the value as given, so it has to be premultiplied first.
    // Alpha runs from 100 to 175, which keeps the texture translucent everywhere.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            texture.setPixel(x, y, qPremultiply(qRgba(x * 16, y * 16, 128, 100 + x * 5)));
    const TexelSource source{&texture, QPoint(0, 0), 200, 230};
    const QTransform to_texel = QTransform::fromScale(16.0 / 64, 16.0 / 50);
    // Paints the listed triangles over a translucent ground, so a pixel covered twice differs from
    // one covered once. It reads quad by reference, so the point added further down is seen as
    // index 4.
    auto draw = [&](std::initializer_list<std::array<int, 3>> triangles) {
        QImage target(64, 52, QImage::Format_ARGB32_Premultiplied);
        target.fill(qRgba(10, 20, 30, 40));
        for (const auto& t : triangles) {
            const QPointF corners[3] = {quad[t[0]], quad[t[1]], quad[t[2]]};
            draw_textured_triangle(target, corners, to_texel, std::span(&source, 1));
        }
        return target;
    };
    // Cut along either diagonal, or into four around the middle: the same pixels.
    const QImage one = draw({{0, 1, 2}, {0, 2, 3}});
    COMPARE_IMAGES(draw({{0, 1, 3}, {1, 2, 3}}), one, S("other-diagonal"));
    QPolygonF fan = quad;
    // The added point is the middle of the diagonal from 0 to 2. All four triangles meet there, so
    // many edges end in one place.
    fan << (quad[0] + quad[2]) / 2;
    quad = fan;
    COMPARE_IMAGES(draw({{4, 0, 1}, {4, 1, 2}, {4, 2, 3}, {4, 3, 0}}), one, S("four-around-middle"));
    // The other cuts would match just as well if nothing were painted at all.
    QVERIFY(one != draw({}));
}

void TestHair::triangle_samples_match_reference_data()
{
    QTest::addColumn<QTransform>("to_texel");
    QTest::addColumn<int>("color_mul");
    QTest::addColumn<int>("alpha_mul");
    // The multipliers count in 256ths, so 256 leaves a channel unchanged. In a product of
    // transforms the left one acts first: x = 10 becomes 3.7 and then 5.0.
    QTest::newRow("magnified") << QTransform::fromScale(0.37, 0.41) * QTransform::fromTranslate(1.3, 0.6) << 256 << 256;
    QTest::newRow("shrunk, tinted") << QTransform::fromScale(1.7, 1.3) << 90 << 200;
    // Chained calls act in the reverse order: the point is moved first, then scaled, then turned.
    QTest::newRow("turned") << QTransform().rotate(30).scale(0.45, 0.45).translate(8, -12) << 256 << 256;
    QTest::newRow("sheared, tinted") << QTransform(0.4, 0.07, -0.11, 0.38, 3, 2) << 160 << 160;
}

void TestHair::triangle_samples_match_reference()
{
    // Against a plain floating-point bilinear sampler: the fixed-point and
    // vector paths must agree with it to rounding.
    QFETCH(QTransform, to_texel);
    QFETCH(int, color_mul);
    QFETCH(int, alpha_mul);
    // Every fifth diagonal is fully transparent and the rest has alpha from 60 to 255, so
    // neighbouring texels differ sharply and a wrong weight shows.
    QImage texture(23, 19, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < texture.height(); ++y)
        for (int x = 0; x < texture.width(); ++x)
            texture.setPixel(x, y, qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, (x * y * 7) % 256,
                                                      (x + y) % 5 == 0 ? 0 : 60 + (x * 11 + y * 17) % 196)));
    const QRgb under = qPremultiply(qRgba(200, 100, 50, 160));
    QImage target(61, 47, QImage::Format_ARGB32_Premultiplied);
    target.fill(under);
    const QPointF corners[3] = {{2.2, 1.7}, {58.6, 9.1}, {20.4, 45.3}};
    const TexelSource source{&texture, QPoint(-3, 2), color_mul, alpha_mul};
    draw_textured_triangle(target, corners, to_texel, std::span(&source, 1));

    // The source's origin (-3, 2) is the position of its top left texel, so position -3 reads
    // column 0. Positions outside are clamped, which repeats the edge texels.
    auto texel = [&](int x, int y) {
        return texture.pixel(std::clamp(x + 3, 0, texture.width() - 1), std::clamp(y - 2, 0, texture.height() - 1));
    };
    int checked = 0;
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const QPointF c(x + 0.5, y + 0.5);
            double edge = 1e9;
            for (int k = 0; k < 3; ++k)
                edge = std::min(edge, distance_to_segment(c, corners[k], corners[(k + 1) % 3]));
            // Within one pixel of an edge the reference does not decide who owns the pixel. The
            // seam test above covers that question.
            if (edge < 1)
                continue;
            const bool in = QPolygonF({corners[0], corners[1], corners[2]}).containsPoint(c, Qt::OddEvenFill);
            const QRgb got = target.pixel(x, y);
            // Outside the triangle the ground has to be untouched, to the bit.
            if (!in) {
                QCOMPARE(got, under);
                continue;
            }
            // Texel centres lie at halves, so half a texel is taken off before splitting into
            // index and weight. In the first row x = 10.5 maps to 5.185 and then 4.685: column 4
            // with weight 0.685 for column 5.
            const QPointF t = to_texel.map(c) - QPointF(0.5, 0.5);
            // Rounds down and not towards zero, as positions left of or above the origin are
            // negative: -0.3 belongs to index -1 with weight 0.7.
            const int ix = int(std::floor(t.x())), iy = int(std::floor(t.y()));
            const double fx = t.x() - ix, fy = t.y() - iy;
            double sample[4];
            for (int ch = 0; ch < 4; ++ch) {
                auto channel = [&](QRgb p) { return double(ch == 0 ? qRed(p) : ch == 1 ? qGreen(p) : ch == 2 ? qBlue(p) : qAlpha(p)); };
                const double top = channel(texel(ix, iy)) * (1 - fx) + channel(texel(ix + 1, iy)) * fx;
                const double bottom = channel(texel(ix, iy + 1)) * (1 - fx) + channel(texel(ix + 1, iy + 1)) * fx;
                // Colour and alpha have separate multipliers, applied to the premultiplied sample
                // after the bilinear mix.
                sample[ch] = (top * (1 - fy) + bottom * fy) * (ch == 3 ? alpha_mul : color_mul) / 256.0;
            }
            // Source over in premultiplied form: the ground keeps the share that the tinted
            // sample's alpha leaves.
            const double keep = 1 - sample[3] / 255;
            const double expected[4] = {sample[0] + qRed(under) * keep, sample[1] + qGreen(under) * keep,
                                        sample[2] + qBlue(under) * keep, sample[3] + qAlpha(under) * keep};
            const int actual[4] = {qRed(got), qGreen(got), qBlue(got), qAlpha(got)};
            for (int ch = 0; ch < 4; ++ch)
                QVERIFY2(std::abs(actual[ch] - expected[ch]) <= 3,
                         qPrintable(S("(%1, %2) channel %3: %4 vs %5").arg(x).arg(y).arg(ch).arg(actual[ch]).arg(expected[ch])));
            ++checked;
        }
    // The triangle covers about 1160 pixels, so well over half of it has to have been compared.
    QVERIFY(checked > 600);
}

void TestHair::fan_blended_as_sampled_matches_kept_samples_data()
{
    QTest::addColumn<QList<QPointF>>("ring");
    QTest::addColumn<bool>("one_pass");
    // Scaled up, a fan is large enough to be painted in bands by several threads.
    QTest::addColumn<double>("scale");
    const QList<QPointF> octagon = {{10.3, 8.2}, {40.1, 6.6}, {71.7, 9.4}, {73.2, 40.5},
                                    {70.8, 69.9}, {39.6, 72.1}, {8.9, 70.3}, {7.4, 39.8}};
    // one_pass is the expected return value. It is true where the triangles do not overlap,
    // whichever way the ring winds, and false where a pixel would be covered more than once.
    QTest::newRow("unwarped") << octagon << true << 1.0;
    QList<QPointF> warped = octagon;
    warped[3] += QPointF(9.5, 4.25);
    warped[0] += QPointF(-6.1, -5.3);
    QTest::newRow("warped") << warped << true << 1.0;
    QList<QPointF> mirrored(octagon.rbegin(), octagon.rend());
    QTest::newRow("clockwise") << mirrored << true << 1.0;
    // Handle 3 dragged across the centre: two triangles overlap.
    QList<QPointF> folded = octagon;
    // Moves handle 3 from the right side to x = 20.5, left of the centre at 40.2, which makes the
    // fan fold over itself.
    folded[3] = QPointF(20.5, 44.0);
    QTest::newRow("folded") << folded << false << 1.0;
    // The ring wound twice round the centre.
    QList<QPointF> twice;
    for (int k = 0; k < 8; ++k)
        twice << octagon[(2 * k) % 8];
    QTest::newRow("wound twice") << twice << false << 1.0;
    QTest::newRow("large unwarped") << octagon << true << 8.0;
    QTest::newRow("large warped") << warped << true << 8.0;
}

void TestHair::fan_blended_as_sampled_matches_kept_samples()
{
    // Blending while sampling must paint what sampling into images and
    // blending those does, pixel for pixel, or refuse when it cannot.
    QFETCH(QList<QPointF>, ring);
    QFETCH(bool, one_pass);
    QFETCH(double, scale);
    // The points are scaled here and the maps are scaled back below, so the large rows paint the
    // same texels over a larger area.
    for (QPointF& p : ring)
        p *= scale;
    QList<QImage> textures;
    for (int n = 0; n < 3; ++n) {
        QImage t(37, 31, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x)
                t.setPixel(x, y, qPremultiply(qRgba((x * 37 + n * 80) % 256, (y * 53) % 256, (x * y * 7) % 256,
                                                    (x + y + n) % 6 == 0 ? 0 : 40 + (x * 11 + y * 17 * n) % 200)));
        textures << t;
    }
    const QPointF centre = QPointF(40.2, 39.7) * scale;
    // The origins and the area's corner all differ from zero and from each other, so mixing two of
    // them up would shift the picture.
    const QPoint origin(-2, 3);
    const QRect area(3, 2, int(80 * scale), int(78 * scale));
    const QPoint target_origin(1, 0);
    QImage under(int(86 * scale), int(82 * scale), QImage::Format_ARGB32_Premultiplied);
    under.fill(qPremultiply(qRgba(200, 100, 50, 160)));
    // Some triangles keep a shared stretch, the others get maps of their own.
    std::vector<std::optional<QTransform>> maps;
    // Triangles 0, 3 and 6 have the same map and the other five have different ones, so both kinds
    // occur side by side in one fan.
    for (int k = 0; k < 8; ++k)
        maps.push_back(k % 3 == 0 ? QTransform::fromScale(0.43, 0.39)
                                  : QTransform(0.41, 0.03 * k, -0.02 * k, 0.4, 0.3 * k, -0.7));
    maps[5].reset(); // a degenerate map is left out by both
    // The shrinking acts first, bringing a scaled point back to the size the map was written for.
    // The map that was reset has to be passed over.
    for (std::optional<QTransform>& m : maps)
        if (m)
            m = QTransform::fromScale(1 / scale, 1 / scale) * *m;
    const int muls[3][2] = {{200, 256}, {90, 150}, {256, 256}};
    std::vector<TexelSource> sources;
    for (int n = 0; n < 3; ++n)
        sources.push_back({&textures[n], origin, muls[n][0], muls[n][1]});

    QImage fused = under;
    // The fan reports whether it could paint in one pass. On a refusal the target has to be left
    // as it was, so that a caller can still take the other way.
    QVERIFY(blend_textured_fan(fused, target_origin, area, centre, ring, maps, sources) == one_pass);
    if (!one_pass) {
        COMPARE_IMAGES(fused, under, S("refused-fan-paints-nothing"));
        return;
    }
    QList<QImage> samples;
    std::vector<QImage*> outs;
    std::vector<const QImage*> images;
    for (int n = 0; n < 3; ++n) {
        QImage s(area.size(), QImage::Format_ARGB32_Premultiplied);
        s.fill(Qt::transparent);
        samples << s;
    }
    // The pointers are taken in a loop of their own, after the list has stopped growing, as adding
    // to it may move its images.
    for (int n = 0; n < 3; ++n) {
        outs.push_back(&samples[n]);
        images.push_back(&textures[n]);
    }
    for (int k = 0; k < 8; ++k) {
        if (!maps[size_t(k)])
            continue;
        // Triangle k spans the centre and the points k and k + 1, the last one closing the ring
        // back to point 0. A triangle without a map is skipped, as the fan does.
        const QPointF corners[3] = {centre, ring[k], ring[(k + 1) % 8]};
        sample_textured_triangle(outs, area.topLeft(), corners, *maps[size_t(k)], images, origin);
    }
    // The samples are laid in the order of the sources. Blending over is not commutative, so
    // another order would give other pixels.
    QImage kept = under;
    for (int n = 0; n < 3; ++n)
        blend_tinted(kept, target_origin, samples[n], area.topLeft(), muls[n][0], muls[n][1]);
    QVERIFY(kept != under);
    COMPARE_IMAGES(fused, kept, S("fused-fan-") + QString::fromLatin1(QTest::currentDataTag()));
}

void TestHair::row_extents_bound_the_pixels_that_are_not_zero()
{
    QImage image(9, 5, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(3, 0, qRgba(0, 0, 0, 1));
    image.setPixel(0, 2, qRgba(10, 0, 0, 10));
    image.setPixel(8, 2, qRgba(0, 0, 0, 255));
    image.setPixel(5, 2, qRgba(0, 0, 0, 255));
    image.setPixel(8, 4, qRgba(0, 0, 0, 9));
    // Colour without alpha is still a pixel that is not zero.
    image.setPixel(2, 3, qRgba(0, 0, 7, 0));
    image.setPixel(6, 3, qRgba(0, 4, 0, 0));
    // Both ends of an extent are included. An empty row gives {9, -1}, the width and -1, so that
    // first is greater than last and a loop from one to the other does nothing.
    const std::vector<RowExtent> rows = row_extents(image);
    QCOMPARE(rows.size(), size_t(5));
    const int expected[5][2] = {{3, 3}, {9, -1}, {0, 8}, {2, 6}, {8, 8}};
    for (int y = 0; y < 5; ++y) {
        QCOMPARE(rows[size_t(y)].first, expected[y][0]);
        QCOMPARE(rows[size_t(y)].last, expected[y][1]);
    }
}

void TestHair::skipping_zero_texels_changes_no_pixel_data()
{
    QTest::addColumn<QTransform>("stretch");
    QTest::addColumn<QPointF>("pull");
    QTest::addColumn<int>("shape");
    // shape 0: an island inside the image; 1: touching the left and top
    // edges, which repeat beyond the image; 2: touching the right and bottom.
    const QTransform magnified = QTransform::fromScale(0.43, 0.39);
    const QTransform shrunk = QTransform::fromScale(1.9, 1.7) * QTransform::fromTranslate(-20, -15);
    const QTransform turned = QTransform().rotate(25).scale(0.45, 0.45).translate(8, -12);
    // The shift carries the samples off the texture: x = 10.3 maps to -6.79, while the texture
    // starts at -2. There the edge texels repeat, and for shape 1 those are not all zero, so such
    // pixels may not be skipped.
    const QTransform beyond = QTransform::fromScale(0.7, 0.6) * QTransform::fromTranslate(-14, -11);
    for (int shape = 0; shape < 3; ++shape) {
        QTest::addRow("magnified %d", shape) << magnified << QPointF() << shape;
        QTest::addRow("magnified warped %d", shape) << magnified << QPointF(9.5, 4.25) << shape;
        QTest::addRow("shrunk warped %d", shape) << shrunk << QPointF(-6.1, 7.3) << shape;
        QTest::addRow("turned %d", shape) << turned << QPointF() << shape;
        QTest::addRow("turned warped %d", shape) << turned << QPointF(8.2, -9.7) << shape;
        QTest::addRow("beyond the edges %d", shape) << beyond << QPointF(3.3, 2.1) << shape;
    }
}

void TestHair::skipping_zero_texels_changes_no_pixel()
{
    // Told where its textures are zero, the fan passes over pixels whose
    // texels are all zero; it must paint exactly what it paints without.
    QFETCH(QTransform, stretch);
    QFETCH(QPointF, pull);
    QFETCH(int, shape);
    QList<QImage> textures;
    for (int n = 0; n < 3; ++n) {
        QImage t(37, 31, QImage::Format_ARGB32_Premultiplied);
        t.fill(Qt::transparent);
        // Each texture has its island in a slightly different place and size, so a pixel can be
        // zero in one source and painted from another. The modulo 11 test also punches zero texels
        // into the islands, where a row's extent cannot tell of them.
        const QPointF centre = shape == 0 ? QPointF(18 + n, 15) : shape == 1 ? QPointF(3, 4 + n) : QPointF(33 - n, 28);
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) {
                const double r = std::hypot(x - centre.x(), (y - centre.y()) * 1.4);
                if (r < 9 + 2 * n && (x * 7 + y * 3) % 11 != 0)
                    t.setPixel(x, y, qPremultiply(qRgba((x * 37 + n * 80) % 256, (y * 53) % 256, 90,
                                                        30 + (x * 11 + y * 17 * n) % 226)));
            }
        textures << t;
    }
    std::vector<std::vector<RowExtent>> extents;
    for (const QImage& t : textures)
        extents.push_back(row_extents(t));
    const QList<QPointF> ring = {{10.3, 8.2}, {40.1, 6.6}, {71.7, 9.4}, {73.2, 40.5},
                                 {70.8, 69.9}, {39.6, 72.1}, {8.9, 70.3}, {7.4, 39.8}};
    const QPointF centre(40.2, 39.7);
    QList<QPointF> warped = ring;
    // Point 3 moves by the pull and point 6 by half of it the other way, so triangles 2, 3, 5 and
    // 6 change shape. With a zero pull nothing moves.
    warped[3] += pull;
    warped[6] -= pull * 0.5;
    const QPoint origin(-2, 3);
    std::vector<std::optional<QTransform>> maps;
    for (int k = 0; k < 8; ++k) {
        // An unmoved triangle keeps the shared stretch. A moved one gets a map from its new
        // corners to the texels its old corners had, so the picture follows the handle.
        QTransform map = stretch;
        const QPointF from[3] = {centre, warped[k], warped[(k + 1) % 8]};
        const QPointF to[3] = {stretch.map(centre), stretch.map(ring[k]), stretch.map(ring[(k + 1) % 8])};
        if (warped[k] != ring[k] || warped[(k + 1) % 8] != ring[(k + 1) % 8])
            QVERIFY(triangle_map(from, to, map));
        maps.push_back(map);
    }
    const QRect area(3, 2, 80, 78);
    const int muls[3][2] = {{200, 256}, {90, 150}, {256, 256}};
    std::vector<TexelSource> plain, told;
    for (int n = 0; n < 3; ++n) {
        plain.push_back({&textures[n], origin, muls[n][0], muls[n][1]});
        // The two lists differ in the last field alone, the row extents, which the plain sources
        // leave out.
        told.push_back({&textures[n], origin, muls[n][0], muls[n][1], extents[size_t(n)]});
    }
    QImage under(86, 82, QImage::Format_ARGB32_Premultiplied);
    under.fill(qPremultiply(qRgba(200, 100, 50, 160)));
    QImage expected = under, actual = under;
    // Both calls must report a single pass: a refusal would leave both targets as they were, and
    // they would match without testing anything.
    QVERIFY(blend_textured_fan(expected, QPoint(1, 0), area, centre, warped, maps, plain));
    QVERIFY(blend_textured_fan(actual, QPoint(1, 0), area, centre, warped, maps, told));
    QVERIFY(expected != under);
    COMPARE_IMAGES(actual, expected, S("skipping-") + QString::fromLatin1(QTest::currentDataTag()));
}

void TestHair::avx2_paints_what_sse2_paints_data()
{
    QTest::addColumn<QTransform>("to_texel");
    QTest::addColumn<QPointF>("pull");
    QTest::addColumn<int>("color_mul");
    QTest::addColumn<int>("alpha_mul");
    QTest::newRow("magnified") << QTransform::fromScale(0.43, 0.39) << QPointF() << 256 << 256;
    QTest::newRow("magnified, tinted") << QTransform::fromScale(0.47, 0.41) * QTransform::fromTranslate(1.3, 0.6)
                                       << QPointF() << 90 << 200;
    QTest::newRow("shrunk, warped") << QTransform::fromScale(1.3, 1.1) << QPointF(9.5, 4.25) << 256 << 256;
    QTest::newRow("turned, warped, tinted") << QTransform().rotate(25).scale(0.45, 0.45).translate(8, -12)
                                            << QPointF(-6.1, 7.3) << 160 << 160;
    // A colour multiplier of 0 with a full alpha multiplier paints black at the texture's own
    // alpha, one end of the range.
    QTest::newRow("sheared") << QTransform(0.4, 0.07, -0.11, 0.38, 3, 2) << QPointF() << 0 << 256;
    QTest::newRow("beyond the edges, warped") << QTransform::fromScale(0.7, 0.6) * QTransform::fromTranslate(-14, -11)
                                              << QPointF(8.2, -9.7) << 256 << 77;
}

void TestHair::avx2_paints_what_sse2_paints()
{
    // The eight-pixel paths must give the four-pixel ones' every bit, in the
    // sampler, the fused fan and the tinted blend alike.
    QFETCH(QTransform, to_texel);
    QFETCH(QPointF, pull);
    QFETCH(int, color_mul);
    QFETCH(int, alpha_mul);
    QList<QImage> textures;
    for (int n = 0; n < 3; ++n) {
        QImage t(41, 35, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) {
                // Runs of zero texels, so some groups of eight are partly zero.
                const bool clear = (x / 5 + y / 3 + n) % 4 == 0;
                t.setPixel(x, y, clear ? 0u
                                       : qPremultiply(qRgba((x * 37 + n * 80) % 256, (y * 53) % 256, (x * y * 7) % 256,
                                                            20 + (x * 11 + y * 17 + n * 29) % 236)));
            }
        textures << t;
    }
    const QList<QPointF> ring = {{10.3, 8.2}, {40.1, 6.6}, {71.7, 9.4}, {73.2, 40.5},
                                 {70.8, 69.9}, {39.6, 72.1}, {8.9, 70.3}, {7.4, 39.8}};
    const QPointF centre(40.2, 39.7);
    QList<QPointF> warped = ring;
    // Points 3 and 0 move here, which reshapes triangles 2, 3, 7 and 0. The others keep the shared
    // map.
    warped[3] += pull;
    warped[0] -= pull * 0.5;
    std::vector<std::optional<QTransform>> maps;
    for (int k = 0; k < 8; ++k) {
        QTransform map = to_texel;
        const QPointF from[3] = {centre, warped[k], warped[(k + 1) % 8]};
        const QPointF to[3] = {to_texel.map(centre), to_texel.map(ring[k]), to_texel.map(ring[(k + 1) % 8])};
        if (warped[k] != ring[k] || warped[(k + 1) % 8] != ring[(k + 1) % 8])
            QVERIFY(triangle_map(from, to, map));
        maps.push_back(map);
    }
    const QPoint origin(-2, 3);
    const QRect area(3, 2, 83, 79);
    QImage under(89, 85, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < under.height(); ++y)
        for (int x = 0; x < under.width(); ++x)
            under.setPixel(x, y, qPremultiply(qRgba((x * 13) % 256, (y * 29) % 256, 120, (x + y) % 3 ? 255 : 90)));

    // Runs every path once under the AVX2 setting in force and returns the results in a fixed
    // order: the fan, the single triangles, the three samples and their blend. The names further
    // down follow that order.
    auto paint = [&]() {
        QList<QImage> out;
        std::vector<TexelSource> sources;
        for (int n = 0; n < 3; ++n)
            sources.push_back({&textures[n], origin, n == 1 ? color_mul : 256, n == 1 ? alpha_mul : 200});
        QImage fused = under;
        // The return value is not used here. The later check that the first result differs from
        // the ground shows whether the fan was painted.
        blend_textured_fan(fused, QPoint(1, 0), area, centre, warped, maps, sources);
        out << fused;
        QImage drawn = under;
        for (int k = 0; k < 8; ++k) {
            const QPointF corners[3] = {centre, warped[k], warped[(k + 1) % 8]};
            draw_textured_triangle(drawn, corners, *maps[size_t(k)], sources);
        }
        out << drawn;
        QList<QImage> samples;
        for (int n = 0; n < 3; ++n) {
            QImage sample(area.size(), QImage::Format_ARGB32_Premultiplied);
            sample.fill(Qt::transparent);
            samples << sample;
        }
        std::vector<QImage*> outs;
        std::vector<const QImage*> images;
        for (int n = 0; n < 3; ++n) {
            outs.push_back(&samples[n]);
            images.push_back(&textures[n]);
        }
        for (int k = 0; k < 8; ++k) {
            const QPointF corners[3] = {centre, warped[k], warped[(k + 1) % 8]};
            sample_textured_triangle(outs, area.topLeft(), corners, *maps[size_t(k)], images, origin);
        }
        QImage kept = under;
        for (int n = 0; n < 3; ++n)
            blend_tinted(kept, QPoint(1, 0), samples[n], area.topLeft(), color_mul, alpha_mul);
        out << samples << kept;
        return out;
    };
    // The narrow path has to run first: allow_avx2() returns whether AVX2 is now in use, and
    // without it there is nothing to compare. Ending on true also leaves the switch on for the
    // tests that follow.
    allow_avx2(false);
    const QList<QImage> sse2 = paint();
    const bool avx2 = allow_avx2(true);
    if (!avx2)
        QSKIP("this processor has no AVX2");
    const QList<QImage> wide = paint();
    QCOMPARE(wide.size(), sse2.size());
    // Two untouched targets would be equal, so the fan and the triangles must each have changed
    // the ground.
    QVERIFY(sse2[0] != under && sse2[1] != under);
    const char* names[] = {"fused", "drawn", "sample0", "sample1", "sample2", "kept"};
    for (qsizetype i = 0; i < wide.size(); ++i)
        COMPARE_IMAGES(wide[i], sse2[i], S("avx2-") + QString::fromLatin1(names[i]) + S("-") +
                                             QString::fromLatin1(QTest::currentDataTag()));
}

void TestHair::blending_over_lays_what_qpainter_lays_data()
{
    QTest::addColumn<bool>("wide");
    QTest::newRow("four pixels at a time") << false;
    QTest::newRow("eight pixels at a time") << true;
}

void TestHair::blending_over_lays_what_qpainter_lays()
{
    // A repaint lays its surfaces with blend_over where it once drew them
    // with QPainter: every premultiplied pair must come out as QPainter's,
    // over rows of every length a vector path leaves a tail on.
    QFETCH(bool, wide);
    // The returned setting differs from the one asked for where the processor lacks AVX2, and then
    // the row for eight pixels is skipped.
    if (allow_avx2(wide) != wide)
        QSKIP("this processor has no AVX2");
    QImage under(37, 37, QImage::Format_ARGB32_Premultiplied), over(37, 37, QImage::Format_ARGB32_Premultiplied);
    // A fixed seed gives the same pixels on every run, so a failure can be repeated. The low eight
    // bits are dropped, as they repeat after short periods in a generator of this kind.
    quint32 seed = 7;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    // Kind 0 is clear, 1 is opaque, and 2 and 3 take a random alpha. Premultiplying keeps each
    // colour at or below its alpha, which the blend relies on.
    auto pixel = [&](int kind) {
        const quint32 a = kind == 0 ? 0 : kind == 1 ? 255 : next() % 256;
        return qPremultiply(qRgba(int(next() % 256), int(next() % 256), int(next() % 256), int(a)));
    };
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 37; ++x) {
            under.setPixel(x, y, pixel(int(next() % 4)));
            // Clear, opaque and in between, in runs of nine: some groups of
            // eight all clear or all opaque, some mixed.
            over.setPixel(x, y, pixel((x / 9 + y) % 4));
        }
    // The copies share their pixels with the original until first written to. Both the painter and
    // scanLine() detach them, so the ground stays whole for the check at the end.
    QImage painted = under, blended = under;
    for (int y = 0; y < 37; ++y) {
        // Row y lays its first y + 1 pixels, from column y % 5.
        const int n = std::min(y + 1, 37 - y % 5);
        QPainter p(&painted);
        p.drawImage(QPoint(y % 5, y), over, QRect(0, y, n, 1));
        p.end();
        blend_over(reinterpret_cast<uint32_t*>(blended.scanLine(y)) + y % 5,
                   reinterpret_cast<const uint32_t*>(over.constScanLine(y)), n);
    }
    // Switched back on before the checks, because a failed check returns at once and would leave
    // the narrow path on for later tests.
    allow_avx2(true);
    QVERIFY(painted != under);
    COMPARE_IMAGES(blended, painted, S("over-") + QString::fromLatin1(QTest::currentDataTag()));
}

void TestHair::kept_hair_samples_paint_as_the_first_repaint_data()
{
    QTest::addColumn<QJsonObject>("warp");
    QTest::addColumn<QSize>("size");
    // The last warp moves handle 3 by 160 units to the left, against 15 at most in the others, to
    // bring triangles over each other.
    const QList<QPair<const char*, QJsonObject>> warps = {
        {"unwarped", QJsonObject()},
        {"both warped", object({{S("style"), object({{S("3"), pair(15, 5)}, {S("7"), pair(-15, 5)}})},
                                {S("fringe"), object({{S("5"), pair(0, 8)}, {S("1"), pair(0, -4)}})}})},
        {"folded", object({{S("style"), object({{S("3"), pair(-160, 10)}})}})},
    };
    for (const auto& [name, warp] : warps)
        for (QSize size : {QSize(800, 660), QSize(613, 505)})
            QTest::addRow("%s %dx%d", name, size.width(), size.height()) << warp << size;
}

void TestHair::kept_hair_samples_paint_as_the_first_repaint()
{
    // A fan seen for the first time is blended as it is sampled; seen again
    // with other tints, its samples are kept and blended. Both must paint
    // the same picture.
    QFETCH(QJsonObject, warp);
    QFETCH(QSize, size);
    // Unlinked, the two layers have different tints, so samples or tints exchanged between back
    // hair and fringe would change the picture.
    Look look = object({{S("hairLinked"), false}, {S("hue"), 52}, {S("hairSat"), 70}, {S("hairValue"), 90},
                        {S("fringeHue"), 200}, {S("fringeSat"), 80}, {S("fringeValue"), 95}});
    // The unwarped row leaves the key out completely instead of passing an empty object.
    if (!warp.isEmpty())
        look.insert(S("warp"), warp);
    look = only({S("style"), S("fringe")}, look);
    const QImage first = render(look, size);

    PortraitRenderer r;
    r.background = false;
    // Only the two values change, not the geometry, so the second render of this renderer meets
    // the same fans with other tints. The reference comes from a fresh renderer that sees them for
    // the first time.
    r.look = with(with(look, S("hairValue"), 60), S("fringeValue"), 40);
    const QImage darker = r.render_image(size);
    r.look = look;
    const QImage kept = r.render_image(size);
    // The other tints must have shown, otherwise the second render would not have had to blend
    // anything anew.
    QVERIFY(darker != first);
    COMPARE_IMAGES(kept, first, S("kept-samples-") + QString::fromLatin1(QTest::currentDataTag()));
}

QTEST_MAIN(TestHair)
#include "test_hair.moc"
