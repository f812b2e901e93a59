// Ink rasterising: the soft heavy look drawn whole against the empty look, a
// heavy layer rebuilt whole, one point appended to the
// stroke being drawn on a heavy layer and on an empty one, and the first
// frame of the largest valid look straight after its import. Figures are
// milliseconds and ratios to baselines measured in the same run: a 400 x 330
// image copy, and the JSON parse of that look's recipe.
#include "bench_fixtures.h"
#include "ink_looks.h"
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/recipe_png.h"
#include "render/ink.h"
#include "render/pixel_work.h"
#include "render/portrait_renderer.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <cstdio>

#define S QStringLiteral

namespace {

// 1000 strokes of `points` points at the largest brush, every other one mirrored.
QList<Mark> heavy_layer(int points, quint32 seed)
{
    QRandomGenerator rng(seed);
    QList<Mark> marks;
    for (int i = 0; i < 1000; ++i)
        marks << brush(rng, points, i % 2 == 0);
    return marks;
}

const QStringList LAYERS = {S("bg"),     S("rear"),   S("style"),     S("legs"),
                            S("body"),   S("bottom"), S("cloth"),     S("hands"),
                            S("ears"),   S("face"),   S("expr"),      S("mouth"),
                            S("lashes"), S("fringe"), S("accessory"), S("visual")};

// Every layer holds 1000 marks, as long as the recipe stays within its size
// limit; the last mark of each layer is a lasso of 8192 points.
Look largest_valid_look(int& points_per_mark)
{
    for (points_per_mark = 120;; points_per_mark -= 4) {
        Look look;
        quint32 seed = 1;
        for (const QString& layer : LAYERS) {
            QList<Mark> marks = heavy_layer(points_per_mark, seed++);
            QRandomGenerator rng(seed);
            Mark lasso = brush(rng, 8192, true);
            lasso.set_tool(S("套索"));
            marks.last() = lasso;
            look.set_marks(layer, marks);
        }
        if (json_text(recipe(look)).size() <= recipe_png::MAX_RECIPE && valid(recipe(look)))
            return look;
    }
}

// The first frame of `look`, read from its recipe text, and the frames
// after it, against the parse of that text.
void first_frames(const char* name, const Look& look)
{
    const QByteArray text = json_text(recipe(look));
    const double parse = best_ms(3, [&] { parse_look(text); });
    std::printf("%s: recipe %.1f MiB; baseline: JSON parse %.1f ms\n", name, text.size() / 1048576.0,
                parse);
    for (const QSize size : {QSize(400, 330), QSize(1000, 825)}) {
        PortraitRenderer plain;
        const double no_ink = best_ms(1, [&] { plain.render_image(size); });
        std::printf("first frame of the empty look at %4d x %3d: %6.1f ms\n", size.width(),
                    size.height(), no_ink);
        const Look imported = recipe_look(*parse_look(text));
        double first = 0, warm = 0;
        {
            PortraitRenderer r;
            r.look = imported;
            first = best_ms(1, [&] { r.render_image(size); });
            warm = best_ms(5, [&] { r.render_image(size); });
        }
        std::printf("first frame at %4d x %3d: %8.1f ms  %5.2f x parse;  next frames %7.2f ms  "
                    "%6.3f x parse\n",
                    size.width(), size.height(), first, first / parse, warm, warm / parse);
    }
}

// The soft heavy look drawn whole, as `pinbloom-tool render` draws it (a
// fresh renderer, settled, at 800 x 660), against the empty look in the same
// run: the first of each in the process, then the best of fresh renderers;
// the estimate of each and the peak memory after.
void soft_heavy_against_empty()
{
    const QSize size(800, 660);
    const Look heavy = soft_heavy_look(), empty;
    const auto draw = [&](const Look& look) {
        PortraitRenderer r;
        r.look = look;
        r.settled_image(size);
    };
    const double empty_first = best_ms(1, [&] { draw(empty); });
    const double heavy_first = best_ms(1, [&] { draw(heavy); });
    const double empty_warm = best_ms(5, [&] { draw(empty); });
    const double heavy_warm = best_ms(3, [&] { draw(heavy); });
    const long long empty_work = pixel_work::of_look(empty, size),
                    heavy_work = pixel_work::of_look(heavy, size);
    std::printf("soft heavy look (1000 marks x 98 scattered points, r 18, feather 80, mirrored; "
                "recipe %.2f MiB) drawn whole at 800 x 660 against the empty look:\n",
                json_text(recipe(heavy)).size() / 1048576.0);
    std::printf("  first use: empty %7.1f ms, heavy %7.1f ms: %5.2f x empty, %+7.1f ms\n",
                empty_first, heavy_first, heavy_first / empty_first, heavy_first - empty_first);
    std::printf("  warm:      empty %7.1f ms, heavy %7.1f ms: %5.2f x empty, %+7.1f ms\n",
                empty_warm, heavy_warm, heavy_warm / empty_warm, heavy_warm - empty_warm);
    std::printf("  estimate:  empty %lld, heavy %lld units (at once up to %lld); warm heavy %.2f "
                "ns a unit\n",
                empty_work, heavy_work, pixel_work::AT_ONCE,
                (heavy_warm - empty_warm) * 1e6 / double(heavy_work - empty_work));
    std::printf("  peak resident %.0f MiB\n", status_mb("VmHWM:"));
}

} // namespace

int main(int argc, char** argv)
{
    // Benches run headless unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // First, so that its first use is the process's.
    soft_heavy_against_empty();
    std::printf("\n");
    const double copy = image_copy_baseline();
    std::printf("\n");

    for (int points : {100, 1000}) {
        const QList<Mark> marks = heavy_layer(points, 7);
        const double rebuild = best_ms(3, [&] {
            InkLayer layer;
            layer.update(marks);
        });
        std::printf("full rebuild, 1000 strokes of %4d points, r 16, half mirrored: %9.2f ms  "
                    "%9.0f x copy\n",
                    points, rebuild, rebuild / copy);
    }
    {
        QRandomGenerator rng(5);
        QList<Mark> marks;
        for (int i = 0; i < 1000; ++i) {
            Mark m = brush(rng, 0, false, 4);
            m.set_points(scattered(rng, 880));
            marks << m;
        }
        const double rebuild = best_ms(2, [&] {
            InkLayer layer;
            layer.update(marks);
        });
        std::printf("full rebuild, 1000 strokes of  880 points scattered over the canvas, r 4: "
                    "%9.2f ms  %9.0f x copy\n",
                    rebuild, rebuild / copy);
    }
    std::printf("\n");

    // One point more on the newest stroke, as a pointer move adds it.
    for (const bool heavy : {false, true}) {
        for (const bool mirror : {false, true}) {
            QRandomGenerator rng(9);
            QList<Mark> marks = heavy ? heavy_layer(100, 8) : QList<Mark>();
            marks << brush(rng, 200, mirror);
            InkLayer layer;
            layer.update(marks);
            const QList<QPointF> more = stroke(rng, 400);
            int next = 0;
            const double append = best_ms(200, [&] {
                marks.last().append_point(more.at(next++ % more.size()));
                layer.update(marks);
            });
            std::printf("one appended point, %-6s layer, %-10s stroke: %8.3f ms  %7.1f x copy\n",
                        heavy ? "heavy" : "empty", mirror ? "mirrored" : "unmirrored", append,
                        append / copy);
        }
    }
    std::printf("\n");

    // Undo and redo of the newest stroke of a heavy layer, as one pair.
    {
        QRandomGenerator rng(12);
        QList<Mark> marks = heavy_layer(100, 13);
        marks << brush(rng, 200, true);
        QList<Mark> undone = marks;
        undone.removeLast();
        InkLayer layer;
        layer.update(marks);
        const double pair = best_ms(50, [&] {
            layer.update(undone);
            layer.update(marks);
        });
        std::printf("undo and redo of the newest stroke, heavy layer: %8.3f ms  %7.1f x copy\n", pair,
                    pair / copy);
    }
    std::printf("\n");

    // The same at the level of a whole repaint of the preview.
    {
        const QSize size(1000, 825);
        PortraitRenderer base;
        const double plain_frame = best_ms(20, [&] { base.render_image(size); });
        std::printf("baseline: unchanged repaint at 1000 x 825 %.3f ms\n", plain_frame);
    }
    for (const bool heavy : {false, true}) {
        const QSize size(1000, 825);
        QRandomGenerator rng(10);
        Look look;
        QList<Mark> marks = heavy ? heavy_layer(100, 11) : QList<Mark>();
        marks << brush(rng, 200, true);
        look.set_marks(S("face"), marks);
        PortraitRenderer r;
        r.look = look;
        r.render_image(size);
        const QList<QPointF> more = stroke(rng, 400);
        int next = 0;
        const double frame = best_ms(100, [&] {
            look.edit_marks(S("face"))->last().append_point(more.at(next++ % more.size()));
            r.look = look;
            r.render_image(size);
        });
        std::printf("repaint after one appended point, %-5s layer, mirrored stroke, 1000 x 825: "
                    "%7.3f ms  %7.1f x copy\n",
                    heavy ? "heavy" : "empty", frame, frame / copy);
    }
    std::printf("\n");

    int per_mark = 0;
    const Look widest = largest_valid_look(per_mark);
    std::printf("largest valid look: 16 layers x 1000 marks (%d points, r 16; one lasso of 8192)\n",
                per_mark);
    first_frames("16 layers", widest);
    std::printf("\n");
    const Look longest = longest_strokes_look(per_mark, false);
    std::printf("longest strokes: 2 layers x 1000 marks of %d points, r 4, half mirrored\n",
                per_mark);
    first_frames("2 layers, hand-drawn", longest);
    std::printf("\n");
    const Look spread = longest_strokes_look(per_mark, true);
    std::printf("longest strokes: 2 layers x 1000 marks of %d points scattered over the canvas, "
                "r 4\n",
                per_mark);
    first_frames("2 layers, scattered", spread);
    return 0;
}
