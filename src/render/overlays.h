#pragma once

#include <QPointF>
#include <span>
#include <vector>

// Where the overlays put the number of each vertex: for the anchors (widget
// pixels, in numbering order, vertex k numbered k + 1) the first of six shifts
// whose label box overlaps no box placed before it; boxes that only touch do
// not overlap. A label with no free place goes to the first shift and takes
// no box; `placed` (when given) tells which labels found a free place, and
// only those are painted: a number drawn over another reads as neither.
std::vector<QPointF> vertex_label_origins(std::span<const QPointF> anchors, std::vector<bool>* placed = nullptr);
