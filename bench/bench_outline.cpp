// Repaint cost of the outline pass at 1600 x 1320, as milliseconds and as a
// ratio to one full-frame smooth-scaled image blit measured in the same run.
// For each scope: the steady repaint, the repaint of a slider step (which
// paints the outlines of the step before) and the follow-up repaint that
// renders the sources and paints their bands; the first repaint after the
// scope is switched on; and the memory the pass holds. Uses the shipped
// artwork (PINBLOOM_ASSET_DIR or beside the binary).
// Arguments, all optional: RUNS, a scenario name part.
#include "bench_fixtures.h"
#include "recipe/paths.h"
#include "render/portrait_renderer.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#define S QStringLiteral

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms_of(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

double resident_mib()
{
    QFile f(S("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

struct Slider {
    const char* name;
    std::function<void(Look&, int)> step;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!assets_found())
        return 1;
    const int runs = argc > 1 ? std::max(5, atoi(argv[1])) : 30;
    const QSize size(1600, 1320);
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    QImage art(800, 660, QImage::Format_ARGB32_Premultiplied);
    art.fill(qRgba(40, 90, 160, 255));
    std::vector<double> blits;
    for (int i = 0; i < 2 * runs; ++i)
        blits.push_back(ms_of([&] {
            QPainter p(&target);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), art);
        }));
    const double blit = median(std::vector<double>(blits.begin() + runs, blits.end()));
    std::printf("%-7s %-6s %-30s %9s %7s\n", "scope", "look", "repaint", "ms", "ratio");
    std::printf("%-7s %-6s %-30s %9.3f %7.2f\n", "-", "-", "full-frame blit 1600x1320", blit, 1.0);

    const std::vector<Slider> sliders = {
        {"face width", [](Look& l, int i) { l.insert(S("faceWidth"), 90 + i % 20); }},
        {"body size", [](Look& l, int i) { l.insert(S("bodySize"), 90 + i % 30); }},
        {"back hair hue", [](Look& l, int i) { l.insert(S("hue"), 20 + (i * 7) % 300); }},
        {"back hair warp", [](Look& l, int i) {
             QJsonObject warp = l.value(S("warp")).toObject();
             warp.insert(S("style"), QJsonObject{{S("4"), QJsonArray{double(i % 20), 5.0}}});
             l.insert(S("warp"), warp);
         }},
    };
    auto paint = [&](PortraitRenderer& r) {
        QPainter p(&target);
        r.paint(p, size);
    };
    // With a name part, only the repaints it names are measured.
    auto wanted = [&](const QByteArray& what) { return argc <= 2 || what.contains(argv[2]); };
    auto print = [&](const char* scope, const char* look, const QByteArray& what, double ms) {
        if (!wanted(what))
            return;
        std::printf("%-7s %-6s %-30s %9.3f %7.2f\n", scope, look, what.constData(), ms, ms / blit);
    };

    for (const char* scope : {"off", "layer", "whole"}) {
        for (const auto& [look_name, base] : {std::pair{"default", Look()}, std::pair{"heavy", heavy_look()}}) {
            Look look = base;
            look.insert(S("outlineScope"), QString::fromLatin1(scope));
            look.insert(S("bgTexture"), S("dots"));
            if (wanted("first repaint (fresh view)") || wanted("its follow-up")) {
                // First use: a fresh view, its first repaint and the follow-up.
                const double before = resident_mib();
                PortraitRenderer r;
                r.look = look;
                const double first = ms_of([&] { paint(r); });
                const double follow = ms_of([&] { paint(r); });
                print(scope, look_name, "first repaint (fresh view)", first);
                print(scope, look_name, "its follow-up", follow);
                std::printf("%-7s %-6s %-30s %8.1fM\n", scope, look_name, "memory of the view", resident_mib() - before);
            }
            PortraitRenderer r;
            r.look = look;
            paint(r);
            paint(r);
            std::vector<double> steady;
            for (int i = 0; i < 2 * runs; ++i)
                steady.push_back(ms_of([&] { paint(r); }));
            print(scope, look_name, "steady", median(std::vector<double>(steady.begin() + runs, steady.end())));
            for (const Slider& s : sliders) {
                if (!wanted(QByteArray(s.name) + " step") && !wanted(QByteArray(s.name) + " follow-up"))
                    continue;
                std::vector<double> step, follow;
                for (int i = 0; i < 2 * runs; ++i) {
                    s.step(r.look, i);
                    const double a = ms_of([&] { paint(r); });
                    const double b = ms_of([&] { paint(r); });
                    if (i >= runs) {
                        step.push_back(a);
                        follow.push_back(b);
                    }
                }
                print(scope, look_name, QByteArray(s.name) + " step", median(step));
                print(scope, look_name, QByteArray(s.name) + " follow-up", median(follow));
            }
        }
    }
    return 0;
}
