#pragma once

#include <QPointF>
#include <span>

// Plane geometry shared by the contour tools and the ink fill.
namespace geometry {

// Exactly equal coordinates (QPointF's own == is fuzzy).
inline bool same_point(QPointF a, QPointF b)
{
    return a.x() == b.x() && a.y() == b.y();
}

// True when `p` lies on the segment from `a` to `b`, ends included. Exact for
// whole-number coordinates.
bool on_segment(QPointF p, QPointF a, QPointF b);

// Even-odd inside test of the polygon through `polygon`, closed from the last
// point back to the first; a point on the outline counts as inside.
bool point_in_polygon(QPointF p, std::span<const QPointF> polygon);

// Where the crossing rule of point_in_polygon puts the edge from `a` to `b` on
// the horizontal line through `y`, for an edge that crosses it
// ((a.y > y) != (b.y > y)). A point (x, y) left of this (x < the value)
// counts the crossing. One formula for both, so a scanline fill and the
// point test agree bit for bit.
inline double crossing_x(QPointF a, QPointF b, double y)
{
    return a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
}

// The point of the segment from `a` to `b` nearest to `p`.
QPointF closest_on_segment(QPointF p, QPointF a, QPointF b);

// Squared distance from `p` to the segment from `a` to `b`.
double segment_distance2(QPointF p, QPointF a, QPointF b);

// Whether the polygon through `polygon` (closed from the last point back to
// the first) could be cut into triangles: after dropping repeated
// neighbouring points it has at least 3 points, encloses some area, and no
// two of its edges meet except neighbours at their shared vertex (touching,
// crossing and an edge doubling back on the one before all count as
// meeting). Quadratic in the number of points.
bool simple_polygon(std::span<const QPointF> polygon);

} // namespace geometry
