/*
 * Edits the vertices of a contour that a selection polygon covers, computing new positions from
 * the caller's points and writing them to a copy. edit turns away requests too small or too flat,
 * marks the covered vertices, then smooths them or decides which to drop and which to move.
 * _simplify_closed supplies the keep flags when the whole ring is covered, and _area tests both
 * the selection and the straightened outcome for flatness.
 */
#include "geometry/contour_tools.h"

#include "geometry/polygon.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace contour_tools {

namespace {

constexpr double FLAT = 0.00001;

// The tolerance grows with the coordinates but has a floor: at 1000 the allowed gap is 0.01, at
// 0.5 it is 0.00001.
bool close_to(double a, double b)
{
    return std::abs(a - b) <= std::max(FLAT * std::max(std::abs(a), std::abs(b)), FLAT);
}

double distance2(QPointF a, QPointF b)
{
    const QPointF d = a - b;
    return QPointF::dotProduct(d, d);
}

} // namespace

double _area(std::span<const QPointF> polygon)
{
    const size_t n = polygon.size();
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const QPointF a = polygon[i], b = polygon[(i + 1) % n];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum / 2;
}

std::vector<bool> _simplify_closed(std::span<const QPointF> ring)
{
    const size_t n = ring.size();
    std::vector<bool> keep(n, false);
    if (n == 0)
        return keep;
    size_t split = 0;
    double farthest = 0;
    for (size_t i = 1; i < n; ++i) {
        const double d = distance2(ring[i], ring[0]);
        if (d > farthest) {
            farthest = d;
            split = i;
        }
    }
    // Every vertex coincides with vertex 0, so there is no chord to measure against and all are
    // kept.
    if (split == 0) {
        keep.assign(n, true);
        return keep;
    }
    // Squared, like the distances it is compared with: a farthest vertex 100 away gives 10000 and
    // so 36, a distance of 6.
    const double tolerance = 0.0036 * farthest;
    keep[0] = keep[split] = true;
    // The end n stands for vertex 0 reached again; a plain 0 would leave the second arc without
    // vertices to test.
    std::vector<std::pair<size_t, size_t>> arcs{{0, split}, {split, n}};
    while (!arcs.empty()) {
        const auto [s, e] = arcs.back();
        arcs.pop_back();
        const QPointF a = ring[s], b = ring[e % n];
        size_t pivot = 0;
        double best = tolerance;
        for (size_t i = s + 1; i < e; ++i) {
            const double d = geometry::segment_distance2(ring[i], a, b);
            if (d > best) {
                best = d;
                pivot = i;
            }
        }
        if (pivot != 0) {
            keep[pivot] = true;
            arcs.push_back({s, pivot});
            arcs.push_back({pivot, e});
        }
    }
    return keep;
}

std::vector<QPointF> edit(std::span<const QPointF> points, std::span<const QPointF> selection,
                          bool straighten)
{
    std::vector<QPointF> result(points.begin(), points.end());
    if (points.size() < 3 || selection.size() < 3 || std::abs(_area(selection)) < FLAT)
        return result;
    const bool closed = geometry::same_point(points.front(), points.back());
    const size_t count = points.size() - (closed ? 1 : 0);
    if (count < 3)
        return result;
    std::vector<bool> selected(count);
    bool any = false;
    for (size_t i = 0; i < count; ++i)
        any |= selected[i] = geometry::point_in_polygon(points[i], selection);
    if (!any)
        return result;

    const auto before = [&](size_t i) { return points[(i + count - 1) % count]; };
    const auto after = [&](size_t i) { return points[(i + 1) % count]; };
    if (!straighten) {
        for (size_t i = 0; i < count; ++i) {
            if (!selected[i])
                continue;
            // Neighbours are read from points, not result, so vertices already moved do not affect
            // later ones. (5, 10) between (0, 0) and (10, 0) goes to (5, 5).
            const QPointF m = (before(i) + after(i)) * 0.5;
            result[i] = points[i] + (m - points[i]) * 0.5;
        }
        if (closed)
            result.back() = result.front();
        return result;
    }

    std::vector<bool> keep(count, true);
    if (std::all_of(selected.begin(), selected.end(), [](bool s) { return s; })) {
        keep = _simplify_closed(points.first(count));
    } else {
        // Walk the ring once from the first unselected vertex back to it, so a
        // run across the seam between the last vertex and vertex 0 is one run.
        const size_t start =
            size_t(std::find(selected.begin(), selected.end(), false) - selected.begin());
        size_t a = start;
        std::vector<size_t> run;
        for (size_t step = 1; step <= count; ++step) {
            const size_t i = (start + step) % count;
            if (selected[i]) {
                run.push_back(i);
                continue;
            }
            // A long run becomes the line between its own ends: of vertices 4 to 8, 5, 6 and 7 go.
            if (run.size() >= 3) {
                for (size_t k = 1; k + 1 < run.size(); ++k)
                    keep[run[k]] = false;
            } else if (!run.empty()) {
                // One or two vertices slide onto the segment between the unselected vertices
                // around them. Where those two coincide the run stays put, since it would collapse
                // onto one point.
                const QPointF pa = points[a], pb = points[i];
                if (!(close_to(pa.x(), pb.x()) && close_to(pa.y(), pb.y())))
                    for (size_t k : run)
                        result[k] = geometry::closest_on_segment(points[k], pa, pb);
            }
            run.clear();
            a = i;
        }
    }

    std::vector<QPointF> gathered;
    for (size_t i = 0; i < count; ++i)
        if (keep[i])
            gathered.push_back(result[i]);
    if (gathered.size() < 3 || std::abs(_area(gathered)) < FLAT)
        return std::vector<QPointF>(points.begin(), points.end());
    if (closed)
        gathered.push_back(gathered.front());
    return gathered;
}

} // namespace contour_tools
