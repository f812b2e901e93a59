/*
 * Checks the editing of a contour inside a selection, by smoothing or by straightening, and the
 * simplification of a whole ring. Each row builds points from text, runs the function and compares
 * the outcome with the expected text or flags. A contour is closed when its last point repeats the
 * first; an open one is still walked as a ring, over the seam from last to first. Rows with an
 * unusable selection or contour expect the input back unchanged.
 */
#include "geometry/contour_tools.h"

#include "points.h"

#include <QTest>


namespace {

const char* NOTCHED = "0,0 3,0 4,2 5,0 8,0 8,6 0,6 0,0";
const char* AROUND_NOTCH = "3,-1 5,-1 5,2 3,2";

} // namespace

class TestContourTools : public QObject {
    Q_OBJECT
private slots:
    void edit_data();
    void edit();
    void simplify_closed_data();
    void simplify_closed();
};

void TestContourTools::edit_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<Points>("selection");
    QTest::addColumn<bool>("straighten");
    QTest::addColumn<Points>("expected");

    // The notch's three vertices lie on the selection's outline, which counts as inside.
    QTest::newRow("smooth moves the boundary vertices, keeps count and closure")
        << pts(NOTCHED) << pts(AROUND_NOTCH) << false
        << pts("0,0 2.5,0.5 4,1 5.5,0.5 8,0 8,6 0,6 0,0");
    // The run keeps its ends 3,0 and 5,0 and loses 4,2, though that vertex lies 2 away from the
    // chord.
    QTest::newRow("straighten turns a run of three into its chord")
        << pts(NOTCHED) << pts(AROUND_NOTCH) << true << pts("0,0 3,0 5,0 8,0 8,6 0,6 0,0");
    QTest::newRow("empty selection") << pts(NOTCHED) << Points{} << true << pts(NOTCHED);
    QTest::newRow("selection of two points")
        << pts(NOTCHED) << pts("3,-1 5,-1") << false << pts(NOTCHED);
    QTest::newRow("collinear selection has no area")
        << pts(NOTCHED) << pts("0,0 1,0 2,0") << false << pts(NOTCHED);
    QTest::newRow("selection holding no vertex")
        << pts(NOTCHED) << pts("9,9 12,9 10,12") << true << pts(NOTCHED);
    // Both points lie inside the selection, so their number alone stops the edit.
    QTest::newRow("two points are too few")
        << pts("0,0 4,0") << pts("-1,-1 9,-1 4,9") << false << pts("0,0 4,0");
    // The repeated 0,0 only closes the contour and does not count as a third vertex.
    QTest::newRow("closed contour of two vertices is too few")
        << pts("0,0 4,0 0,0") << pts("-1,-1 9,-1 4,9") << true << pts("0,0 4,0 0,0");
    // Open: the run 3,0 4,2 5,0 runs from the last vertex over the seam to vertex 1.
    QTest::newRow("open contour, run across the seam")
        << pts("4,2 5,0 8,0 8,6 0,6 0,0 3,0") << pts(AROUND_NOTCH) << true
        << pts("5,0 8,0 8,6 0,6 0,0 3,0");
    QTest::newRow("open contour smooths over the seam")
        << pts("4,2 5,0 8,0 8,6 0,6 0,0 3,0") << pts(AROUND_NOTCH) << false
        << pts("4,1 5.5,0.5 8,0 8,6 0,6 0,0 2.5,0.5");
    // Split vertex 8,6 at distance 10, tolerance 0.6; 1,0 ends on the chord from 0,0 to 3,0.
    QTest::newRow("every vertex selected simplifies the whole ring")
        << pts("0,0 1,0 3,0 4,2 5,0 8,0 8,6 0,6 0,0") << pts("-2,-2 12,-2 12,9 -2,9") << true
        << pts("0,0 3,0 4,2 5,0 8,0 8,6 0,6 0,0");
    QTest::newRow("a single vertex is projected onto its neighbours' segment")
        << pts("0,0 4,0 4,4 2,5 0,4 0,0") << pts("1,4.5 3,4.5 2,6") << true
        << pts("0,0 4,0 4,4 2,4 0,4 0,0");
    // 12,3 would land on 12,0, past the end of the segment, and is held at 10,0; 4,3 drops to 4,0.
    // The count stays, even with 10,0 now twice.
    QTest::newRow("a run of two is projected, clamped to the segment")
        << pts("5,-5 10,0 12,3 4,3 0,0") << pts("-5,2 14,2 14,4 -5,4") << true
        << pts("5,-5 10,0 10,0 4,0 0,0");
    // 3,9 has 6,6 on both sides, a segment without length or direction to project on.
    QTest::newRow("a run between coinciding neighbours stays")
        << pts("0,0 6,0 6,6 3,9 6,6") << pts("2,8 4,8 3,10") << true << pts("0,0 6,0 6,6 3,9 6,6");
    // 2,3 would fall to 2,0 and flatten the triangle.
    QTest::newRow("a straightened result without area gives the input back")
        << pts("0,0 4,0 2,3") << pts("1,2 3,2 2,4") << true << pts("0,0 4,0 2,3");
    QTest::newRow("two runs of one walk apart")
        << pts("0,0 5,1 10,0 10,10 5,9 0,10") << pts("4,0.5 6,0.5 6,9.5 4,9.5") << true
        << pts("0,0 5,0 10,0 10,10 5,10 0,10");
    // Weights are 1, 2, 1: 0,0 gets x (0 + 0 + 2) / 4 = 0.5 and y (4 + 0 + 0) / 4 = 1. Read after
    // that move, 2,0 would become 2.125,0.25 instead of staying.
    QTest::newRow("smoothing reads neighbours before they moved")
        << pts("0,0 2,0 4,0 4,4 0,4") << pts("-1,-1 5,-1 5,1 -1,1") << false
        << pts("0.5,1 2,0 3.5,1 4,4 0,4");
}

void TestContourTools::edit()
{
    QFETCH(Points, points);
    QFETCH(Points, selection);
    QFETCH(bool, straighten);
    QFETCH(Points, expected);
    const Points result = contour_tools::edit(points, selection, straighten);
    QCOMPARE(show(result), show(expected));
}

void TestContourTools::simplify_closed_data()
{
    QTest::addColumn<Points>("ring");
    QTest::addColumn<QList<bool>>("keep");
    QTest::newRow("notched rectangle with an extra bottom vertex")
        << pts("0,0 1,0 3,0 4,2 5,0 8,0 8,6 0,6")
        << QList<bool>{true, false, true, true, true, true, true, true};
    // No vertex lies away from vertex 0, so there is no second point to split the ring at.
    QTest::newRow("all vertices on vertex 0 keep everything")
        << pts("2,2 2,2 2,2") << QList<bool>{true, true, true};
    // 0,5 lies on the closing side from 0,10 to vertex 0, so that side has to be simplified too.
    QTest::newRow("square with midpoints on two sides drops the midpoints")
        << pts("0,0 5,0 10,0 10,10 0,10 0,5") << QList<bool>{true, false, true, true, true, false};
}

void TestContourTools::simplify_closed()
{
    QFETCH(Points, ring);
    QFETCH(QList<bool>, keep);
    const std::vector<bool> flags = contour_tools::_simplify_closed(ring);
    QCOMPARE(QList<bool>(flags.begin(), flags.end()), keep);
}

QTEST_APPLESS_MAIN(TestContourTools)
#include "test_contour_tools.moc"
