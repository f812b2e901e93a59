// The activities panel: opening a gallery of a hundred heavy entries the
// first time and rebuilding it again, as ratios to one 400 x 330 portrait
// render of a heavy look by a new renderer, measured in the same run.
// Argument, optional: RUNS.
#include "activities/activities.h"
#include "activities/activities_store.h"
#include "bench_fixtures.h"
#include "recipe/paths.h"
#include "recipe/store.h"
#include "render/portrait_renderer.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (asset_dir().isEmpty()) {
        std::fprintf(stderr, "no asset directory: set PINBLOOM_ASSET_DIR\n");
        return 1;
    }
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    set_data_dir(dir.path());

    // Baseline: what one new portrait costs, artwork loading included.
    const Look heavy = heavy_look();
    const double portrait = best_ms(runs * 4, [&] {
        PortraitRenderer r;
        r.look = heavy;
        r.render_image(QSize(400, 330));
    });

    ActivitiesData data;
    for (int i = 0; i < 100; ++i) {
        Look look = heavy;
        // Every entry a look of its own, so no thumbnail can stand for another.
        look.insert(QStringLiteral("hue"), (i * 37) % 360);
        look.insert(QStringLiteral("faceWidth"), 80 + i % 40);
        data.book.append({QString::number(i + 1), QStringLiteral("角色 %1").arg(i + 1), look});
    }
    safe_store(data_path(QStringLiteral("activities.json")), activities_json(data));

    double first = 1e300, filled = 1e300, again = 1e300, shown = 1e300;
    for (int run = 0; run < runs; ++run) {
        ActivitiesPanel panel;
        panel.resize(1200, 760);
        first = std::min(first, best_ms(1, [&] {
            panel.setup([&] { return heavy; }, [](const Look&) {});
            panel.show();
            QCoreApplication::processEvents();
        }));
        filled = std::min(filled, first + best_ms(1, [&] {
            while (panel.thumbnails_pending() > 0)
                QCoreApplication::processEvents();
        }));
        // A rebuild such as a save or a removal ends with.
        again = std::min(again, best_ms(1, [&] {
            panel._page(0);
            QCoreApplication::processEvents();
        }));
        shown = std::min(shown, best_ms(1, [&] { panel.grab(); }));
    }

    std::printf("%-44s %9s %8s\n", "", "ms", "ratio");
    std::printf("%-44s %9.2f %8.2f\n", "one 400x330 heavy portrait (new renderer)", portrait, 1.0);
    std::printf("%-44s %9.2f %8.2f\n", "gallery of 100 heavy entries, first open", first, first / portrait);
    std::printf("%-44s %9.2f %8.2f\n", "  ... until every thumbnail is drawn", filled, filled / portrait);
    std::printf("%-44s %9.2f %8.2f\n", "gallery of 100, rebuilt again", again, again / portrait);
    std::printf("%-44s %9.2f %8.2f\n", "gallery of 100, one full paint", shown, shown / portrait);
    return 0;
}
