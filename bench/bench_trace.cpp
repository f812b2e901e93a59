// Tracing of every shipped layer picture into seed outlines, as milliseconds
// and as a ratio to one 400 x 330 image copy in the same run. Tracing runs
// once per artwork file; the figure that matters is the largest file's.
#include "bench_fixtures.h"
#include "geometry/custom_contour.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv)
{
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets");
    const double baseline = image_copy_baseline();

    QDirIterator it(dir, {QStringLiteral("*.png")}, QDir::Files);
    double worst = 0, total = 0;
    QString worst_name;
    int files = 0;
    size_t most_vertices = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QImage art(path);
        if (art.isNull())
            continue;
        size_t vertices = 0;
        const double ms = best_ms(5, [&] {
            vertices = 0;
            for (const auto& ring : custom_contour::trace(art))
                vertices += ring.size();
        });
        ++files;
        total += ms;
        most_vertices = std::max(most_vertices, vertices);
        if (ms > worst) {
            worst = ms;
            worst_name = QFileInfo(path).fileName();
        }
    }
    if (files == 0) {
        std::printf("no artwork under %s\n", qPrintable(dir));
        return 1;
    }
    std::printf("%d files: mean %.3f ms (%.2f x baseline), slowest %s %.3f ms (%.2f x baseline), "
                "most vertices in one file %zu\n",
                files, total / files, total / files / baseline, qPrintable(worst_name), worst,
                worst / baseline, most_vertices);
    return 0;
}
