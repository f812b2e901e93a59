// The shipped artwork as the renderer places it: the arm stretch, the drawn
// lashes and the drawn glasses must meet the pictures they go with.
#include "../render/fixture.h"
#include "render/portrait_renderer.h"

#include <QHash>
#include <QTest>
#include <array>
#include <tuple>
#include <cmath>

// Draws chosen layers of a portrait off screen and judges the result pixel by pixel. render_only
// turns a list of layers and a look into an image, the helpers reduce images to extents, overlaps,
// edge lists or colours, and the test slots hold those against thresholds. Layers that must fit
// each other are drawn apart on canvases of the same size, so equal coordinates mean the same spot
// in both. No state passes between tests, since each render builds its own renderer.
#define S QStringLiteral

namespace {

// At this scale the pixel numbers in the tests are artwork coordinates; another size would
// invalidate LEFT, RIGHT, sole and the pixel floors.
const QSize SIZE(800, 660); // one pixel per artwork pixel

// The conversion to ARGB32 matters to the colour helpers: that format stores colour not multiplied
// by alpha, so half-covered edge pixels don't read darker than their paint.
QImage render_only(const QStringList& layers, Look look = {})
{
    PortraitRenderer r;
    r.look = only(layers, look);
    r.background = false;
    return r.render_image(SIZE).convertToFormat(QImage::Format_ARGB32);
}

// Alpha 129 and up counts, so the fainter half of an antialiased border is treated as empty.
bool solid(QRgb px)
{
    return qAlpha(px) > 128;
}

// Leftmost and rightmost solid columns of `image` within the columns of `half`.
QPair<int, int> extent(const QImage& image, QRect half)
{
    // The bounds start crossed, just outside the half, so a half without solid pixels returns left
    // > right. For LEFT that is 400 and -1; callers must test for it before using the pair as a
    // width.
    int left = half.right() + 1, right = half.left() - 1;
    for (int y = half.top(); y <= half.bottom(); ++y)
        for (int x = half.left(); x <= half.right(); ++x)
            if (solid(image.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// Bounding box of the solid pixels in `half`. It grows from a null QRect, which a union ignores,
// so the box doesn't get pulled to the origin and stays empty when nothing is drawn.
QRect used(const QImage& image, QRect half)
{
    QRect r;
    for (int y = half.top(); y <= half.bottom(); ++y)
        for (int x = half.left(); x <= half.right(); ++x)
            if (solid(image.pixel(x, y)))
                r |= QRect(x, y, 1, 1);
    return r;
}

// Counts the pixels of `area` solid in both images; `area` must lie within each of them, as
// nothing is clipped here.
int overlap(const QImage& a, const QImage& b, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += solid(a.pixel(x, y)) && solid(b.pixel(x, y));
    return n;
}

// Halves of the image as seen, not the figure's own left and right. QRect::right() is inclusive,
// so they cover columns 0..399 and 400..799 and share none.
const QRect LEFT(0, 0, 400, 660), RIGHT(400, 0, 400, 660);

// Solid pixels with a 4-neighbour that is not: the silhouette's edge, the
// gaps between the legs included.
QList<QPoint> edge_pixels(const QImage& image)
{
    QList<QPoint> edge;
    const QRect all = image.rect();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!solid(image.pixel(x, y)))
                continue;
            // The break lists a pixel once however many bare sides it has; duplicates would
            // distort the share that bare_edge works out.
            for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const QPoint n = QPoint(x, y) + d;
                // The bounds test must come first: it counts drawing cut off by the image border
                // as edge, and keeps pixel() from being asked for a point outside.
                if (!all.contains(n) || !solid(image.pixel(n))) {
                    edge << QPoint(x, y);
                    break;
                }
            }
        }
    return edge;
}

// The HSV value is the brightest channel, so ink has all three channels below about 102 of 255.
// Alpha is ignored; bare_edge passes in solid pixels only.
bool ink(QRgb px)
{
    return QColor::fromRgb(px).valueF() < 0.4f;
}

// Empty when at most one in a hundred pixels of the silhouette's edge lacks
// line work; otherwise says how many and where the first is.
QString bare_edge(const QImage& image)
{
    const QList<QPoint> edge = edge_pixels(image);
    // Without this floor a blank render would pass, because no bare pixels out of no edge pixels
    // satisfies the ratio below.
    if (edge.size() <= 150)
        return S("nothing drawn");
    QList<QPoint> bare;
    for (const QPoint& p : edge)
        if (!ink(image.pixel(p)))
            bare << p;
    // With 1000 edge pixels, 10 bare ones pass and 11 are reported. Past this point `bare` can't
    // be empty, so first() is valid, and as the scan runs row by row it is the topmost one.
    if (bare.size() * 100 <= edge.size())
        return {};
    return S("%1 of %2 edge pixels without line work, first at %3,%4")
        .arg(bare.size())
        .arg(edge.size())
        .arg(bare.first().x())
        .arg(bare.first().y());
}

// The shoes' berry tones, told from skin, socks and the slate garments.
bool shoe(QRgb px)
{
    // hsvHue() is -1 for greys, which the hue test therefore rejects along with reds that lie past
    // 0 on the colour wheel.
    const QColor c = QColor::fromRgb(px);
    return solid(px) && c.hsvHue() >= 320 && c.hsvSaturationF() > 0.3f && c.valueF() > 0.3f;
}

// Where the soles end, artwork pixels, for the legs "长度" and "大小" give.
double sole(const QString& legs, double length, double size)
{
    // Length is applied first, then size scales the distance from 253, and the result is doubled
    // into artwork pixels. Long legs at length 1.5 and size 1 give 321.5, so 643; at size 0.65
    // they give 253 + 68.5 * 0.65, so about 595. Any value but "long" takes the short branch.
    const double foot = legs == QLatin1String("long") ? 300 + 43 * (length - 1) : 283 + 26 * (length - 1);
    return 2 * (253 + (foot - 253) * size);
}

// At 100 the key is left out altogether, so that look holds the cloth alone.
Look with_thickness(const QString& cloth, int thickness)
{
    Look look{{S("cloth"), cloth}};
    if (thickness != 100)
        look.insert(S("handThickness"), thickness);
    return look;
}

// CIE L*a*b* (D65) of an sRGB colour, for colour differences as seen.
std::array<double, 3> lab(QColor c)
{
    // Undoes the sRGB curve, since the matrix below holds only for linear light.
    const auto linear = [](double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); };
    const double r = linear(c.redF()), g = linear(c.greenF()), b = linear(c.blueF());
    const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : t * 841.0 / 108 + 4.0 / 29; };
    // Each sum is divided by its white point component, so white gives about 1 for all three and
    // comes out near L 100, a 0, b 0.
    const double fx = f((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
    const double fy = f(0.2126 * r + 0.7152 * g + 0.0722 * b);
    const double fz = f((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Straight-line distance in L*a*b*, so one limit can serve dark and light colours alike, which a
// difference of RGB channels would not allow.
double delta_e(QColor a, QColor b)
{
    const auto p = lab(a), q = lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

// The most common opaque colour: a hair layer's flat tone.
QColor flat_tone(const QImage& image)
{
    // Only fully opaque pixels are counted, which keeps blended borders out of the vote.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                ++counts[image.pixel(x, y)];
    // Zero is a transparent key and so never among the counted ones; its count reads as 0 and the
    // first real colour replaces it. If nothing opaque was drawn the result is black.
    QRgb flat = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(flat))
            flat = it.key();
    return QColor::fromRgb(flat);
}

} // namespace

// Qt Test calls each slot once per row that the slot of the same name plus _data has added. The
// two names must change together, and every QFETCH must match a column in name and type.
class TestArtworkFit : public QObject {
    Q_OBJECT

private slots:
    void arms_grow_outward_data();
    void arms_grow_outward();
    void lashes_lie_on_the_lid_data();
    void lashes_lie_on_the_lid();
    void legs_and_bottoms_are_outlined_data();
    void legs_and_bottoms_are_outlined();
    void hands_are_outlined_all_round_data();
    void hands_are_outlined_all_round();
    void legs_run_from_the_body_to_the_shoes_data();
    void legs_run_from_the_body_to_the_shoes();
    void shoes_show_below_the_hems_data();
    void shoes_show_below_the_hems();
    void eyes_fit_inside_the_glasses_data();
    void eyes_fit_inside_the_glasses();
    void hair_shows_the_chosen_colour_data();
    void hair_shows_the_chosen_colour();
};

void TestArtworkFit::arms_grow_outward_data()
{
    QTest::addColumn<QString>("cloth");
    QTest::addColumn<int>("thickness");
    // S takes literals only, hence fromLatin1 for the loop variables here and in the other tables.
    for (const char* cloth : {"shirt", "coat", "dress", "none"})
        for (int thickness : {55, 130, 160})
            QTest::newRow(qPrintable(S("%1 %2").arg(QString::fromLatin1(cloth)).arg(thickness)))
                << QString::fromLatin1(cloth) << thickness;
}

// Measures the hand at its default against the same hand at the row's thickness, one image half at
// a time, then checks that the changed hand still overlaps the separately drawn arm.
void TestArtworkFit::arms_grow_outward()
{
    QFETCH(QString, cloth);
    QFETCH(int, thickness);
    const QImage plain = render_only({S("hands")});
    const QImage changed = render_only({S("hands")}, with_thickness(cloth, thickness));
    const QImage arm = render_only({S("body"), S("cloth")}, with_thickness(cloth, thickness));
    for (const bool left : {true, false}) {
        const QRect half = left ? LEFT : RIGHT;
        const auto [a0, b0] = extent(plain, half);
        const auto [a1, b1] = extent(changed, half);
        // Catches the crossed pair that extent returns for an empty half, before widths are taken
        // from it.
        QVERIFY2(a0 <= b0 && a1 <= b1, "no hand drawn");
        // Outward is to the left for the left arm, to the right for the right one.
        const int inner0 = left ? b0 : -a0, inner1 = left ? b1 : -a1;
        // The signs fold both arms into one case: a larger `outer` is farther from the middle, a
        // larger `inner` nearer to it. A left hand at 100..160 gives inner 160 and outer -100; its
        // mirror at 640..700 gives -640 and 700.
        const int outer0 = left ? -a0 : b0, outer1 = left ? -a1 : b1;
        const QString where = S("%1 arm: %2..%3 became %4..%5")
                                  .arg(left ? S("left") : S("right"))
                                  .arg(a0).arg(b0).arg(a1).arg(b1);
        if (thickness > 100) {
            QVERIFY2(inner1 <= inner0, qPrintable(S("inner edge moved in; ") + where));
            // Asks for at least half of the added width on the outer side. With b0 - a0 = 40 and
            // thickness 160 the edge must move 40 * 60 / 200 = 12 pixels.
            QVERIFY2(outer1 >= outer0 + (b0 - a0) * (thickness - 100) / 200,
                     qPrintable(S("outer edge did not move out; ") + where));
        } else {
            // A thinner hand must keep its inner edge to within a pixel and give up width outside:
            // with b0 - a0 = 40 and thickness 55, at least 40 * 45 / 200 = 9 pixels.
            QVERIFY2(std::abs(inner1 - inner0) <= 1, qPrintable(S("inner edge moved; ") + where));
            QVERIFY2(outer1 <= outer0 - (b0 - a0) * (100 - thickness) / 200,
                     qPrintable(S("outer edge did not move in; ") + where));
        }
        // Still on the sleeve (or the bare arm) it comes out of, along a
        // join that narrows at most as the hand does.
        const int joined = overlap(plain, arm, half), still = overlap(changed, arm, half);
        // The floor of 60 keeps the ratio from passing on a hand that hardly touched the arm to
        // begin with. If 200 pixels were joined, thickness 55 must keep 88 of them; above 100 the
        // bound stays at 80 percent, so 160.
        QVERIFY2(joined > 60 && still * 100 >= joined * std::min(thickness, 100) * 8 / 10,
                 qPrintable(S("hand came off the arm (%1 of %2 pixels joined); ").arg(still).arg(joined) + where));
    }
}

void TestArtworkFit::lashes_lie_on_the_lid_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("lashes");
    for (const char* expr : {"open", "rest"})
        for (const char* lashes : {"single", "fan"})
            QTest::newRow(qPrintable(S("%1 %2").arg(QString::fromLatin1(expr), QString::fromLatin1(lashes))))
                << QString::fromLatin1(expr) << QString::fromLatin1(lashes);
}

// Sorts every solid lash pixel by what the eye image has at the same spot: dark line work,
// something lighter, or nothing. Pixels over nothing add to `drawn` alone.
void TestArtworkFit::lashes_lie_on_the_lid()
{
    QFETCH(QString, expr);
    QFETCH(QString, lashes);
    const QImage eyes = render_only({S("expr")}, Look{{S("expr"), expr}});
    const QImage lash = render_only({S("lashes")}, Look{{S("lashes"), lashes}});
    int drawn = 0, on_lid = 0, in_eye = 0;
    for (int y = 0; y < SIZE.height(); ++y)
        for (int x = 0; x < SIZE.width(); ++x) {
            if (!solid(lash.pixel(x, y)))
                continue;
            ++drawn;
            const QRgb under = eyes.pixel(x, y);
            if (!solid(under))
                continue;
            // The lid is the dark line work; the white and the iris are lighter.
            if (QColor::fromRgb(under).valueF() < 0.5f)
                ++on_lid;
            else
                ++in_eye;
        }
    QVERIFY(drawn > 300);
    const QString counts = S("%1 lash pixels, %2 on the lid, %3 in the eye").arg(drawn).arg(on_lid).arg(in_eye);
    // The base strokes lie on the lid; the flicks rise above it onto the skin.
    QVERIFY2(on_lid * 2 > drawn, qPrintable(counts));
    // Less than two percent may cover the eye itself: of 400 lash pixels 7 pass and 8 fail.
    QVERIFY2(in_eye * 50 < drawn, qPrintable(counts));
}

void TestArtworkFit::legs_and_bottoms_are_outlined_data()
{
    QTest::addColumn<QString>("layer");
    QTest::addColumn<Look>("look");
    // Pairs of length and size: the default, each slider alone at both ends, then the shortest
    // length with the largest size.
    const QList<QPair<int, int>> sliders = {{100, 100}, {65, 100}, {150, 100}, {100, 65}, {100, 150}, {65, 150}};
    const auto add = [&](const char* layer, const Look& base) {
        for (const auto& [length, size] : sliders) {
            Look look = base;
            look.insert(S("legLength"), length);
            // Length goes in as legLength for both layers, while size goes to the slider of the
            // layer under test.
            look.insert(QString::fromLatin1(layer) == S("legs") ? S("legSize") : S("bottomSize"), size);
            QTest::addRow("%s %s %s length %d size %d", layer, qPrintable(look_text(look, S("legs"), S("none"))),
                          qPrintable(look_text(look, S("bottom"), S("none"))), length, size)
                << QString::fromLatin1(layer) << look;
        }
    };
    add("legs", Look{{S("legs"), S("short")}});
    add("legs", Look{{S("legs"), S("long")}});
    for (const char* bottom : {"shorts", "trousers", "skirt"})
        add("bottom", Look{{S("bottom"), QString::fromLatin1(bottom)}});
    // Trousers run again with a legs value in the look; the row name includes that value, which
    // tells these rows from the plain ones.
    add("bottom", Look{{S("bottom"), S("trousers")}, {S("legs"), S("long")}});
    add("bottom", Look{{S("bottom"), S("trousers")}, {S("legs"), S("short")}});
}

void TestArtworkFit::legs_and_bottoms_are_outlined()
{
    QFETCH(QString, layer);
    QFETCH(Look, look);
    // Line work all round, as on the body and the clothes: where the stretched
    // part and the moved end meet too.
    const QString bare = bare_edge(render_only({layer}, look));
    QVERIFY2(bare.isEmpty(), qPrintable(bare));
}

void TestArtworkFit::hands_are_outlined_all_round_data()
{
    QTest::addColumn<Look>("look");
    // An empty look has a row of its own, so a fault in the picture itself can be told from one
    // that a slider brings out. The rows below move one slider each; combinations are not covered.
    QTest::newRow("as drawn") << Look{};
    // Each slider at both ends: a hand moved off its sleeve shows its wrist.
    for (const auto& [key, low, high] : {std::tuple{"handX", -24, 24}, std::tuple{"handY", -24, 24},
                                         std::tuple{"handSize", 65, 150}, std::tuple{"handAngle", -45, 45},
                                         std::tuple{"handWidth", 55, 160}, std::tuple{"handHeight", 55, 160},
                                         std::tuple{"handThickness", 55, 160}})
        for (const int value : {low, high})
            QTest::addRow("%s %d", key, value) << Look{{QString::fromLatin1(key), value}};
}

void TestArtworkFit::hands_are_outlined_all_round()
{
    QFETCH(Look, look);
    const QString bare = bare_edge(render_only({S("hands")}, look));
    QVERIFY2(bare.isEmpty(), qPrintable(bare));
}

void TestArtworkFit::legs_run_from_the_body_to_the_shoes_data()
{
    QTest::addColumn<Look>("look");
    for (const char* legs : {"short", "long"})
        for (const char* cloth : {"shirt", "coat", "dress", "none"})
            for (const auto& [length, size] : {std::pair{100, 100}, std::pair{65, 100}, std::pair{150, 100},
                                               std::pair{100, 65}, std::pair{100, 150}, std::pair{150, 65}})
                for (const char* bottom : {"none", "trousers"})
                    QTest::addRow("%s %s length %d size %d %s", legs, cloth, length, size, bottom)
                        << Look{{S("legs"), QString::fromLatin1(legs)}, {S("cloth"), QString::fromLatin1(cloth)},
                                {S("bottom"), QString::fromLatin1(bottom)}, {S("legLength"), length},
                                {S("legSize"), size}};
}

// Follows one column down each leg and checks three things there: where the soles end, that
// nothing is open above them, and that shoe colour shows just above the end.
void TestArtworkFit::legs_run_from_the_body_to_the_shoes()
{
    QFETCH(Look, look);
    const QString legs = look_text(look, S("legs"), QString());
    // The sliders are percentages, while sole expects factors around 1.
    const double length = look_number(look, S("legLength"), 100) / 100;
    const double size = look_number(look, S("legSize"), 100) / 100;
    const QImage image = render_only({S("body"), S("legs"), S("bottom"), S("cloth")}, look);
    // Drawn without body and cloth, so a long coat or dress can't hide the shoes from the colour
    // check.
    const QImage worn = render_only({S("legs"), S("bottom")}, look);
    const double expected = sole(legs, length, size);
    for (const int side : {-1, 1}) {
        // Down the middle of each leg, from the body on.
        const int x = 400 + side * int(std::lround(22 * size));
        // Stays -1 when the column is empty from row 500 down, which is far from any expected sole
        // and so fails the next check.
        int lowest = -1;
        for (int y = 500; y < image.height(); ++y)
            if (solid(image.pixel(x, y)))
                lowest = y;
        QVERIFY2(std::abs(lowest - expected) <= 5,
                 qPrintable(S("x %1: soles end at %2, not %3").arg(x).arg(lowest).arg(expected)));
        // Keeps the first open row only. The scan stops at `lowest`, so the empty space below the
        // soles is not taken for a gap.
        int gap = -1;
        for (int y = 500; y <= lowest && gap < 0; ++y)
            if (!solid(image.pixel(x, y)))
                gap = y;
        QVERIFY2(gap < 0, qPrintable(S("x %1: a gap at %2 between the body and the soles").arg(x).arg(gap)));
        // The shoes show, also under trousers, which end on the ankles (a
        // coat or dress may hide the short legs' whole).
        int shoes = 0;
        // Looks at the last 19 rows of the column, of which at least 3 must have a shoe tone.
        for (int y = lowest - 18; y <= lowest; ++y)
            shoes += shoe(worn.pixel(x, y));
        QVERIFY2(shoes >= 3, qPrintable(S("x %1: no shoe above the sole").arg(x)));
    }
}

void TestArtworkFit::shoes_show_below_the_hems_data()
{
    QTest::addColumn<Look>("look");
    // Every hem above the soles; the skirt's lies on the short legs' soles,
    // and trousers end on the shoes by design.
    for (const char* legs : {"short", "long"})
        for (const char* cloth : {"shirt", "coat", "dress", "none"})
            for (const char* bottom : {"none", "shorts", "skirt"}) {
                // The QByteArray makes this a comparison of text; == between two const char
                // pointers would compare addresses.
                if (QByteArray(legs) == "short" && QByteArray(bottom) == "skirt")
                    continue;
                QTest::addRow("%s %s %s", legs, cloth, bottom)
                    << Look{{S("legs"), QString::fromLatin1(legs)}, {S("cloth"), QString::fromLatin1(cloth)},
                            {S("bottom"), QString::fromLatin1(bottom)}};
            }
}

// Finds the shoe pixels on the legs drawn alone, then counts how many are unchanged once body,
// bottom and cloth are drawn too.
void TestArtworkFit::shoes_show_below_the_hems()
{
    QFETCH(Look, look);
    const QImage legs = render_only({S("legs")}, look);
    const QImage dressed = render_only({S("body"), S("legs"), S("bottom"), S("cloth")}, look);
    int drawn = 0, shown = 0;
    for (int y = 0; y < SIZE.height(); ++y)
        for (int x = 0; x < SIZE.width(); ++x)
            if (shoe(legs.pixel(x, y))) {
                ++drawn;
                // Demands the identical colour, so a shoe pixel that a hem merely tints counts as
                // hidden.
                shown += dressed.pixel(x, y) == legs.pixel(x, y);
            }
    // With no shoe pixels at all the ratio below would hold as 0 >= 0, so a minimum is required
    // first.
    QVERIFY(drawn > 400);
    QVERIFY2(shown * 10 >= drawn * 9, qPrintable(S("%1 of %2 shoe pixels show").arg(shown).arg(drawn)));
}

void TestArtworkFit::eyes_fit_inside_the_glasses_data()
{
    QTest::addColumn<QString>("expr");
    QTest::newRow("open") << S("open");
    QTest::newRow("rest") << S("rest");
}

void TestArtworkFit::eyes_fit_inside_the_glasses()
{
    QFETCH(QString, expr);
    const QImage eyes = render_only({S("expr")}, Look{{S("expr"), expr}});
    const QImage glasses = render_only({S("accessory")}, Look{{S("accessory"), S("glasses")}});
    // Two blank images would pass this too; the checks on `eye` and `frame` below fail when either
    // is missing.
    QCOMPARE(overlap(eyes, glasses, QRect(QPoint(), SIZE)), 0);
    // Touching no rim, and inside the frame rather than beside or below it.
    for (const QRect& half : {LEFT, RIGHT}) {
        const QRect eye = used(eyes, half), frame = used(glasses, half);
        QVERIFY(!eye.isEmpty());
        // Shrinking the frame's box by a pixel on each side demands a margin: a box over columns
        // 250..349 accepts eyes within 251..348.
        QVERIFY2(frame.adjusted(1, 1, -1, -1).contains(eye),
                 qPrintable(S("eye %1,%2 %3x%4").arg(eye.x()).arg(eye.y()).arg(eye.width()).arg(eye.height())));
    }
}

void TestArtworkFit::hair_shows_the_chosen_colour_data()
{
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("sat");
    QTest::addColumn<int>("value");
    const struct {
        const char* name;
        int hue, sat, value;
    } colours[] = {{"default", 165, 100, 100}, {"white", 0, 0, 100},     {"blonde", 48, 45, 98},
                   {"pastel pink", 340, 30, 100}, {"red", 0, 90, 85},  {"violet", 275, 60, 80},
                   {"near black", 220, 20, 12}, {"dark brown", 25, 60, 30}, {"between stops", 200, 75, 90},
                   {"mid grey", 0, 0, 50}};
    // Each hair form once, the fringe over the back hair's stops.
    const QList<std::array<const char*, 2>> hair = {{"style", "twin"}, {"style", "bob"}, {"style", "curl"},
                                                   {"fringe", "classic"}, {"fringe", "side"}, {"fringe", "curl"}};
    // Walks the hair forms in step with the colours instead of testing every pairing. Ten colours
    // over six forms wrap round, so "near black" is the seventh row and gets the twin style again.
    // Inserting a colour shifts the pairs after it.
    int i = 0;
    for (const auto& c : colours) {
        const auto& [layer, v] = hair[i++ % hair.size()];
        QTest::addRow("%s %s %s", c.name, layer, v)
            << QString::fromLatin1(layer) << QString::fromLatin1(v) << c.hue << c.sat << c.value;
    }
}

void TestArtworkFit::hair_shows_the_chosen_colour()
{
    QFETCH(QString, layer);
    QFETCH(QString, variant);
    QFETCH(int, hue);
    QFETCH(int, sat);
    QFETCH(int, value);
    // The layer's name is also the look key that selects its variant, so one column serves for
    // both.
    const QImage image = render_only({layer}, Look{{layer, variant}, {S("hue"), hue}, {S("hairSat"), sat},
                                                   {S("hairValue"), value}});
    // The strip of the palette shows this colour; the hair's flat tone is it.
    const QColor strip = QColor::fromHsvF(hue / 360.0f, sat / 100.0f, value / 100.0f);
    const QColor flat = flat_tone(image);
    QVERIFY2(delta_e(flat, strip) < 6,
             qPrintable(S("flat tone %1 against %2: %3").arg(flat.name(), strip.name()).arg(delta_e(flat, strip))));
}

// The moc include has to follow the class because Q_OBJECT is used in a source file, with no
// header for moc to process.
QTEST_MAIN(TestArtworkFit)
#include "test_artwork_fit.moc"
