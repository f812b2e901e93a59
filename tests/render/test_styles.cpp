#include "fixture.h"
#include "render/outline_pass.h"
#include "render/portrait_renderer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#define S QStringLiteral

namespace {

const QSize SIZE(800, 660); // two pixels per model unit
const QStringList PATTERN_KEYS = {S("dots"), S("paper"), S("grid")};

Look with(Look look, const QString& key, const QJsonValue& value)
{
    look.insert(key, value);
    return look;
}

QImage settled(const Look& look, QSize size = SIZE)
{
    PortraitRenderer r;
    r.look = look;
    return r.settled_image(size);
}

int luma(QRgb c)
{
    return qRed(c) * 2126 + qGreen(c) * 7152 + qBlue(c) * 722;
}

QPoint pixel(QPointF model, QSize size = SIZE)
{
    return model_pixel(model, size);
}

} // namespace

class TestStyles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture = std::make_unique<Fixture>(); }
    void patterns_differ_and_plain_restores();
    void pattern_ink_data();
    void pattern_ink();
    void pattern_keeps_widget_spacing_data();
    void pattern_keeps_widget_spacing();
    void whole_rings_only_the_silhouette();
    void layer_rings_inner_edges();
    void off_restores_the_picture();
    void hidden_layer_has_no_outline_data();
    void hidden_layer_has_no_outline();
    void band_width_data();
    void band_width();
    void band_lies_at_fractional_offsets_data();
    void band_lies_at_fractional_offsets();
    void settles_after_one_follow_up();
    void caught_up_outline_matches_a_fresh_view_data();
    void caught_up_outline_matches_a_fresh_view();
    void dragged_outline_matches_a_fresh_view_data();
    void dragged_outline_matches_a_fresh_view();

private:
    std::unique_ptr<Fixture> fixture;
};

void TestStyles::patterns_differ_and_plain_restores()
{
    PortraitRenderer r;
    const QImage plain = r.render_image(SIZE);
    QList<QImage> patterned;
    for (const QString& key : PATTERN_KEYS) {
        r.look = with({}, S("bgTexture"), key);
        patterned << r.render_image(SIZE);
        QVERIFY2(patterned.last() != plain, qPrintable(key));
    }
    QVERIFY(patterned[0] != patterned[1] && patterned[1] != patterned[2] && patterned[0] != patterned[2]);
    r.look = with({}, S("bgTexture"), S("plain"));
    COMPARE_IMAGES(r.render_image(SIZE), plain, S("plain-again"));
}

void TestStyles::pattern_ink_data()
{
    QTest::addColumn<QString>("bg");
    QTest::addColumn<bool>("lighter");
    QTest::addColumn<QColor>("ink"); // a grid line pixel: the ink itself
    // Night: each channel c + (255 - c) 0.24; light ones: 0.86 c.
    QTest::newRow("night") << S("#3a4354") << true << QColor(105, 112, 125);
    QTest::newRow("paper white") << S("#f5f5ed") << false << QColor(211, 211, 204);
    QTest::newRow("peach") << S("#efb09e") << false << QColor(206, 151, 136);
    QTest::newRow("sky") << S("#c9dfed") << false << QColor(173, 192, 204);
}

void TestStyles::pattern_ink()
{
    QFETCH(QString, bg);
    QFETCH(bool, lighter);
    QFETCH(QColor, ink);
    const QRgb base = QColor(bg).rgb();
    for (const QString& key : PATTERN_KEYS) {
        const QImage image = settled(only({}, with(with({}, S("bg"), bg), S("bgTexture"), key)));
        int marked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (c == base)
                    continue;
                ++marked;
                QVERIFY2(lighter ? luma(c) > luma(base) : luma(c) < luma(base),
                         qPrintable(S("%1 at %2,%3").arg(key).arg(x).arg(y)));
            }
        QVERIFY2(marked > 100, qPrintable(key));
        if (key == QLatin1String("grid"))
            QCOMPARE(image.pixelColor(0, 11), ink);
    }
}

void TestStyles::pattern_keeps_widget_spacing_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("spacing");
    QTest::newRow("dots") << S("dots") << 18;
    QTest::newRow("paper") << S("paper") << 26;
    QTest::newRow("grid") << S("grid") << 26;
}

void TestStyles::pattern_keeps_widget_spacing()
{
    QFETCH(QString, pattern);
    QFETCH(int, spacing);
    const Look look = with({}, S("bgTexture"), pattern);
    const QImage big = settled(look);
    // Other size, other zoom, the figure shown: the background between the
    // figure and the edges is the same pixels.
    const QSize small(500, 400);
    const QImage other = settled(with(look, S("zoom"), 1.3), small);
    const QImage bare = settled(only({}, look));
    QVERIFY(region_equal(other, bare, QRect(0, 0, 60, 400)));
    QVERIFY(region_equal(big, bare, QRect(0, 0, 200, 100)));
    QVERIFY(region_equal(other, big, QRect(0, 0, 60, 60)));
    // One period apart, the same picture.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 500; ++x)
            if (bare.pixel(x, y) != bare.pixel(x + spacing, y + spacing))
                QFAIL(qPrintable(S("differs at %1,%2").arg(x).arg(y)));
    // And not at any shorter one.
    for (int d = 1; d < spacing; ++d)
        QVERIFY(!region_equal(bare, bare.copy(d, 0, 400, 400), QRect(0, 0, 400, 400)));
}

void TestStyles::whole_rings_only_the_silhouette()
{
    const QImage off = settled({});
    const QImage whole = settled(with({}, S("outlineScope"), S("whole")));
    // Inside the face: the same pixels.
    QVERIFY(region_equal(whole, off, QRect(pixel({155, 145}), pixel({245, 170}))));
    // Below the body: was background, is dark.
    const QPoint below = pixel({200, 258.5});
    QCOMPARE(off.pixel(below), QColor(0xf5, 0xf5, 0xed).rgb());
    QVERIFY(qGray(whole.pixel(below)) < 60);
    // The face's edge over the back hair is not a silhouette edge.
    const QPoint beside_face = pixel({149, 150});
    QCOMPARE(whole.pixel(beside_face), off.pixel(beside_face));
    // Far from the figure nothing changes.
    QVERIFY(region_equal(whole, off, QRect(0, 0, 150, 150)));
}

void TestStyles::layer_rings_inner_edges()
{
    const QImage off = settled({});
    const QImage layer = settled(with({}, S("outlineScope"), S("layer")));
    const QPoint beside_face = pixel({149, 150});
    QVERIFY(qGray(layer.pixel(beside_face)) < 60);
    QVERIFY(qGray(off.pixel(beside_face)) > 60);
    QVERIFY(qGray(layer.pixel(pixel({200, 258.5}))) < 60);
    QVERIFY(region_equal(layer, off, QRect(0, 0, 150, 150)));
    QVERIFY(region_equal(layer, off, QRect(650, 0, 150, 660)));
}

void TestStyles::off_restores_the_picture()
{
    PortraitRenderer r;
    r.look = with({}, S("bgTexture"), S("dots"));
    const QImage before = r.settled_image(SIZE);
    for (const QString& scope : {S("layer"), S("whole"), S("off")}) {
        r.look = with(r.look, S("outlineScope"), scope);
        const QImage image = r.settled_image(SIZE);
        if (scope != QLatin1String("off"))
            QVERIFY(image != before);
        else
            COMPARE_IMAGES(image, before, S("off-again"));
    }
}

void TestStyles::hidden_layer_has_no_outline_data()
{
    QTest::addColumn<QString>("scope");
    QTest::newRow("layer") << S("layer");
    QTest::newRow("whole") << S("whole");
}

void TestStyles::hidden_layer_has_no_outline()
{
    QFETCH(QString, scope);
    const Look look = with({}, S("outlineScope"), scope);
    const QPoint beside_hand = pixel({127, 260}); // left of the left hand, clear of the body
    QVERIFY(qGray(settled(look).pixel(beside_hand)) < 60);
    const Look hidden = with(look, S("hidden"), QJsonObject{{S("hands"), true}});
    const QImage image = settled(hidden);
    QCOMPARE(image.pixel(beside_hand), QColor(0xf5, 0xf5, 0xed).rgb());
    // Hiding it in a view that had its outline takes the outline away too.
    PortraitRenderer r;
    r.look = look;
    r.settled_image(SIZE);
    r.look = hidden;
    COMPARE_IMAGES(r.settled_image(SIZE), image, S("hidden-after-shown"));
}

void TestStyles::band_width_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("most");
    QTest::newRow("thumbnail") << QSize(110, 90) << 1 << 1;
    QTest::newRow("preview") << SIZE << 3 << 4;
    QTest::newRow("large preview") << QSize(1600, 1320) << 4 << 4;
    QTest::newRow("huge") << QSize(3200, 2640) << 4 << 4;
}

void TestStyles::band_width()
{
    QFETCH(QSize, size);
    QFETCH(int, least);
    QFETCH(int, most);
    for (const QString& scope : {S("whole"), S("layer")}) {
        const QImage off = settled({}, size);
        const QImage ringed = settled(with({}, S("outlineScope"), scope), size);
        // Straight down from the middle of the body, past its lower edge.
        const int x = pixel({200, 240}, size).x();
        const QRgb bg = QColor(0xf5, 0xf5, 0xed).rgb();
        int y = pixel({200, 240}, size).y();
        while (y < size.height() && off.pixel(x, y) != bg)
            ++y;
        int band = 0;
        while (y + band < size.height() && ringed.pixel(x, y + band) != bg)
            ++band;
        QVERIFY2(band >= least && band <= most, qPrintable(S("%1: %2 pixels").arg(scope).arg(band)));
    }
}

void TestStyles::band_lies_at_fractional_offsets_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRectF>("square"); // model units
    // A radius of 1.7 pixels: the straight copies land 0.3 short of two
    // pixels out, the diagonals 0.2 past one; rounding either shows.
    QTest::newRow("400x330, radius 1.7") << QSize(400, 330) << QRectF(150, 100, 100, 90);
    QTest::newRow("800x660, radius 3.4") << SIZE << QRectF(150, 100, 100, 90);
    QTest::newRow("440x363, radius 1.87") << QSize(440, 363) << QRectF(100, 50, 200, 200);
}

void TestStyles::band_lies_at_fractional_offsets()
{
    QFETCH(QSize, size);
    QFETCH(QRectF, square);
    fixture->write(S("cloth-square"), blocks({{square, QColor(255, 0, 0)}}));
    PortraitRenderer r;
    r.background = false;
    r.look = only({S("bg"), S("cloth")}, with(with({}, S("cloth"), S("square")), S("outlineScope"), S("whole")));
    const QImage image = r.settled_image(size).convertToFormat(QImage::Format_ARGB32);
    // The square's pixels: whole pixels at these sizes, so the source alpha is 1 inside, 0 outside.
    const double f = std::min(size.width() / 400.0, size.height() / 330.0);
    const QPointF o = (QPointF(size.width(), size.height()) - QPointF(400, 330) * f) / 2;
    const QRectF px(square.topLeft() * f + o, square.size() * f);
    QCOMPARE(px, QRectF(px.toRect()));
    const QRect box = px.toRect();
    // A copy moved by d, sampled bilinearly between pixel centres, along one axis.
    const auto covered = [](double at, int first, int end) {
        const auto inside = [&](double i) { return i >= first && i < end ? 1.0 : 0.0; };
        const double i = std::floor(at), t = at - i;
        return inside(i) * (1 - t) + inside(i + 1) * t;
    };
    const double radius = outline_radius(size);
    int checked = 0, worst = 0;
    for (int y = box.top() - 6; y <= box.bottom() + 6; ++y)
        for (int x = box.left() - 6; x <= box.right() + 6; ++x) {
            if (box.contains(x, y))
                continue; // the square covers the band's inner half
            double through = 1;
            for (const QPointF& u : OFFSETS) {
                const QPointF d = u * radius;
                through *= 1 - covered(x - d.x(), box.left(), box.right() + 1) *
                                   covered(y - d.y(), box.top(), box.bottom() + 1);
            }
            const int expected = int(std::lround(255 * (1 - through)));
            const QRgb got = image.pixel(x, y);
            QVERIFY2(qRed(got) == 0 && qGreen(got) == 0 && qBlue(got) == 0, qPrintable(S("%1,%2").arg(x).arg(y)));
            worst = std::max(worst, std::abs(qAlpha(got) - expected));
            checked += expected > 0 && expected < 255;
        }
    QVERIFY2(worst <= 1, qPrintable(S("off by %1 alpha levels").arg(worst)));
    QVERIFY(checked > 100); // the soft edge was there to be compared
}

void TestStyles::settles_after_one_follow_up()
{
    PortraitRenderer r;
    int requests = 0;
    r.request_repaint = [&] { ++requests; };
    r.look = with({}, S("outlineScope"), S("layer"));
    r.render_image(SIZE);
    QCOMPARE(requests, 1);
    QVERIFY(r.outline_settling());
    const QImage follow_up = r.render_image(SIZE);
    QCOMPARE(requests, 1);
    QVERIFY(!r.outline_settling());
    COMPARE_IMAGES(follow_up, settled(r.look), S("follow-up"));
    // Nothing changed: nothing rendered, nothing requested.
    COMPARE_IMAGES(r.render_image(SIZE), follow_up, S("again"));
    QCOMPARE(requests, 1);
    // One change, one request; a new size is a change.
    r.look = with(r.look, S("faceWidth"), 80);
    r.render_image(SIZE);
    r.render_image(SIZE);
    QCOMPARE(requests, 2);
    r.render_image(QSize(400, 330));
    r.render_image(QSize(400, 330));
    QCOMPARE(requests, 3);
    QVERIFY(!r.outline_settling());
}

void TestStyles::caught_up_outline_matches_a_fresh_view_data()
{
    QTest::addColumn<QString>("scope");
    QTest::newRow("layer") << S("layer");
    QTest::newRow("whole") << S("whole");
}

void TestStyles::caught_up_outline_matches_a_fresh_view()
{
    QFETCH(QString, scope);
    // Every kind of change a source must follow, one after another in one
    // view, each against a view that never saw the ones before.
    const QList<QPair<QString, QJsonValue>> changes = {
        {S("bgTexture"), S("dots")}, // a kept backdrop from here on
        {S("faceWidth"), 120},
        {S("hue"), 40}, // the silhouette stays; the colour shows through nowhere
        {S("hairValue"), 60}, // the alpha stays: the band made before is kept
        {S("bg"), S("#203a4c")}, // a new backdrop
        {S("bodyX"), 12},
        {S("hidden"), QJsonObject{{S("face"), true}}},
        {S("hidden"), QJsonObject{}},
        {S("zoom"), 0.8},
        {S("lashFront"), false},
        {S("legs"), S("long")},
    };
    PortraitRenderer r;
    r.look = with({}, S("outlineScope"), scope);
    r.settled_image(SIZE);
    for (const auto& [key, value] : changes) {
        r.look = with(r.look, key, value);
        COMPARE_IMAGES(r.settled_image(SIZE), settled(r.look), scope + S("-") + key);
    }
    COMPARE_IMAGES(r.settled_image(QSize(300, 250)), settled(r.look, QSize(300, 250)), scope + S("-resized"));
}

void TestStyles::dragged_outline_matches_a_fresh_view_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonArray>("values"); // one per step of the drag
    QTest::addColumn<QStringList>("shown"); // the layers shown; all when empty
    auto warp = [](double x, double y) {
        return QJsonObject{{S("style"), QJsonObject{{S("4"), QJsonArray{x, y}}}}};
    };
    QJsonArray faces, bodies, hues, warps, zooms, values;
    for (int i = 0; i <= 12; ++i) {
        faces.append(70 + 5 * i); // widening only
        hues.append((i * 47) % 360); // across the stops: the soft hair's alpha moves
        warps.append(warp(2.5 * i - 15, i % 3));
        values.append(100 - 7 * i); // colour alone: bands stay
    }
    for (int i = 0; i <= 16; ++i)
        bodies.append(i <= 8 ? 80 + 8 * i : 144 - 10 * (i - 8)); // up, then down past the start
    for (int i = 0; i <= 12; ++i)
        zooms.append(i <= 6 ? 1.0 + 0.1 * i : 1.6 - 0.17 * (i - 6)); // the figure grows past the view, then shrinks to half
    for (const QString& scope : {S("layer"), S("whole")}) {
        const QByteArray s = scope.toLatin1();
        QTest::newRow(s + ", face width") << scope << S("faceWidth") << faces << QStringList();
        QTest::newRow(s + ", body size") << scope << S("bodySize") << bodies << QStringList();
        QTest::newRow(s + ", back hair hue") << scope << S("hue") << hues << QStringList();
        QTest::newRow(s + ", back hair warp") << scope << S("warp") << warps << QStringList();
        QTest::newRow(s + ", hair value") << scope << S("hairValue") << values << QStringList();
        QTest::newRow(s + ", zoom") << scope << S("zoom") << zooms << QStringList();
    }
    // A faint rim on the back hair's edge, which the face does not cover:
    // the hue moves the silhouette's alpha there. Last, as it redraws the hair.
    QTest::newRow("whole, back hair hue, faint rim, hair and face alone")
        << S("whole") << S("hue") << hues << QStringList{S("bg"), S("style"), S("face")};
}

void TestStyles::dragged_outline_matches_a_fresh_view()
{
    QFETCH(QString, scope);
    QFETCH(QString, key);
    QFETCH(QJsonArray, values);
    QFETCH(QStringList, shown);
    if (QByteArray(QTest::currentDataTag()).contains("faint rim")) {
        const QRectF hair = Fixture::BACK_HAIR, rim(hair.left() - 4, hair.top(), 4, hair.height());
        for (const QString& stop : {S(""), S("-h0"), S("-h60"), S("-h120"), S("-h180"), S("-h240"), S("-h300"), S("-gray")}) {
            const QColor c = stop == QLatin1String("-gray")
                                 ? QColor(128, 128, 128)
                                 : Fixture::hair_colour(stop.isEmpty() ? 165 : stop.mid(2).toInt());
            fixture->write(S("twin") + stop, blocks({{hair, c}, {rim, QColor(c.red(), c.green(), c.blue(), 60)}}));
        }
    }
    // A drag as the preview sees it: every step repaints, and the follow-up
    // it asks for comes after some steps only, so some steps paint over the
    // outline of the step before last. Each settled picture, midway and at
    // the end, is that of a view that saw nothing before.
    PortraitRenderer r;
    int requests = 0;
    r.request_repaint = [&] { ++requests; };
    r.look = with(with(shown.isEmpty() ? Look() : only(shown), S("outlineScope"), scope), S("hairLinked"), false);
    r.settled_image(SIZE);
    for (qsizetype i = 0; i < values.size(); ++i) {
        r.look = with(r.look, key, values[i]);
        const int asked = requests;
        r.render_image(SIZE);
        QCOMPARE(requests, asked + 1);
        if (i % 3 != 1)
            r.render_image(SIZE);
        if (i == values.size() / 2)
            COMPARE_IMAGES(r.settled_image(SIZE), settled(r.look), S("%1-%2-midway").arg(scope, key));
    }
    COMPARE_IMAGES(r.settled_image(SIZE), settled(r.look), S("%1-%2-end").arg(scope, key));
}

QTEST_MAIN(TestStyles)
#include "test_styles.moc"
