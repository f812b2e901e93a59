// A vertex drag in the custom contour mode as the user makes it: pointer
// motion through the editor's dispatcher, the look edited, the preview
// repainted with the numbered vertices shown. On the front hair's traced
// outline, and on a hand-drawn outline of 720 vertices (1440 numbered,
// mirrored).

#include "bench_fixtures.h"
#include "editor/contour_mode.h"
#include "editor/editor_window.h"
#include "render/portrait_view.h"

#include <QApplication>
#include <cmath>

namespace {

using P = EditorWindow::Pointer;

QPointF widget_at(EditorWindow& w, QPointF q)
{
    return (w.portrait()->part_transform(w.state().category()) * w.portrait()->base_transform(w.portrait()->size())).map(q);
}

// Presses on vertex `index` of the first outline, then times motion steps
// of one unit back and forth, each followed by a repaint. Returns the first
// step and the best warm step.
std::pair<double, double> drag_steps(EditorWindow& w, QPointF vertex)
{
    w.on_draw_input(P::Press, widget_at(w, vertex), Qt::LeftButton);
    w.portrait()->repaint();
    int k = 0;
    auto step = [&] {
        const QPointF at = vertex + QPointF(++k % 2 ? 1.0 : 0.0, 0);
        w.on_draw_input(P::Move, widget_at(w, at), Qt::NoButton);
        w.portrait()->repaint();
    };
    const double first = best_ms(1, step);
    const double warm = best_ms(40, step);
    w.on_draw_input(P::Release, widget_at(w, vertex), Qt::LeftButton);
    return {first, warm};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const double baseline = image_copy_baseline();

    EditorWindow w;
    w.resize(1280, 800);
    w.show();
    QApplication::processEvents();
    w.choose_group(QStringLiteral("fringe"));
    w.contour_mode()->enter();
    w.set_tool(ToolId::Node);
    w.build_panel();
    QApplication::processEvents();
    std::printf("preview %dx%d\n", w.portrait()->width(), w.portrait()->height());

    const double still = best_ms(40, [&] { w.portrait()->repaint(); });
    std::printf("repaint with the seeds numbered, nothing changed: %.3f ms (%.1f x baseline)\n", still,
                still / baseline);

    const QList<Mark> seeds = w.portrait()->seed_edges(w.look());
    qsizetype vertices = 0;
    for (const Mark& m : seeds)
        vertices += m.points().size();
    const auto [first, warm] = drag_steps(w, seeds.first().points().at(2));
    std::printf("fringe traced outline (%lld outlines, %lld vertices): drag step first %.3f ms (%.1f x), "
                "warm %.3f ms (%.1f x baseline)\n",
                static_cast<long long>(seeds.size()), static_cast<long long>(vertices), first, first / baseline, warm,
                warm / baseline);

    QList<QPointF> ring;
    for (int i = 0; i < 720; ++i) {
        const double a = 2 * 3.14159265358979 * i / 720;
        ring << QPointF(140 + 50 * std::cos(a), 150 + 60 * std::sin(a));
    }
    Mark big = seeds.first();
    big.set_points(ring);
    big.set_mirror(true);
    w.document().edit([&](LookEdit& l) { l.set_marks(QStringLiteral("fringe"), {big}); });
    w.refresh();
    w.portrait()->repaint();
    const double still720 = best_ms(20, [&] { w.portrait()->repaint(); });
    const auto [first720, warm720] = drag_steps(w, ring.at(100));
    std::printf("720-vertex mirrored outline (1440 numbered): unchanged repaint %.3f ms (%.1f x); drag step first "
                "%.3f ms (%.1f x), warm %.3f ms (%.1f x baseline)\n",
                still720, still720 / baseline, first720, first720 / baseline, warm720, warm720 / baseline);

    // The same without numbers: what the labels cost.
    w.contour_mode()->show_points = false;
    w.refresh();
    w.portrait()->repaint();
    const double plain720 = best_ms(20, [&] { w.portrait()->repaint(); });
    std::printf("the same outline with the vertices hidden: repaint %.3f ms (%.1f x baseline)\n", plain720,
                plain720 / baseline);
    return 0;
}
