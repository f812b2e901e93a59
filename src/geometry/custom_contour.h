#pragma once

#include <QPointF>
#include <span>
#include <vector>

class QImage;

// Outline rings of custom part outlines and the tracing of an artwork's
// silhouette into first outlines. Stateless; coordinates are part space
// (400 x 330, centre line x = 200) unless said otherwise.
namespace custom_contour {

using Ring = std::vector<QPointF>;

// The stored points as a ring, closed implicitly (vertex n-1 joins vertex 0).
// `mirrored` gives the mirror image across x = 200, vertex for vertex.
Ring ring(std::span<const QPointF> points, bool mirrored = false);

// Index i of the edge (vertex i to vertex (i + 1) mod n, the closing edge
// included) nearest to `p`; the lowest index on ties, -1 for an empty ring.
int nearest_edge(std::span<const QPointF> ring, QPointF p);

// Index of the vertex nearest to `p`; the lowest index on ties, -1 for an
// empty ring.
int nearest_node(std::span<const QPointF> ring, QPointF p);

// A boolean mask, row-major, true where opaque.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> opaque;
    bool at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && opaque[size_t(y) * width + x];
    }
};

// The outer outline of every 4-connected opaque area of `mask`, as polygons
// through pixel corners (mask pixels; a pixel (x, y) spans x..x+1, y..y+1),
// simplified with `tolerance` mask pixels. Areas come in the raster order of
// their first pixel (top to bottom, then left to right); each polygon starts
// at the top-left corner of that pixel and runs clockwise on screen (y down).
// Holes inside an area are not outlines of their own.
std::vector<Ring> trace_mask(const Mask& mask, double tolerance);

// The seed outlines of one part's artwork: the image reduced to 200 x 165,
// opaque where alpha is above 0.4, traced with a tolerance of 1.6, scaled to
// part space, points closer than 4 to the last kept one dropped, a last point
// within 4 of the first dropped, and rings of fewer than 3 points left out.
// Same order and orientation as trace_mask. Each ring is the points of one
// seed edge mark.
std::vector<Ring> trace(const QImage& artwork);

} // namespace custom_contour
