/*
 * Turns artwork into editable closed rings and answers which edge or vertex of a ring is nearest a
 * point. trace shrinks the image to a small opacity mask, and trace_mask numbers the connected
 * areas, walks the outer outline of each and simplifies it. trace then scales the corners up to a
 * 400 by 330 space and thins out crowded ones. Holes inside an area are not traced. Rings carry no
 * closing duplicate, so the last vertex joins the first implicitly.
 */
#include "geometry/custom_contour.h"

#include "geometry/polygon.h"

#include <QImage>
#include <cmath>

namespace custom_contour {

// Mirroring maps x 30 to 370 and back again. The vertex order stays, so indices match between both
// forms while the winding reverses.
Ring ring(std::span<const QPointF> points, bool mirrored)
{
    Ring out(points.begin(), points.end());
    if (mirrored)
        for (QPointF& p : out)
            p.setX(400 - p.x());
    return out;
}

// Edge i runs from vertex i to the next, the last one back to vertex 0. An empty ring gives -1,
// and a tie goes to the lowest index.
int nearest_edge(std::span<const QPointF> ring, QPointF p)
{
    const size_t n = ring.size();
    int best = -1;
    double best_d = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = geometry::segment_distance2(p, ring[i], ring[(i + 1) % n]);
        if (best < 0 || d < best_d) {
            best = int(i);
            best_d = d;
        }
    }
    return best;
}

int nearest_node(std::span<const QPointF> ring, QPointF p)
{
    int best = -1;
    double best_d = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const QPointF d = ring[i] - p;
        const double d2 = QPointF::dotProduct(d, d);
        if (best < 0 || d2 < best_d) {
            best = int(i);
            best_d = d2;
        }
    }
    return best;
}

namespace {

// 4-connected areas of the mask; 0 is transparent, areas count from 1 in the
// raster order of their first pixel.
std::vector<int> label_areas(const Mask& mask, int& count)
{
    std::vector<int> label(mask.opaque.size(), 0);
    std::vector<int> stack;
    count = 0;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            const int start = y * mask.width + x;
            if (!mask.opaque[size_t(start)] || label[size_t(start)])
                continue;
            label[size_t(start)] = ++count;
            stack.push_back(start);
            while (!stack.empty()) {
                const int i = stack.back();
                stack.pop_back();
                const int px = i % mask.width, py = i / mask.width;
                const int next[4][2] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
                for (const auto& q : next) {
                    // Neighbours may lie off the mask, so this relies on at() answering false
                    // there; otherwise j could land in another row.
                    if (!mask.at(q[0], q[1]))
                        continue;
                    const int j = q[1] * mask.width + q[0];
                    if (!label[size_t(j)]) {
                        // Labelled when pushed, not when popped, so that no pixel enters the stack
                        // twice.
                        label[size_t(j)] = count;
                        stack.push_back(j);
                    }
                }
            }
        }
    return label;
}

// Follows the pixel edges around one area with the area on the right of the
// direction of travel, which is clockwise on screen. Only corners are kept.
Ring follow_outline(const Mask& mask, const std::vector<int>& label, int area, int sx, int sy)
{
    const auto inside = [&](int x, int y) {
        return mask.at(x, y) && label[size_t(y) * mask.width + x] == area;
    };
    // East, south, west, north: turning right is +1.
    static const int DX[4] = {1, 0, -1, 0};
    static const int DY[4] = {0, 1, 0, -1};
    // The pixels ahead of a corner, right and left of each direction.
    static const int RIGHT[4][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}};
    static const int LEFT[4][2] = {{0, -1}, {0, 0}, {-1, 0}, {-1, -1}};

    Ring corners{QPointF(sx, sy)};
    // (x, y) is a pixel corner, not a pixel. A lone pixel at (3, 2) gives (3, 2), (4, 2), (4, 3),
    // (3, 3). The start must be the area's first pixel in raster order: nothing of the area lies
    // above or left of it, so heading east is right and the walk passes this corner only once.
    int x = sx, y = sy, dir = 0;
    for (;;) {
        x += DX[dir];
        y += DY[dir];
        int turn = dir;
        // The right side is tested first, so pixels touching only at a corner are walked around
        // separately, in keeping with the 4-connected labels.
        if (!inside(x + RIGHT[dir][0], y + RIGHT[dir][1]))
            turn = (dir + 1) % 4;
        else if (inside(x + LEFT[dir][0], y + LEFT[dir][1]))
            turn = (dir + 3) % 4;
        if (x == sx && y == sy)
            break;
        if (turn != dir)
            corners.emplace_back(x, y);
        dir = turn;
    }
    return corners;
}

// Marks what to keep strictly between first and last, wrapping past the end of the ring, which
// lets the arc from the far vertex back to 0 work. With nothing in between, worst stays -1 and the
// recursion ends.
void simplify_run(const Ring& ring, size_t first, size_t last, double tolerance,
                  std::vector<bool>& keep)
{
    const size_t n = ring.size();
    double worst = -1;
    size_t at = first;
    for (size_t i = (first + 1) % n; i != last; i = (i + 1) % n) {
        const double d = geometry::segment_distance2(ring[i], ring[first], ring[last]);
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    if (worst > tolerance * tolerance) {
        keep[at] = true;
        simplify_run(ring, first, at, tolerance, keep);
        simplify_run(ring, at, last, tolerance, keep);
    }
}

// Douglas-Peucker on a closed ring, split at vertex 0 and the vertex
// farthest from it.
Ring simplify_closed(const Ring& ring, double tolerance)
{
    const size_t n = ring.size();
    if (n < 3)
        return ring;
    size_t far = 0;
    // Starting below zero makes sure far leaves 0 even when all vertices coincide, so the two arcs
    // have distinct end indices.
    double far_d = -1;
    for (size_t i = 1; i < n; ++i) {
        const QPointF d = ring[i] - ring[0];
        if (QPointF::dotProduct(d, d) > far_d) {
            far_d = QPointF::dotProduct(d, d);
            far = i;
        }
    }
    std::vector<bool> keep(n, false);
    keep[0] = keep[far] = true;
    simplify_run(ring, 0, far, tolerance, keep);
    simplify_run(ring, far, 0, tolerance, keep);
    Ring out;
    for (size_t i = 0; i < n; ++i)
        if (keep[i])
            out.push_back(ring[i]);
    return out;
}

} // namespace

std::vector<Ring> trace_mask(const Mask& mask, double tolerance)
{
    int count = 0;
    const std::vector<int> label = label_areas(mask, count);
    std::vector<Ring> out;
    out.reserve(size_t(count));
    // Labels were given in this same raster order, so one scan meets them in turn, each at the
    // first pixel that follow_outline needs.
    int next = 1;
    for (int y = 0; y < mask.height && next <= count; ++y)
        for (int x = 0; x < mask.width && next <= count; ++x)
            if (label[size_t(y) * mask.width + x] == next) {
                out.push_back(simplify_closed(follow_outline(mask, label, next, x, y), tolerance));
                ++next;
            }
    return out;
}

std::vector<Ring> trace(const QImage& artwork)
{
    constexpr int W = 200, H = 165;
    if (artwork.isNull())
        return {};
    const QImage small = artwork.convertToFormat(QImage::Format_ARGB32)
                             .scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Mask mask{W, H, std::vector<unsigned char>(size_t(W) * H)};
    for (int y = 0; y < H; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        // The threshold is 102, so an alpha of 103 is the lowest that counts as opaque.
        for (int x = 0; x < W; ++x)
            mask.opaque[size_t(y) * W + x] = qAlpha(row[x]) > 0.4 * 255;
    }
    // Both scales come to 2, so mask corner (50, 30) becomes (100, 60). SPACING is in the scaled
    // units, two mask pixels, whereas the tolerance of 1.6 below is in mask pixels.
    constexpr double SX = 400.0 / W, SY = 330.0 / H, SPACING = 4;
    std::vector<Ring> seeds;
    for (const Ring& polygon : trace_mask(mask, 1.6)) {
        Ring kept;
        for (const QPointF& p : polygon) {
            const QPointF q(p.x() * SX, p.y() * SY);
            if (kept.empty() || std::hypot(q.x() - kept.back().x(), q.y() - kept.back().y()) >= SPACING)
                kept.push_back(q);
        }
        // The loop compares neighbours in order only, so the gap across the seam is checked here.
        // A triangle is left alone, as losing a vertex would discard it.
        if (kept.size() > 3 &&
            std::hypot(kept.back().x() - kept.front().x(), kept.back().y() - kept.front().y()) < SPACING)
            kept.pop_back();
        // Specks end here: a lone pixel simplifies to two opposite corners, too few for a ring.
        if (kept.size() >= 3)
            seeds.push_back(std::move(kept));
    }
    return seeds;
}

} // namespace custom_contour
