// A slider step as the user feels it: the value change with its panel
// refresh, then the repaint of the whole window and its flush, in a shown
// editor window of the sizes people use. Reported as milliseconds and as a
// ratio to one unscaled full-window image copy (its best run) measured in the
// same run.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise (for
// example xcb under Xvfb). Arguments, all optional: RUNS, a scenario name part.
#include "bench_fixtures.h"
#include "editor/editor_window.h"
#include "recipe/paths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Figures {
    double change = 0;  // setting the value: look, caption, refresh
    double repaint = 0; // the pending repaint and flush
    double best = 0;    // the least disturbed whole step
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Medians of `runs` steps of a drag on the slider for `key`, after as many
// untimed steps.
Figures drag(EditorWindow& w, const QString& key, int runs)
{
    QSlider* slider = w.findChild<QSlider*>(QStringLiteral("slider_") + key);
    if (!slider)
        return {};
    const int low = std::max(slider->minimum(), slider->value() - 15);
    const int high = std::min(slider->maximum(), low + 30);
    slider->setSliderDown(true);
    std::vector<double> change, repaint;
    double best = 1e300;
    for (int i = 0; i < 2 * runs; ++i) {
        const int v = low + (i % (high - low + 1));
        QElapsedTimer t;
        t.start();
        slider->setSliderPosition(v == slider->value() ? v + 1 : v);
        const double a = t.nsecsElapsed() / 1e6;
        QApplication::processEvents();
        const double b = t.nsecsElapsed() / 1e6;
        if (i >= runs) {
            change.push_back(a);
            repaint.push_back(b - a);
            best = std::min(best, b);
        }
    }
    slider->setSliderDown(false);
    settle();
    return {median(change), median(repaint), best};
}

struct Scenario {
    const char* name;
    bool heavy;
    QString category;
    QString key;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!assets_found())
        return 1;
    const int runs = argc > 1 ? std::max(5, atoi(argv[1])) : 40;
    QTemporaryDir dir;
    set_data_dir(dir.path());

    const std::vector<Scenario> scenarios = {
        {"back hair width", false, QStringLiteral("style"), QStringLiteral("backWidth")},
        {"face width", false, QStringLiteral("face"), QStringLiteral("faceWidth")},
        {"back hair width", true, QStringLiteral("style"), QStringLiteral("backWidth")},
        {"hair hue", true, QStringLiteral("style"), QStringLiteral("hue")},
        {"body size", true, QStringLiteral("body"), QStringLiteral("bodySize")},
        {"zoom", true, QStringLiteral("bg"), QStringLiteral("zoomPercent")},
    };

    std::printf("%s platform; medians, and the best whole step\n%-9s %-6s %-18s %8s %8s %8s %7s %8s %7s\n",
                qPrintable(QApplication::platformName()), "window", "look", "slider step", "change", "repaint",
                "total", "ratio", "best", "ratio");
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        QImage source(size, QImage::Format_ARGB32_Premultiplied);
        source.fill(qRgba(40, 90, 160, 255));
        QImage target(size, QImage::Format_ARGB32_Premultiplied);
        const double blit = best_ms(runs, [&] {
            QPainter p(&target);
            p.drawImage(0, 0, source);
        });
        std::printf("%4dx%-4d %-6s %-18s %8s %8s %8s %7s %8.3f %7.2f\n", size.width(), size.height(), "-",
                    "window copy", "", "", "", "", blit, 1.0);
        for (const Scenario& s : scenarios) {
            if (argc > 2 && !QByteArray(s.name).contains(argv[2]))
                continue;
            EditorWindow w;
            w.document().load(s.heavy ? heavy_look() : Look());
            w.resize(size);
            w.show();
            w.choose_group(s.category);
            settle();
            const Figures f = drag(w, s.key, runs);
            const double total = f.change + f.repaint;
            std::printf("%4dx%-4d %-6s %-18s %8.3f %8.3f %8.3f %7.2f %8.3f %7.2f\n", size.width(), size.height(),
                        s.heavy ? "heavy" : "plain", s.name, f.change, f.repaint, total, total / blit, f.best,
                        f.best / blit);
        }
    }
    return 0;
}
