// Local smoothing and straightening of contours of the sizes the editor sees
// (up to the 1024 points "整体平滑" accepts, and a mark's limit of 8192), as
// milliseconds and as a ratio to one 400 x 330 image copy in the same run.
#include "bench_fixtures.h"
#include "geometry/contour_tools.h"

#include <QImage>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

// A wobbly closed ring of `n` vertices and the closing duplicate.
std::vector<QPointF> ring(int n)
{
    std::vector<QPointF> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double r = 120 + 6 * std::sin(a * 37) + 3 * std::cos(a * 91);
        points.emplace_back(std::round(200 + r * std::cos(a)), std::round(165 + r * std::sin(a)));
    }
    points.push_back(points.front());
    return points;
}

// A hand-drawn-like loop of 200 points around the right half of the ring.
std::vector<QPointF> half_loop()
{
    std::vector<QPointF> loop;
    for (int i = 0; i < 200; ++i) {
        const double a = -std::numbers::pi / 2 + std::numbers::pi * i / 199;
        loop.emplace_back(200 + 150 * std::cos(a), 165 + 150 * std::sin(a));
    }
    return loop;
}

} // namespace

int main()
{
    const double baseline = image_copy_baseline();

    const std::vector<QPointF> all = {{-10, -10}, {410, -10}, {410, 340}, {-10, 340}};
    const std::vector<QPointF> half = half_loop();
    for (int n : {64, 1024, 8192}) {
        const std::vector<QPointF> points = ring(n);
        struct Case {
            const char* name;
            const std::vector<QPointF>* selection;
            bool straighten;
        };
        for (const Case& c :
             {Case{"smooth half", &half, false}, Case{"straighten half", &half, true},
              Case{"straighten whole ring", &all, true}}) {
            size_t out = 0;
            const double ms = best_ms(n > 1024 ? 5 : 20, [&] {
                out = contour_tools::edit(points, *c.selection, c.straighten).size();
            });
            std::printf("%5d points, %-22s %9.3f ms  %8.2f x baseline  (%zu points out)\n", n,
                        c.name, ms, ms / baseline, out);
        }
    }
    return 0;
}
