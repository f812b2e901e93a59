// Repaint cost of the portrait renderer, as milliseconds and as a ratio to
// one full-frame smooth-scaled image blit of the same size measured in the
// same run. Uses the shipped artwork (PINBLOOM_ASSET_DIR or beside the binary).
// Arguments, all optional: RUNS, a part of the repaint names, a look name.
#include "bench_fixtures.h"
#include "recipe/paths.h"
#include "render/portrait_renderer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#define S QStringLiteral

namespace {

struct Timing {
    double median;
    double best; // the least disturbed run, for a machine busy with other work
};

Timing median_ms(int runs, const std::function<void(int)>& body)
{
    // One untimed pass first, so every artwork file the pass needs is loaded.
    for (int i = 0; i < runs; ++i)
        body(i);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        body(i);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

struct Scenario {
    const char* name;
    // Changes the look for repaint i; empty for a repaint of the same look.
    std::function<void(Look&, int)> change;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!assets_found())
        return 1;
    const int runs = argc > 1 ? std::max(5, atoi(argv[1])) : 40;

    const std::vector<Scenario> scenarios = {
        {"unchanged repaint", {}},
        {"face width drag", [](Look& l, int i) { l.insert(S("faceWidth"), 90 + i % 20); }},
        {"fringe warp drag", [](Look& l, int i) {
             QJsonObject warp = l.value(S("warp")).toObject();
             warp.insert(S("fringe"), QJsonObject{{S("3"), QJsonArray{double(i % 20), 2.0}}});
             l.insert(S("warp"), warp);
         }},
        {"back hair hue drag", [](Look& l, int i) { l.insert(S("hue"), 20 + (i * 7) % 300); }},
        {"back hair warp drag", [](Look& l, int i) {
             QJsonObject warp = l.value(S("warp")).toObject();
             warp.insert(S("style"), QJsonObject{{S("4"), QJsonArray{double(i % 20), 5.0}}});
             l.insert(S("warp"), warp);
         }},
        {"body size drag", [](Look& l, int i) { l.insert(S("bodySize"), 90 + i % 30); }},
        {"background colour", [](Look& l, int i) { l.insert(S("bg"), i % 2 ? S("#c9dfed") : S("#efb09e")); }},
        {"zoom drag (every layer)", [](Look& l, int i) { l.insert(S("zoom"), 0.9 + (i % 20) * 0.01); }},
    };

    std::printf("%-9s %-6s %-26s %9s %7s %9s %7s\n", "size", "look", "repaint", "median ms", "ratio", "best ms",
                "ratio");
    for (const QSize size : {QSize(1600, 1320), QSize(400, 330)}) {
        QImage target(size, QImage::Format_ARGB32_Premultiplied);
        // Baseline: one full-frame smooth-scaled premultiplied blit.
        QImage art(800, 660, QImage::Format_ARGB32_Premultiplied);
        art.fill(qRgba(40, 90, 160, 255));
        const Timing blit = median_ms(runs, [&](int) {
            QPainter p(&target);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), art);
        });
        std::printf("%4dx%-4d %-6s %-26s %9.3f %7.2f %9.3f %7.2f\n", size.width(), size.height(), "-",
                    "full-frame blit", blit.median, 1.0, blit.best, 1.0);
        auto paint = [&](PortraitRenderer& r) {
            QPainter p(&target);
            r.paint(p, size);
        };
        for (const auto& [look_name, base] : {std::pair{"default", Look()}, std::pair{"heavy", heavy_look()}}) {
            if (argc > 3 && std::strcmp(look_name, argv[3]) != 0)
                continue;
            for (const Scenario& s : scenarios) {
                if (argc > 2 && !QByteArray(s.name).contains(argv[2]))
                    continue;
                PortraitRenderer r;
                r.look = base;
                paint(r);
                const Timing ms = median_ms(runs, [&](int i) {
                    if (s.change)
                        s.change(r.look, i);
                    paint(r);
                });
                std::printf("%4dx%-4d %-6s %-26s %9.3f %7.2f %9.3f %7.2f\n", size.width(), size.height(), look_name,
                            s.name, ms.median, ms.median / blit.median, ms.best, ms.best / blit.best);
            }
            if (argc > 2 && !QByteArray("zoom drag, quick frames / its release").contains(argv[2]))
                continue;
            // The zoom dragged as the editor's slider does it: the frames of
            // the drag scale the picture composed before it (quick_zoom);
            // the release composes the last zoom exactly.
            PortraitRenderer r;
            r.look = base;
            paint(r);
            const Timing quick = median_ms(runs, [&](int i) {
                r.quick_zoom = true;
                r.look.insert(S("zoom"), 0.9 + (i % 20) * 0.01);
                paint(r);
            });
            // Each release after one quick frame, the first `runs` untimed.
            std::vector<double> release;
            for (int i = 0; i < 2 * runs; ++i) {
                r.quick_zoom = true;
                r.look.insert(S("zoom"), 0.9 + (i % 20) * 0.01);
                paint(r);
                r.quick_zoom = false;
                QElapsedTimer t;
                t.start();
                paint(r);
                if (i >= runs)
                    release.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            std::sort(release.begin(), release.end());
            std::printf("%4dx%-4d %-6s %-26s %9.3f %7.2f %9.3f %7.2f\n", size.width(), size.height(), look_name,
                        "zoom drag, quick frames", quick.median, quick.median / blit.median, quick.best,
                        quick.best / blit.best);
            std::printf("%4dx%-4d %-6s %-26s %9.3f %7.2f %9.3f %7.2f\n", size.width(), size.height(), look_name,
                        "its release (exact)", release[release.size() / 2], release[release.size() / 2] / blit.median,
                        release.front(), release.front() / blit.best);
        }
    }
    return 0;
}
