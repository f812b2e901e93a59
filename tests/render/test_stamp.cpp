/*
 * Checks the ink rasteriser by comparing it exactly with a slow reference that applies the drawing
 * rules one pixel at a time. Tests take strokes written by hand or from a seeded random walk, wrap
 * them in a mark through `mark_of` and stamp them on a canvas of 400 by 330 pixels. The other ways
 * of stamping, such as adding points to a stroke or sharing rows out in bands and among threads,
 * must give the same image as the plain way. The last test covers the work estimate that goes with
 * that sharing.
 */
#include "geometry/polygon.h"
#include "render/stamp.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <vector>

using Points = std::vector<QPointF>;
// Qt Test keeps row values as variants, so columns and QFETCH need types the meta-type system
// knows. The declarations must stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(InkTool)

namespace {

// The rules read literally, pixel by pixel and dab by dab, with nothing
// skipped or precomputed: what the rasteriser must match exactly.
void reference_stamp(QImage& image, const StampMark& mark, bool mirrored)
{
    Points p;
    // Points are flipped before they are truncated, so 38 becomes 362, but 10.25 gives a dab at 10
    // and a twin at 389, not 390.
    for (QPointF q : mark.points)
        p.push_back(mirrored ? QPointF(400 - q.x(), q.y()) : q);
    if (p.empty() || mark.tool == InkTool::None)
        return;
    const bool erase = mark.tool == InkTool::Eraser || mark.tool == InkTool::Hole;
    const int colour[4] = {erase ? 0 : qRed(mark.color), erase ? 0 : qGreen(mark.color),
                           erase ? 0 : qBlue(mark.color), erase ? 0 : qAlpha(mark.color)};
    // Moves each channel, alpha included, by the fraction `cov` towards the mark's colour and
    // rounds to nearest: 0 towards 255 at 0.5 gives 128. This is not source-over blending; at full
    // coverage a colour with alpha 128 leaves 128 however often it is stamped.
    auto set = [&](int x, int y, double cov) {
        uchar* px = image.scanLine(y) + 4 * x;
        for (int i = 0; i < 4; ++i)
            px[i] =
                cov == 1 ? uchar(colour[i]) : uchar(int(px[i] + (colour[i] - px[i]) * cov + 0.5));
    };
    // Fewer than three points enclose no area, so such a lasso or hole falls through to the dabs
    // below.
    if ((mark.tool == InkTool::Lasso || mark.tool == InkTool::Hole) && p.size() >= 3) {
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (QPointF q : p) {
            x0 = std::min(x0, q.x());
            x1 = std::max(x1, q.x());
            y0 = std::min(y0, q.y());
            y1 = std::max(y1, q.y());
        }
        // The box is cut to the canvas. Pixels are tested at their whole-number corner (x, y), not
        // at their centre as for dabs, and point_in_polygon decides about the outline and crossed
        // areas.
        for (int y = int(std::max(0.0, std::floor(y0))); y < std::min(330.0, std::ceil(y1) + 1);
             ++y)
            for (int x = int(std::max(0.0, std::floor(x0))); x < std::min(400.0, std::ceil(x1) + 1);
                 ++x)
                if (geometry::point_in_polygon(QPointF(x, y), p))
                    set(x, y, 1);
        return;
    }
    // Truncated first, then clamped: 7.9 becomes 7, 0 and negative values become 1, 32 becomes 18.
    const int r = int(std::clamp(std::trunc(mark.radius), 1.0, 18.0));
    const int g = int(std::clamp(std::trunc(mark.mosaic), 1.0, 8.0));
    const double sigma = std::clamp(mark.feather / 100, 0.0, 1.0);
    for (size_t i = 0; i < p.size(); ++i) {
        // The first point forms a segment with itself. Its length is 0 and n is 1, so k = 0 and k
        // = 1 dab the same place twice. Later segments start by dabbing again the point where the
        // previous one ended.
        const QPointF a = p[i == 0 ? 0 : i - 1], b = p[i];
        const QPointF d = b - a;
        // Steps are at most 0.6 r long, or one pixel for r = 1. With r = 18 and a segment of 60,
        // 60 / 10.8 rounds up to 6 steps, which makes seven dabs.
        const int n = std::max(
            1, int(std::ceil(std::sqrt(d.x() * d.x() + d.y() * d.y()) / std::max(1.0, 0.6 * r))));
        for (int k = 0; k <= n; ++k) {
            // Truncation goes toward zero, so -2.9 lands on -2 where floor would give -3.
            const int qx = int(std::trunc(a.x() + d.x() * k / n)),
                      qy = int(std::trunc(a.y() + d.y() * k / n));
            for (int y = std::max(0, qy - r); y < std::min(330, qy + r + 1); ++y)
                for (int x = std::max(0, qx - r); x < std::min(400, qx + r + 1); ++x) {
                    // Distance is measured from the centre of the pixel's cell, so a cell's pixels
                    // within the window share one coverage. With cells of 1 this is the pixel
                    // centre, x + 0.5. A small brush can miss large cells altogether: r = 2 with
                    // cells of 5 at (10, 10) has its nearest cell centres 3.5 away and paints
                    // nothing.
                    const double cx = std::floor(x / double(g)) * g + g / 2.0;
                    const double cy = std::floor(y / double(g)) * g + g / 2.0;
                    const double dist = std::sqrt((cx - qx) * (cx - qx) + (cy - qy) * (cy - qy));
                    // Inside the radius, coverage falls to 0 over the outer r * sigma units. For r
                    // = 10 and feather 80 the slope is 8 wide, so a distance of 6 gives 0.5 and a
                    // distance of 2 or less gives 1. The slope is never narrower than half a unit,
                    // and feather 0 skips it for full coverage.
                    if (dist > r)
                        continue;
                    set(x, y,
                        sigma == 0 ? 1
                                   : std::clamp((r - dist) / std::max(0.5, r * sigma), 0.0, 1.0));
                }
        }
    }
}

// The mark reads `points` where they lie: keep them alive while it is used.
StampMark mark_of(InkTool tool, const Points& points, double radius = 4, double mosaic = 1,
                  double feather = 0, QRgb color = qRgba(230, 134, 163, 255))
{
    StampMark m;
    m.tool = tool;
    m.points = points;
    m.radius = radius;
    m.mosaic = mosaic;
    m.feather = feather;
    m.color = color;
    return m;
}

// Takes the canvas by value. QImage shares its pixels until a copy is written to, so a caller's
// `ground` stays unchanged and can be compared afterwards.
QImage stamped(const StampMark& mark, bool mirrored = false, QImage image = new_ink_image())
{
    stamp(image, mark, mirrored);
    return image;
}

int alpha_at(const QImage& image, int x, int y)
{
    // Alpha is the last of four bytes. The range is not checked, so x must stay within 0 to 399
    // and y within 0 to 329.
    return image.constScanLine(y)[4 * x + 3];
}

// A stroke that wanders over the canvas and past its edges.
Points wander(int n, quint32 seed, double spread)
{
    QRandomGenerator rng(seed);
    Points p;
    QPointF at(rng.bounded(400.0), rng.bounded(330.0));
    for (int i = 0; i < n; ++i) {
        // Each step goes up to `spread` either way on each axis and starts from the unrounded
        // position, so rounding does not add up. Nothing pulls the walk back onto the canvas.
        at += QPointF(rng.bounded(2 * spread) - spread, rng.bounded(2 * spread) - spread);
        p.push_back(QPointF(std::round(at.x()), std::round(at.y())));
    }
    return p;
}

} // namespace

class TestStamp : public QObject {
    Q_OBJECT
private slots:
    void matches_the_rules_data();
    void matches_the_rules();
    void mirrored_dab_lands_on_both_sides();
    void single_point_dabs_twice();
    void clamps_data();
    void clamps();
    void soft_mosaic_is_made_of_blocks();
    void feather_zero_sets_the_colour_exactly_data();
    void feather_zero_sets_the_colour_exactly();
    void lasso_fills_corners_on_its_outline();
    void lasso_of_two_points_is_dabs();
    void mirrored_hole_opens_both_sides();
    void eraser_over_nothing_changes_nothing();
    void far_points_are_clipped();
    void appended_points_stamp_as_the_whole();
    void many_marks_stamp_as_one_by_one();
    void soft_dabs_over_their_own_colour_data();
    void soft_dabs_over_their_own_colour();
    void bands_stamp_as_one_data();
    void bands_stamp_as_one();
    void work_follows_the_brush();
};

void TestStamp::matches_the_rules_data()
{
    QTest::addColumn<InkTool>("tool");
    QTest::addColumn<Points>("points");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("mosaic");
    QTest::addColumn<double>("feather");
    QTest::addColumn<bool>("mirrored");

    QTest::newRow("brush r4") << InkTool::Brush << wander(60, 1, 9) << 4.0 << 1.0 << 0.0 << false;
    QTest::newRow("brush r4 long whole-number steps past the edges")
        << InkTool::Brush << wander(60, 11, 150) << 4.0 << 1.0 << 0.0 << true;
    QTest::newRow("brush r2 mosaic 5 long steps")
        << InkTool::Brush << wander(40, 14, 45) << 2.0 << 5.0 << 0.0 << false;
    QTest::newRow("brush r1 mirrored")
        << InkTool::Brush << wander(80, 2, 5) << 1.0 << 1.0 << 0.0 << true;
    QTest::newRow("brush r18 long steps")
        << InkTool::Brush << wander(40, 3, 60) << 18.0 << 1.0 << 0.0 << false;
    QTest::newRow("brush r7.9 truncates")
        << InkTool::Brush << wander(30, 4, 20) << 7.9 << 1.0 << 0.0 << false;
    QTest::newRow("feathered") << InkTool::Brush << wander(50, 5, 8) << 10.0 << 1.0 << 80.0
                               << false;
    QTest::newRow("feather 3 stays at least half a unit")
        << InkTool::Brush << wander(50, 6, 8) << 5.0 << 1.0 << 3.0 << true;
    QTest::newRow("mosaic 3") << InkTool::Brush << wander(50, 7, 12) << 9.0 << 3.0 << 0.0 << false;
    QTest::newRow("mosaic 8 feathered mirrored")
        << InkTool::Brush << wander(50, 8, 12) << 16.0 << 8.0 << 60.0 << true;
    QTest::newRow("eraser") << InkTool::Eraser << wander(50, 9, 10) << 6.0 << 2.0 << 40.0 << false;
    QTest::newRow("reals and negatives truncate toward zero")
        << InkTool::Brush << Points{{-3.7, 10.2}, {5.5, -2.9}, {20.25, 14.75}} << 3.0 << 1.0 << 0.0
        << false;
    QTest::newRow("lasso, concave")
        << InkTool::Lasso << Points{{20, 20}, {120, 30}, {60, 60}, {130, 140}, {10, 120}} << 4.0
        << 1.0 << 0.0 << false;
    // The reference asks geometry::point_in_polygon about the crossed middle, so this row shows
    // agreement with that function and sets no fill rule of its own.
    QTest::newRow("lasso, self-crossing star")
        << InkTool::Lasso << Points{{100, 10}, {130, 110}, {40, 45}, {160, 45}, {70, 110}} << 4.0
        << 1.0 << 0.0 << true;
    QTest::newRow("lasso, reals") << InkTool::Lasso
                                  << Points{{10.5, 10.25}, {90.75, 13.5}, {50.2, 70.9}} << 4.0
                                  << 1.0 << 0.0 << false;
    QTest::newRow("lasso, random many points past the edges")
        << InkTool::Lasso << wander(300, 10, 40) << 4.0 << 1.0 << 0.0 << false;
    QTest::newRow("hole, horizontal and vertical edges")
        << InkTool::Hole << Points{{30, 30}, {90, 30}, {90, 60}, {60, 60}, {60, 90}, {30, 90}}
        << 4.0 << 1.0 << 0.0 << false;
}

void TestStamp::matches_the_rules()
{
    QFETCH(InkTool, tool);
    QFETCH(Points, points);
    QFETCH(double, radius);
    QFETCH(double, mosaic);
    QFETCH(double, feather);
    QFETCH(bool, mirrored);
    // Over a painted ground, so that blending and erasing show.
    QImage ground = new_ink_image();
    // The paint ends near row 200, so marks can meet both painted and empty pixels. The braced
    // points are a temporary that lives until the end of the statement, which is why the mark is
    // built inside the call.
    stamp(ground,
          mark_of(InkTool::Lasso, {{0, 0}, {400, 0}, {400, 200}, {0, 200}}, 4, 1, 0,
                  qRgba(20, 90, 200, 160)),
          false);
    const StampMark mark =
        mark_of(tool, points, radius, mosaic, feather, qRgba(230, 134, 163, 200));
    QImage expected = ground;
    reference_stamp(expected, mark, mirrored);
    const QImage actual = stamped(mark, mirrored, ground);
    // A mark that changed nothing would match the reference trivially, so such a row has to fail
    // here.
    QVERIFY(actual != ground);
    QCOMPARE(actual, expected);
}

void TestStamp::mirrored_dab_lands_on_both_sides()
{
    const Points loop = {{38, 40}, {39, 40}, {38, 41}, {38, 40}};
    StampMark m = mark_of(InkTool::Brush, loop);
    m.mirror = true;
    QImage image = new_ink_image();
    // `stamp_mark` heeds the mark's own mirror flag, while `stamp` draws the one side its argument
    // selects.
    stamp_mark(image, m);
    QVERIFY(alpha_at(image, 38, 40) > 127);
    QVERIFY(alpha_at(image, 362, 40) > 127);
    QCOMPARE(alpha_at(image, 200, 40), 0);
}

void TestStamp::single_point_dabs_twice()
{
    // Pixel (104, 100) has its centre 4.53 from the dab centre (100, 100).
    const double d = std::hypot(4.5, 0.5), cov = (8 - d) / 8;
    // With radius 8 and feather 100 the coverage is (8 - 4.53) / 8 = 0.434. One dab brings alpha
    // to 111; the second adds 0.434 of the remaining 144 and gives 174.
    const int once = int(255 * cov + 0.5);
    const int twice = int(once + (255 - once) * cov + 0.5);
    const QImage image = stamped(mark_of(InkTool::Brush, {{100, 100}}, 8, 1, 100));
    QCOMPARE(alpha_at(image, 104, 100), twice);
    QVERIFY(twice != once);
}

void TestStamp::clamps_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("mosaic");
    QTest::addColumn<double>("same_radius");
    QTest::addColumn<double>("same_mosaic");
    QTest::newRow("radius 0 is 1") << 0.0 << 1.0 << 1.0 << 1.0;
    QTest::newRow("negative radius is 1") << -32.0 << 1.0 << 1.0 << 1.0;
    QTest::newRow("radius 32 is 18") << 32.0 << 1.0 << 18.0 << 1.0;
    QTest::newRow("mosaic 0 is 1") << 6.0 << 0.0 << 6.0 << 1.0;
    QTest::newRow("mosaic 12 is 8") << 12.0 << 12.0 << 12.0 << 8.0;
}

void TestStamp::clamps()
{
    QFETCH(double, radius);
    QFETCH(double, mosaic);
    QFETCH(double, same_radius);
    QFETCH(double, same_mosaic);
    const Points stroke = {{100, 100}, {140, 120}};
    const QImage image = stamped(mark_of(InkTool::Brush, stroke, radius, mosaic, 50));
    QCOMPARE(image, stamped(mark_of(InkTool::Brush, stroke, same_radius, same_mosaic, 50)));
    // The clamped value is the edge of what shows: one step inside differs.
    const double inner_radius = same_radius == 18 ? 17 : same_radius == 1 ? 2 : same_radius;
    // The mosaic rows use radii 6 and 12, which are not limits and stay as they are, so there only
    // the cell size moves, from 1 to 2 or from 8 to 7.
    const double inner_mosaic = same_mosaic == 8 ? 7 : same_mosaic == 1 ? 2 : same_mosaic;
    QVERIFY(image != stamped(mark_of(InkTool::Brush, stroke, inner_radius, inner_mosaic, 50)));
}

void TestStamp::soft_mosaic_is_made_of_blocks()
{
    // One place dabbed twice: centred on a cell corner with a reach of 12, the
    // dab window never cuts a cell.
    const Points stroke = {{60, 60}};
    // The window spans 48 to 72. Column 72 opens a new cell, but its centre at 75 is at least 15
    // away, so it stays empty. The cell centred on (63, 63) is 4.24 away and gets a coverage of
    // 0.81 from each dab.
    const QImage soft = stamped(mark_of(InkTool::Brush, stroke, 12, 6, 80));
    QVERIFY(soft != stamped(mark_of(InkTool::Brush, stroke, 12, 1, 0)));
    bool partial = false;
    for (int y = 0; y < 330; ++y)
        for (int x = 0; x < 400; ++x) {
            const int a = alpha_at(soft, x, y);
            partial |= a > 0 && a < 255;
            // In whole-number division x / 6 * 6 is the first column of the cell, so each pixel is
            // compared with the top-left one of its cell.
            QCOMPARE(a, alpha_at(soft, x / 6 * 6, y / 6 * 6));
        }
    // A hard or empty image would be made of even blocks too; partial alpha shows that the feather
    // took part.
    QVERIFY(partial);
}

void TestStamp::feather_zero_sets_the_colour_exactly_data()
{
    QTest::addColumn<int>("mosaic");
    QTest::newRow("cells of 1") << 1;
    QTest::newRow("cells of 3") << 3;
}

void TestStamp::feather_zero_sets_the_colour_exactly()
{
    QFETCH(int, mosaic);
    // The single point is dabbed twice, so any mixing with what is already there would show as an
    // alpha other than 128.
    const QRgb colour = qRgba(10, 200, 30, 128);
    const QImage image = stamped(mark_of(InkTool::Brush, {{100, 100}}, 5, mosaic, 0, colour));
    for (int y = 80; y < 120; ++y)
        for (int x = 80; x < 120; ++x) {
            // Whole-number division equals floor here because x and y start at 80. With cells of
            // 3, x = 100 belongs to the cell starting at 99, whose centre is 100.5.
            const double cx = x / mosaic * mosaic + mosaic / 2.0,
                         cy = y / mosaic * mosaic + mosaic / 2.0;
            const bool within = std::hypot(cx - 100, cy - 100) <= 5 && std::abs(x - 100) <= 5 &&
                                std::abs(y - 100) <= 5;
            const uchar* px = image.constScanLine(y) + 4 * x;
            const QRgb got = qRgba(px[0], px[1], px[2], px[3]);
            QCOMPARE(got, within ? colour : QRgb(0));
        }
}

void TestStamp::lasso_fills_corners_on_its_outline()
{
    const QImage image = stamped(mark_of(InkTool::Lasso, {{10, 10}, {20, 10}, {10, 20}}));
    QVERIFY(alpha_at(image, 20, 10) == 255); // a corner of the polygon
    QVERIFY(alpha_at(image, 15, 15) == 255); // on the slanted side
    QVERIFY(alpha_at(image, 10, 20) == 255);
    QVERIFY(alpha_at(image, 12, 12) == 255); // inside
    // The slanted side is x + y = 30. (15, 15) lies on it and is filled, while (16, 15) is one
    // past it.
    QCOMPARE(alpha_at(image, 16, 15), 0);
    QCOMPARE(alpha_at(image, 9, 10), 0);
    QCOMPARE(alpha_at(image, 10, 21), 0);
}

void TestStamp::lasso_of_two_points_is_dabs()
{
    const Points two = {{50, 50}, {90, 70}};
    const QImage lasso = stamped(mark_of(InkTool::Lasso, two, 6));
    QVERIFY(alpha_at(lasso, 70, 60) == 255);
    QCOMPARE(lasso, stamped(mark_of(InkTool::Brush, two, 6)));
}

void TestStamp::mirrored_hole_opens_both_sides()
{
    const Points outer = {{50, 50}, {100, 50}, {100, 100}, {50, 100}};
    const Points inner = {{60, 60}, {80, 60}, {80, 80}, {60, 80}};
    StampMark lasso = mark_of(InkTool::Lasso, outer);
    StampMark hole = mark_of(InkTool::Hole, inner);
    lasso.mirror = hole.mirror = true;
    QImage image = new_ink_image();
    stamp_mark(image, lasso);
    stamp_mark(image, hole);
    // The hole spans x from 60 to 80 and its twin 320 to 340, so 70 and 330 are their middles. Row
    // 55, checked next, is inside the square but above the hole.
    for (int x : {70, 330})
        QCOMPARE(alpha_at(image, x, 70), 0);
    for (int x : {55, 345, 90, 310})
        QVERIFY2(alpha_at(image, x, 55) == 255, qPrintable(QString::number(x)));
}

void TestStamp::eraser_over_nothing_changes_nothing()
{
    // Blending from 0 towards 0 stays at 0 whatever the coverage, so soft edges and rounding may
    // leave no trace.
    QCOMPARE(stamped(mark_of(InkTool::Eraser, wander(40, 11, 10), 12, 3, 50)), new_ink_image());
    QCOMPARE(stamped(mark_of(InkTool::Hole, {{10, 10}, {200, 20}, {100, 200}})), new_ink_image());
}

void TestStamp::far_points_are_clipped()
{
    // Across the whole canvas from far outside: every column of the row is drawn.
    const QImage across = stamped(mark_of(InkTool::Brush, {{-1e9, 50}, {1e9, 50}}, 2));
    // Walked literally, this stroke would take about 1.7 billion dabs, 1.2 units apart.
    for (int x = 0; x < 400; ++x)
        QCOMPARE(alpha_at(across, x, 50), 255);
    QCOMPARE(alpha_at(across, 200, 60), 0);
    // The part inside of a stroke leaving the canvas.
    const QImage leaving = stamped(mark_of(InkTool::Brush, {{300, 100}, {500, 100}}));
    QCOMPARE(alpha_at(leaving, 399, 100), 255);
    QCOMPARE(alpha_at(leaving, 299, 100), 255);
    // A polygon far larger than the canvas covers all of it.
    const QImage huge =
        stamped(mark_of(InkTool::Lasso, {{-5000, -5000}, {5000, -5000}, {0, 5000}}));
    QCOMPARE(alpha_at(huge, 0, 0), 255);
    QCOMPARE(alpha_at(huge, 399, 329), 255);
    // The segment's x runs from -500 to -300, so a brush of radius 4 cannot reach column 0.
    QCOMPARE(stamped(mark_of(InkTool::Brush, {{-500, -500}, {-300, 900}})), new_ink_image());
}

void TestStamp::appended_points_stamp_as_the_whole()
{
    const Points stroke = wander(40, 12, 15);
    // Soft dabs add up, so with feather 70 a joint dabbed once too often or too seldom changes the
    // alpha there. A hard brush would hide the difference.
    for (double feather : {0.0, 70.0})
        for (size_t first : {size_t(1), size_t(17), size_t(39)}) {
            StampMark whole = mark_of(InkTool::Brush, stroke, 9, 2, feather);
            const QImage expected = stamped(whole);
            Points prefix(stroke.begin(), stroke.begin() + std::ptrdiff_t(first));
            QImage image = stamped(mark_of(InkTool::Brush, prefix, 9, 2, feather));
            // Takes the whole mark and resumes with the segment that ends at point `first`. That
            // segment dabs its starting point again, although the prefix already ended there, just
            // as the uninterrupted stroke does.
            stamp_dabs_from(image, whole, false, first);
            QCOMPARE(image, expected);
        }
}

void TestStamp::many_marks_stamp_as_one_by_one()
{
    // Enough points that the rows are shared out among threads, in every
    // kind of mark, over one another and over the image's edges.
    struct Kind {
        InkTool tool;
        double radius, mosaic, feather;
        bool mirror;
        double spread;
    };
    const Kind kinds[] = {{InkTool::Brush, 4, 1, 0, false, 150}, {InkTool::Brush, 18, 1, 0, true, 30},
                          {InkTool::Brush, 7, 3, 0, false, 40},  {InkTool::Brush, 9, 1, 60, true, 12},
                          {InkTool::Lasso, 4, 1, 0, true, 50},   {InkTool::Eraser, 5, 2, 30, false, 20},
                          {InkTool::Hole, 4, 1, 0, false, 40},   {InkTool::Brush, 1, 8, 90, false, 25}};
    // Every third mark off the whole numbers the editor records.
    std::vector<Points> points;
    for (quint32 i = 0; i < 48; ++i) {
        // Kinds 4 and 6 are the lasso and the hole, which get 12 points instead of 200. Reordering
        // `kinds` means changing these numbers too.
        points.push_back(wander(i % 8 == 4 || i % 8 == 6 ? 12 : 200, 100 + i, kinds[i % 8].spread));
        if (i % 3 == 0)
            for (QPointF& p : points.back())
                p += QPointF(0.25, -0.5);
    }
    // Marks are made only once `points` has stopped growing, because they read the strokes in
    // place.
    std::vector<StampMark> marks;
    QImage expected = new_ink_image();
    for (size_t i = 0; i < points.size(); ++i) {
        const Kind& k = kinds[i % 8];
        // At the last index, 47, red is 218, green 59 and alpha 167, so no channel leaves 0 to
        // 255. More marks would need other factors.
        StampMark m = mark_of(k.tool, points[i], k.radius, k.mosaic, k.feather,
                              qRgba(30 + int(i) * 4, 200 - int(i) * 3, 90, 120 + int(i)));
        m.mirror = k.mirror;
        marks.push_back(m);
        reference_stamp(expected, m, false);
        // The twin is drawn before the next mark. Marks overlap, so leaving all twins to the end
        // would give a different image.
        if (m.mirror)
            reference_stamp(expected, m, true);
    }
    QImage image = new_ink_image();
    stamp_marks(image, marks);
    QCOMPARE(image, expected);
}

void TestStamp::soft_dabs_over_their_own_colour_data()
{
    QTest::addColumn<InkTool>("tool");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("mosaic");
    QTest::addColumn<double>("feather");
    QTest::addColumn<bool>("mirrored");
    QTest::newRow("r18 feather 80") << InkTool::Brush << 18.0 << 1.0 << 80.0 << false;
    QTest::newRow("r9 mosaic 4 feather 60 mirrored") << InkTool::Brush << 9.0 << 4.0 << 60.0 << true;
    QTest::newRow("eraser r12 feather 50") << InkTool::Eraser << 12.0 << 1.0 << 50.0 << false;
}

void TestStamp::soft_dabs_over_their_own_colour()
{
    QFETCH(InkTool, tool);
    QFETCH(double, radius);
    QFETCH(double, mosaic);
    QFETCH(double, feather);
    QFETCH(bool, mirrored);
    // Whole rows already of the mark's colour (transparent for the eraser),
    // with a band of another colour across them and a ragged edge below:
    // dabs that lie wholly on rows of their colour change nothing, those
    // reaching past them blend as the rules say.
    const QRgb colour = qRgba(230, 134, 163, 200);
    QImage ground = new_ink_image();
    // Over its own colour a blend adds (colour - px) * cov = 0, which is what makes leaving such
    // rows alone equal to blending them.
    const QRgb own = tool == InkTool::Eraser ? qRgba(0, 0, 0, 0) : colour;
    stamp(ground, mark_of(InkTool::Lasso, {{0, 0}, {400, 0}, {400, 150}, {200, 190}, {0, 150}}, 4, 1, 0, own),
          false);
    stamp(ground, mark_of(InkTool::Lasso, {{0, 200}, {400, 200}, {400, 330}, {0, 330}}, 4, 1, 0,
                          tool == InkTool::Eraser ? colour : qRgba(20, 90, 200, 160)),
          false);
    // Stamped last because full coverage replaces what lies below it: this strip splits the area
    // of the mark's own colour in two.
    stamp(ground, mark_of(InkTool::Lasso, {{0, 60}, {400, 60}, {400, 70}, {0, 70}}, 4, 1, 0, qRgba(20, 90, 200, 160)),
          false);
    const Points walk = wander(120, 21, 30);
    const StampMark mark = mark_of(tool, walk, radius, mosaic, feather, colour);
    QImage expected = ground;
    reference_stamp(expected, mark, mirrored);
    const QImage actual = stamped(mark, mirrored, ground);
    QVERIFY(actual != ground);
    QCOMPARE(actual, expected);
}

void TestStamp::bands_stamp_as_one_data()
{
    QTest::addColumn<InkTool>("tool");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("mosaic");
    QTest::addColumn<double>("feather");
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<double>("spread"); // how far apart a stroke's points lie

    QTest::newRow("soft r18 feather 80 mirrored, long steps")
        << InkTool::Brush << 18.0 << 1.0 << 80.0 << true << 120.0;
    QTest::newRow("soft r7 feather 30") << InkTool::Brush << 7.0 << 1.0 << 30.0 << false << 10.0;
    QTest::newRow("hard r18 feather 0 mirrored") << InkTool::Brush << 18.0 << 1.0 << 0.0 << true << 25.0;
    QTest::newRow("hard r4 past the edges") << InkTool::Brush << 4.0 << 1.0 << 0.0 << false << 150.0;
    QTest::newRow("mosaic 6 feather 80") << InkTool::Brush << 12.0 << 6.0 << 80.0 << false << 20.0;
    QTest::newRow("mosaic 5 feather 0 mirrored") << InkTool::Brush << 9.0 << 5.0 << 0.0 << true << 30.0;
    QTest::newRow("eraser soft mirrored") << InkTool::Eraser << 10.0 << 1.0 << 80.0 << true << 30.0;
    QTest::newRow("eraser hard mosaic 3") << InkTool::Eraser << 8.0 << 3.0 << 0.0 << false << 30.0;
    QTest::newRow("lasso mirrored") << InkTool::Lasso << 4.0 << 1.0 << 0.0 << true << 60.0;
    QTest::newRow("hole") << InkTool::Hole << 4.0 << 1.0 << 0.0 << false << 60.0;
}

void TestStamp::bands_stamp_as_one()
{
    QFETCH(InkTool, tool);
    QFETCH(double, radius);
    QFETCH(double, mosaic);
    QFETCH(double, feather);
    QFETCH(bool, mirror);
    QFETCH(double, spread);
    // Over marks of another kind in two colours, so that blends, erasing and
    // the cut of a hole all show and the marks cross every band edge.
    std::vector<Points> points;
    for (quint32 i = 0; i < 24; ++i)
        points.push_back(wander(i % 2 ? 40 : 10, 300 + i, i % 2 ? spread : 60));
    std::vector<StampMark> marks;
    for (size_t i = 0; i < points.size(); ++i) {
        // Odd marks carry the row's settings, alternating between alpha 255 and 140; even ones are
        // lassos that give them something to blend with or cut.
        StampMark m = i % 2 ? mark_of(tool, points[i], radius, mosaic, feather,
                                      qRgba(230, 134, 163, i % 4 == 1 ? 255 : 140))
                            : mark_of(InkTool::Lasso, points[i], 4, 1, 0, qRgba(20, 90, 200, 160));
        m.mirror = mirror;
        marks.push_back(m);
    }
    // A single band is first checked against stamping mark by mark, and then serves as the
    // reference for the other band counts.
    QImage one = new_ink_image();
    stamp_marks_in_bands(one, marks, 1);
    QImage by_mark = new_ink_image();
    for (const StampMark& m : marks)
        stamp_mark(by_mark, m);
    QCOMPARE(one, by_mark);
    QVERIFY(one != new_ink_image());
    // 41 bands are one per eight rows; 50 leave some bands empty.
    for (int bands : {2, 3, 7, 41, 50}) {
        QImage banded = new_ink_image();
        // Blends round after each dab, so a pixel comes out the same only if its band applies the
        // marks and dabs in their original order.
        stamp_marks_in_bands(banded, marks, bands);
        QVERIFY2(banded == one, qPrintable(QString::number(bands)));
    }
    // On the helpers too, once there is enough work to hand out.
    std::vector<StampMark> many;
    // Makes 960 marks out of the 24; the copies still read the strokes held in `points`.
    for (int i = 0; i < 40; ++i)
        many.insert(many.end(), marks.begin(), marks.end());
    long long work = 0;
    for (const StampMark& m : many)
        work += stamp_work(m);
    // Below this threshold the next comparison would say nothing about shared work, so the
    // precondition is checked first.
    QVERIFY(work >= SHARED_STAMP_WORK);
    QImage shared = new_ink_image(), alone = new_ink_image();
    stamp_marks(shared, many);
    stamp_marks_in_bands(alone, many, 1);
    QCOMPARE(shared, alone);
    // And on this thread alone, as work made beside does it.
    QImage solo = new_ink_image();
    {
        const StampAlone on(true);
        stamp_marks(solo, many);
    }
    QCOMPARE(solo, alone);
}

void TestStamp::work_follows_the_brush()
{
    const Points walk = wander(100, 40, 30);
    const auto work = [&](InkTool tool, double radius, double mosaic, double feather, bool mirror) {
        StampMark m = mark_of(tool, walk, radius, mosaic, feather);
        m.mirror = mirror;
        return stamp_work(m);
    };
    const long long hard = work(InkTool::Brush, 18, 1, 0, false);
    const long long soft = work(InkTool::Brush, 18, 1, 80, false);
    // A soft dab blends every pixel; a full one is gathered as bits.
    QVERIFY(soft > 10 * hard);
    // A dab of radius 4 has a 9x9 window instead of 37x37, about 17 times fewer pixels, but its
    // steps are 2.4 long instead of 10.8, so the stroke needs more dabs. The expected saving is
    // therefore only a factor of four.
    QVERIFY(work(InkTool::Brush, 4, 1, 80, false) * 4 < soft);
    QCOMPARE(work(InkTool::Brush, 18, 1, 80, true), 2 * soft);
    QCOMPARE(work(InkTool::Brush, 40, 1, 80, false), soft);
    QCOMPARE(work(InkTool::Eraser, 18, 1, 80, false), soft);
    QCOMPARE(work(InkTool::None, 18, 1, 80, false), 0);
    QCOMPARE(stamp_work(mark_of(InkTool::Brush, {}, 18, 1, 80)), 0);
    // A fill costs its box, whatever its brush.
    const Points square{{0, 0}, {399, 0}, {399, 329}, {0, 329}};
    const Points corner{{0, 0}, {39, 0}, {39, 32}, {0, 32}};
    // The boxes hold 400x330 and 40x33 pixels, a ratio of 100, so asking for 50 leaves room for
    // costs that do not grow with the area.
    QVERIFY(stamp_work(mark_of(InkTool::Lasso, square)) > 50 * stamp_work(mark_of(InkTool::Lasso, corner)));
    QCOMPARE(stamp_work(mark_of(InkTool::Hole, square, 18, 1, 80)), stamp_work(mark_of(InkTool::Lasso, square)));
    // The longer the walk, the more dabs; far beyond the canvas a segment
    // counts no more than the part that can reach it.
    const Points near{{10, 10}, {300, 200}}, far{{10, 10}, {1e9, 200}};
    // `near` is about 347 long and takes 33 steps of at most 10.8, against 2 for the short stroke.
    QVERIFY(stamp_work(mark_of(InkTool::Brush, near, 18, 1, 80)) >
            stamp_work(mark_of(InkTool::Brush, Points{{10, 10}, {20, 20}}, 18, 1, 80)));
    // Unclipped, `far` would count some 93 million steps, so the bound holds only if the estimate
    // cuts the segment down to the part near the canvas.
    QVERIFY(stamp_work(mark_of(InkTool::Brush, far, 18, 1, 80)) <
            5 * stamp_work(mark_of(InkTool::Brush, near, 18, 1, 80)));
}

QTEST_APPLESS_MAIN(TestStamp)
#include "test_stamp.moc"
