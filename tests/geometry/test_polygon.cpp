/*
 * Pins down which point lists count as a simple polygon: a loop with area that neither crosses nor
 * touches itself, in either winding. Each row gives a list and the verdict expected of it.
 */
#include "geometry/polygon.h"

#include <QTest>

using Points = QList<QPointF>;

class TestPolygon : public QObject {
    Q_OBJECT
private slots:
    void simple_polygon_data();
    void simple_polygon();
};

void TestPolygon::simple_polygon_data()
{
    QTest::addColumn<Points>("polygon");
    QTest::addColumn<bool>("simple");
    QTest::newRow("empty") << Points{} << false;
    QTest::newRow("two points") << Points{{0, 0}, {5, 5}} << false;
    QTest::newRow("triangle") << Points{{0, 0}, {10, 0}, {5, 8}} << true;
    QTest::newRow("triangle counter-clockwise") << Points{{0, 0}, {5, 8}, {10, 0}} << true;
    QTest::newRow("on one line") << Points{{0, 0}, {5, 0}, {10, 0}} << false;
    QTest::newRow("one point thrice") << Points{{3, 3}, {3, 3}, {3, 3}} << false;
    // The final 0,0 only closes the loop and is not taken for a vertex meeting another.
    QTest::newRow("closed by a repeat") << Points{{0, 0}, {10, 0}, {5, 8}, {0, 0}} << true;
    // 10,0 twice makes an edge without length, which must not count as a touch.
    QTest::newRow("repeated neighbours") << Points{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}} << true;
    QTest::newRow("straight run kept") << Points{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}} << true;
    QTest::newRow("concave") << Points{{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}} << true;
    QTest::newRow("figure eight") << Points{{0, 0}, {10, 10}, {10, 0}, {0, 10}} << false;
    // The second edge runs from 10,0 back over the first one.
    QTest::newRow("doubles back") << Points{{0, 0}, {10, 0}, {4, 0}, {4, 8}} << false;
    // The closing edge from 0,15 to 0,0 covers the edge from 0,10 to 0,15.
    QTest::newRow("spike back on the closing edge") << Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 15}}
                                                    << false;
    // A vertex that lands on another edge: the loop pinches there.
    QTest::newRow("vertex on an edge") << Points{{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}} << false;
    QTest::newRow("two vertices meet") << Points{{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 5}} << false;
    QTest::newRow("overlapping edges") << Points{{0, 0}, {10, 0}, {10, 5}, {3, 5}, {3, 0}, {7, 0}, {7, -4}, {0, -4}}
                                       << false;
    QTest::newRow("fractional square") << Points{{0.25, 0.5}, {9.75, 0.5}, {9.75, 9.5}, {0.25, 9.5}} << true;
}

void TestPolygon::simple_polygon()
{
    QFETCH(Points, polygon);
    QFETCH(bool, simple);
    // Passes a pointer and a length into the list, which outlives the call.
    QCOMPARE(geometry::simple_polygon({polygon.constData(), size_t(polygon.size())}), simple);
}

QTEST_MAIN(TestPolygon)
#include "test_polygon.moc"
