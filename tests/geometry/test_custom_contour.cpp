/*
 * Checks the helpers for stored outlines and the tracing of outlines from opaque pixels. Small
 * masks drawn as text are compared ring by ring with exact corner coordinates, while whole images
 * go through trace and their rings are judged by seed_fault, which asks for bounds, spacing and
 * clockwise winding. Rings here do not repeat their first point, so the checks join the last point
 * to the first themselves. Painted images fix how many rings must come out; for shipped pictures
 * the number is left open.
 */
#include "geometry/custom_contour.h"
#include "points.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>


namespace {

QStringList L(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromLatin1(t);
    return out;
}

// Rows of '#' (opaque) and '.' (transparent), one string per row.
custom_contour::Mask mask(const QStringList& rows)
{
    // Pixels are stored row after row, with the width taken from the first row, so the rows must
    // be equally long.
    custom_contour::Mask m;
    m.height = int(rows.size());
    m.width = rows.isEmpty() ? 0 : int(rows.first().size());
    for (const QString& row : rows)
        for (QChar c : row)
            m.opaque.push_back(c == QLatin1Char('#'));
    return m;
}

// Shoelace sum; positive for clockwise on screen, where y points down.
double signed_area(const Points& ring)
{
    // The unit square 0,0 1,0 1,1 0,1 sums to 0 + 1 + 1 + 0 = 2, an area of 1.
    double sum = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const QPointF a = ring[i], b = ring[(i + 1) % ring.size()];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum / 2;
}

// Every property a seed ring must have, or the first one it breaks.
QString seed_fault(const Points& ring)
{
    // This has to come first: back() and front() below are undefined on an empty ring.
    if (ring.size() < 3)
        return QStringLiteral("fewer than 3 points");
    for (size_t i = 0; i < ring.size(); ++i) {
        const QPointF p = ring[i];
        // 400 and 330 themselves are allowed, since an outline runs along pixel edges and a full
        // canvas reaches them.
        if (p.x() < 0 || p.x() > 400 || p.y() < 0 || p.y() > 330)
            return QStringLiteral("point %1 outside the part").arg(i);
        if (i > 0 && std::hypot(p.x() - ring[i - 1].x(), p.y() - ring[i - 1].y()) < 4)
            return QStringLiteral("points %1 and %2 closer than 4").arg(i - 1).arg(i);
    }
    // The loop compares neighbours from point 1 on and so misses the closing pair.
    if (std::hypot(ring.back().x() - ring.front().x(), ring.back().y() - ring.front().y()) < 4)
        return QStringLiteral("last point within 4 of the first");
    // Zero is refused too, which catches a ring folded flat.
    if (signed_area(ring) <= 0)
        return QStringLiteral("not clockwise");
    return {};
}

} // namespace

class TestCustomContour : public QObject {
    Q_OBJECT
private slots:
    void rings();
    void nearest_data();
    void nearest();
    void trace_mask_data();
    void trace_mask();
    void trace_image_data();
    void trace_image();
    void trace_shipped_artwork();
};

void TestCustomContour::rings()
{
    // Mirroring takes x to 400 - x, here 150.5 to 249.5, and keeps y and the order of the points;
    // doing it twice gives the ring back.
    const Points stored = pts("10,20 150.5,30 200,330 399,0");
    QCOMPARE(show(custom_contour::ring(stored)), show(stored));
    const Points mirrored = custom_contour::ring(stored, true);
    QCOMPARE(show(mirrored), QStringLiteral("390,20 249.5,30 200,330 1,0"));
    QCOMPARE(show(custom_contour::ring(mirrored, true)), show(stored));
    QVERIFY(custom_contour::ring(Points{}, true).empty());
}

void TestCustomContour::nearest_data()
{
    QTest::addColumn<Points>("ring");
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<int>("edge");
    QTest::addColumn<int>("node");
    const Points square = pts("0,0 10,0 10,10 0,10");
    // Edge 3 runs from vertex 3 back to vertex 0. Vertices 0 and 3 are equally far, and the lower
    // index wins.
    QTest::newRow("closing edge counts") << square << QPointF(-1, 5) << 3 << 0;
    QTest::newRow("inside near the right side") << square << QPointF(8, 5) << 1 << 1;
    // Edges 1 and 2 share the corner 10,10 and are equally near; the vertex itself has no rival.
    QTest::newRow("corner tie goes to the lower index") << square << QPointF(11, 11) << 1 << 2;
    QTest::newRow("centre ties everything") << square << QPointF(5, 5) << 0 << 0;
    // The lone edge joins the vertex to itself and has no length, yet index 0 is expected.
    QTest::newRow("one vertex") << pts("3,4") << QPointF(0, 0) << 0 << 0;
    QTest::newRow("empty ring") << Points{} << QPointF(0, 0) << -1 << -1;
}

void TestCustomContour::nearest()
{
    QFETCH(Points, ring);
    QFETCH(QPointF, p);
    QFETCH(int, edge);
    QFETCH(int, node);
    QCOMPARE(custom_contour::nearest_edge(ring, p), edge);
    QCOMPARE(custom_contour::nearest_node(ring, p), node);
}

void TestCustomContour::trace_mask_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QStringList>("rings");

    QTest::newRow("empty") << L({"....", "...."}) << 0.0 << L({});
    // Coordinates are pixel corners, not centres: the pixel in column 1, row 1 spans 1,1 to 2,2.
    QTest::newRow("one pixel") << L({"...", ".#.", "..."}) << 0.0 << L({"1,1 2,1 2,2 1,2"});
    QTest::newRow("rectangle at the mask's border, clockwise from its top-left")
        << L({"###", "###"}) << 0.0 << L({"0,0 3,0 3,2 0,2"});
    // Even at tolerance 0, points along a straight side such as 0,1 are left out.
    QTest::newRow("L shape keeps only its corners")
        << L({"#..", "#..", "###"}) << 0.0 << L({"0,0 1,0 1,2 3,2 3,3 0,3"});
    QTest::newRow("a hole is not an outline of its own")
        << L({"###", "#.#", "###"}) << 0.0 << L({"0,0 3,0 3,3 0,3"});
    QTest::newRow("areas in the raster order of their first pixel")
        << L({"..#", "#..", "#.."}) << 0.0 << L({"2,0 3,0 3,1 2,1", "0,1 1,1 1,3 0,3"});
    QTest::newRow("pixels touching at a corner are two areas")
        << L({"#.", ".#"}) << 0.0 << L({"0,0 1,0 1,1 0,1", "1,1 2,1 2,2 1,2"});
    QTest::newRow("a U is followed around its notch")
        << L({"#.#", "###"}) << 0.0 << L({"0,0 1,0 1,1 2,1 2,0 3,0 3,2 0,2"});
    // The one-pixel steps of a staircase lie within 1.6 of its diagonal.
    QTest::newRow("tolerance straightens a staircase")
        << L({"#....", "##...", "###..", "####.", "#####"}) << 1.6
        << L({"0,0 5,5 0,5"});
}

void TestCustomContour::trace_mask()
{
    QFETCH(QStringList, rows);
    QFETCH(double, tolerance);
    QFETCH(QStringList, rings);
    QStringList got;
    for (const Points& ring : custom_contour::trace_mask(mask(rows), tolerance))
        got << show(ring);
    QCOMPARE(got, rings);
}

void TestCustomContour::trace_image_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("count");

    QImage clear(400, 330, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QTest::newRow("nothing opaque") << clear << 0;

    // fill detaches the copy, so clear itself stays transparent for the images after it.
    QImage faint = clear;
    faint.fill(QColor(0, 0, 0, 100)); // alpha 0.39
    QTest::newRow("alpha at or below 0.4 is transparent") << faint << 0;

    QImage speck = clear;
    {
        QPainter p(&speck);
        p.fillRect(QRect(100, 100, 4, 4), Qt::black);
    }
    QTest::newRow("a speck collapses under the spacing") << speck << 0;

    QImage shapes = clear;
    {
        QPainter p(&shapes);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(20, 40, 160, 200));
        p.drawRect(QRectF(250, 20, 120, 60));
        p.drawEllipse(QRectF(230, 150, 150, 170));
    }
    QTest::newRow("three shapes") << shapes << 3;

    QImage full = clear;
    full.fill(Qt::black);
    QTest::newRow("the whole canvas") << full << 1;

    // A small artwork covers its canvas all the same: only the reduction counts.
    QImage small(100, 82, QImage::Format_ARGB32);
    // About a quarter of 400 by 330 each way, yet its ring must meet the same bounds and spacing.
    small.fill(Qt::transparent);
    {
        QPainter p(&small);
        p.fillRect(QRect(10, 10, 50, 40), Qt::black);
    }
    QTest::newRow("artwork of another size") << small << 1;
}

void TestCustomContour::trace_image()
{
    QFETCH(QImage, image);
    QFETCH(int, count);
    const std::vector<Points> seeds = custom_contour::trace(image);
    QCOMPARE(int(seeds.size()), count);
    for (const Points& ring : seeds)
        QVERIFY2(seed_fault(ring).isEmpty(), qPrintable(seed_fault(ring) + QLatin1String(": ") + show(ring)));
}

// Every layer picture the app ships can seed an outline that fits its part.
void TestCustomContour::trace_shipped_artwork()
{
    // The macro must be a string literal, as it is joined to the next one here. The iterator does
    // not enter subfolders.
    const QString dir = QStringLiteral(PINBLOOM_SOURCE_DIR "/assets");
    QDirIterator it(dir, {QStringLiteral("*.png")}, QDir::Files);
    int files = 0, traced = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        ++files;
        const std::vector<Points> seeds = custom_contour::trace(image);
        traced += seeds.empty() ? 0 : 1;
        for (const Points& ring : seeds)
            QVERIFY2(seed_fault(ring).isEmpty(), qPrintable(path + QLatin1String(": ") + seed_fault(ring)));
    }
    QVERIFY(files > 0);
    // Without this, pictures that gave no ring at all would pass, as the loop checks only the
    // rings it gets.
    QVERIFY(traced > 0);
}

QTEST_MAIN(TestCustomContour)
#include "test_custom_contour.moc"
