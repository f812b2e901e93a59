/*
 * Tests points, segments and closed polygons, comparing exact values without a tolerance. The
 * inside test settles points on an edge first, then counts crossings. Distances come from
 * projecting onto a segment and clamping to its ends. The simple-polygon check cleans the point
 * list before comparing edges pairwise.
 */
#include "geometry/polygon.h"

#include <algorithm>
#include <vector>

namespace geometry {

bool on_segment(QPointF p, QPointF a, QPointF b)
{
    const double cross = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
    return cross == 0 && p.x() >= std::min(a.x(), b.x()) && p.x() <= std::max(a.x(), b.x()) &&
           p.y() >= std::min(a.y(), b.y()) && p.y() <= std::max(a.y(), b.y());
}

bool point_in_polygon(QPointF p, std::span<const QPointF> polygon)
{
    const size_t n = polygon.size();
    if (n == 0)
        return false;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const QPointF a = polygon[j], b = polygon[i];
        if (on_segment(p, a, b))
            return true;
        // An end at exactly p.y counts as not above, so a vertex where the outline passes through
        // the ray's height counts once. Horizontal edges are skipped, so crossing_x never divides
        // by zero.
        if ((a.y() > p.y()) != (b.y() > p.y()) && p.x() < crossing_x(a, b, p.y()))
            inside = !inside;
    }
    return inside;
}

QPointF closest_on_segment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    // A zero-length segment would divide by zero below.
    if (len2 == 0)
        return a;
    const double t = std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0);
    return a + d * t;
}

double segment_distance2(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = p - closest_on_segment(p, a, b);
    return QPointF::dotProduct(d, d);
}

namespace {

int orientation(QPointF a, QPointF b, QPointF c)
{
    const double v = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
    return (v > 0) - (v < 0);
}

// Within the bounding box of a-b: for a point known to be on the line.
bool within(QPointF p, QPointF a, QPointF b)
{
    return p.x() >= std::min(a.x(), b.x()) && p.x() <= std::max(a.x(), b.x()) &&
           p.y() >= std::min(a.y(), b.y()) && p.y() <= std::max(a.y(), b.y());
}

// Closed segments a-b and c-d share at least one point.
bool segments_meet(QPointF a, QPointF b, QPointF c, QPointF d)
{
    const int o1 = orientation(a, b, c), o2 = orientation(a, b, d);
    const int o3 = orientation(c, d, a), o4 = orientation(c, d, b);
    // Each segment has its ends on different sides of the other's line, or one end on it. Four
    // collinear points give all zeros and are settled by the bounding boxes below.
    if (o1 != o2 && o3 != o4 && o1 * o2 <= 0 && o3 * o4 <= 0)
        return true;
    return (o1 == 0 && within(c, a, b)) || (o2 == 0 && within(d, a, b)) || (o3 == 0 && within(a, c, d)) ||
           (o4 == 0 && within(b, c, d));
}

} // namespace

bool simple_polygon(std::span<const QPointF> polygon)
{
    std::vector<QPointF> p;
    p.reserve(polygon.size());
    for (QPointF q : polygon)
        if (p.empty() || !same_point(p.back(), q))
            p.push_back(q);
    // The ring closes implicitly, so a last point equal to the first would add a zero-length edge.
    while (p.size() > 1 && same_point(p.front(), p.back()))
        p.pop_back();
    const size_t n = p.size();
    if (n < 3)
        return false;
    double area = 0;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        area += (p[j].x() - p[i].x()) * (p[j].y() + p[i].y());
    if (area == 0)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const QPointF a = p[i], b = p[(i + 1) % n];
        // The next edge may only share b, never run back along this one.
        const QPointF c = p[(i + 2) % n];
        // With a (0,0), b (4,0), c (2,0) the dot product is 8: the path turns back and is refused.
        // With c (6,0) it is -8, a straight continuation, and passes.
        if (orientation(a, b, c) == 0 && QPointF::dotProduct(a - b, c - b) > 0)
            return false;
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue; // the closing edge is the first one's neighbour
            if (segments_meet(a, b, p[j], p[(j + 1) % n]))
                return false;
        }
    }
    return true;
}

} // namespace geometry
