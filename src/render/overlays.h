#pragma once

#include <QPointF>
#include <span>
#include <vector>

// Where the overlays put the number of each vertex: for the anchors (widget
// pixels, in numbering order, vertex k numbered k + 1) the first of six shifts
// whose label box overlaps no box placed before it; boxes that only touch do
// not overlap. A label with no free place goes to the first shift and takes
// no box.
std::vector<QPointF> vertex_label_origins(std::span<const QPointF> anchors);
