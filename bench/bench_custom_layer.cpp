// A vertex drag on the fringe's traced outline, and the first masking of a
// layer, as milliseconds and as ratios to one 400 x 330 image copy measured in
// the same run. Uses the shipped artwork (PINBLOOM_ASSET_DIR or beside the
// binary).
#include "bench_fixtures.h"
#include "recipe/paths.h"
#include "render/portrait_renderer.h"

#include <QGuiApplication>
#include <cmath>
#include <cstdio>

#define S QStringLiteral

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!assets_found())
        return 1;
    const double baseline = image_copy_baseline();

    const QSize size(800, 660);
    PortraitRenderer r;
    r.custom_key = S("fringe");
    Look look;
    // The artwork is decoded first, so the figure is the tracing's.
    (void)r.source_texture(S("fringe"));
    const double trace_ms = best_ms(1, [&] { (void)r.seed_edges(look); });
    const QList<Mark> seeds = r.seed_edges(look);
    qsizetype vertices = 0;
    for (const Mark& m : seeds)
        vertices += m.points().size();
    look.set_marks(S("fringe"), seeds);
    r.look = look;
    r.render_image(size);
    std::printf("fringe seeds: %lld outlines, %lld vertices; first trace %.3f ms (%.1f x baseline)\n",
                static_cast<long long>(seeds.size()), static_cast<long long>(vertices), trace_ms, trace_ms / baseline);

    // Each step moves one vertex, as a drag's motion event does, and repaints.
    int step = 0;
    const double drag = best_ms(40, [&] {
        QList<Mark>* marks = look.edit_marks(S("fringe"));
        QPointF& p = marks->first().edit_points()[0];
        p += QPointF((step++ % 2) ? 1 : -1, 0);
        r.look = look;
        r.render_image(size);
    });
    const double still = best_ms(40, [&] { r.render_image(size); });
    std::printf("vertex drag step with repaint at %dx%d: %.3f ms (%.1f x baseline); unchanged repaint %.3f ms "
                "(%.1f x baseline)\n",
                size.width(), size.height(), drag, drag / baseline, still, still / baseline);

    // A hand-drawn outline of 720 vertices dragged the same way.
    Mark round = seeds.first();
    QList<QPointF> ring;
    for (int i = 0; i < 720; ++i) {
        const double a = 2 * 3.14159265358979 * i / 720;
        ring << QPointF(200 + 150 * std::cos(a), 120 + 90 * std::sin(a));
    }
    round.set_points(ring);
    look.set_marks(S("fringe"), {round});
    r.look = look;
    r.render_image(size);
    const double drag720 = best_ms(40, [&] {
        look.edit_marks(S("fringe"))->first().edit_points()[0] += QPointF((step++ % 2) ? 1 : -1, 0);
        r.look = look;
        r.render_image(size);
    });
    std::printf("vertex drag step on a 720-vertex outline: %.3f ms (%.1f x baseline)\n", drag720, drag720 / baseline);

    // The masking alone, first for a source and again for the same source.
    PortraitRenderer fresh;
    const Texture& source = fresh.source_texture(S("face"));
    QList<Mark> outline = seeds;
    const double first = best_ms(1, [&] { fresh.masked_texture(S("face"), source, outline); });
    int nudge = 0;
    const double again = best_ms(40, [&] {
        outline.first().edit_points()[0] += QPointF((nudge++ % 2) ? 1 : -1, 0);
        fresh.masked_texture(S("face"), source, outline);
    });
    std::printf("masked texture: first %.3f ms (%.1f x baseline), after a vertex move %.3f ms (%.1f x baseline)\n",
                first, first / baseline, again, again / baseline);
    return 0;
}
