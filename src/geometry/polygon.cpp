#include "geometry/polygon.h"

#include <algorithm>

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
        if ((a.y() > p.y()) != (b.y() > p.y()) && p.x() < crossing_x(a, b, p.y()))
            inside = !inside;
    }
    return inside;
}

QPointF closest_on_segment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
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

} // namespace geometry
