#pragma once

#include <QPointF>
#include <span>
#include <vector>

// Local smoothing and straightening of a contour (the points of a lasso or
// hole mark) under a selection polygon. Stateless; never fails: a degenerate
// request or result gives back an unchanged copy of the points.
namespace contour_tools {

// A contour whose first and last points are equal is closed; the last point
// is then only the closing duplicate. The vertices form a ring either way.
// Smoothing moves each selected vertex halfway to the midpoint of its ring
// neighbours; straightening turns runs of selected vertices into straight
// lines (or simplifies the whole ring when every vertex is selected).
std::vector<QPointF> edit(std::span<const QPointF> points, std::span<const QPointF> selection,
                          bool straighten);

// Signed shoelace area; only its size is used, to tell a flat polygon.
double _area(std::span<const QPointF> polygon);

// One keep flag per vertex of `ring`: a Douglas-Peucker simplification split
// at vertex 0 and the vertex farthest from it, with a tolerance of 0.06 times
// that distance.
std::vector<bool> _simplify_closed(std::span<const QPointF> ring);

} // namespace contour_tools
