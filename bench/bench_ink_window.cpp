// Start-up of the editor with the largest valid ink look saved (two layers of
// 1000 long strokes at radius 4, scattered over the canvas as the heaviest
// case and as a hand draws): how long until the window has painted its
// first frame and answers, how long until the ink is complete, and the
// longest the interface thread is busy in between, against the JSON parse
// of that look's recipe measured in the same run. With the ink made beside
// the interface thread (the window as it is) and drawn at once (the
// preview's `ink_beside` off), the first window of the process (cold) and
// a later one (warm); resident memory after each.
#include "bench_fixtures.h"
#include "editor/editor_window.h"
#include "ink_looks.h"
#include "recipe/paths.h"
#include "render/portrait_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Resident and peak resident memory of the process.
double resident_mb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    const QList<QByteArray> fields = f.open(QIODevice::ReadOnly) ? f.readAll().split(' ') : QList<QByteArray>();
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

double peak_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

struct Start {
    double answers = 0;  // window built, shown and its first frame painted
    double complete = 0; // the ink painted too
    double longest = 0;  // the longest the event loop waited in between
    bool beside = false;
};

Start start_window(bool beside)
{
    Start s;
    s.beside = beside;
    QElapsedTimer t;
    t.start();
    EditorWindow w;
    w.view->ink_beside = beside;
    w.show();
    settle();
    s.answers = t.nsecsElapsed() / 1e6;
    // A timer of no interval fires whenever the loop is free: the gaps
    // between its shots are the stretches the interface thread is busy.
    QElapsedTimer gap;
    gap.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        s.longest = std::max(s.longest, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    tick.start(0);
    while (w.view->ink_pending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    settle();
    s.complete = t.nsecsElapsed() / 1e6;
    return s;
}

void report(const char* what, const Start& s, double parse)
{
    std::printf("  %-22s window answers %7.1f ms %5.2f x parse; ink complete %7.1f ms %5.2f x parse; ",
                what, s.answers, s.answers / parse, s.complete, s.complete / parse);
    if (s.beside)
        std::printf("longest busy after %6.1f ms; ", s.longest);
    std::printf("resident %6.0f MiB\n", resident_mb());
}

} // namespace

int main(int argc, char** argv)
{
    // The saved look is this run's own.
    QTemporaryDir dir;
    set_data_dir(dir.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!assets_found())
        return 1;
    for (const bool scatter : {true, false}) {
        int per_mark = 0;
        const QByteArray text = json_text(recipe(longest_strokes_look(per_mark, scatter)));
        const double parse = best_ms(3, [&] { parse_look(text); });
        std::printf("2 layers x 1000 marks of %d points, r 4, %s: recipe %.1f MiB; baseline: JSON "
                    "parse %.1f ms\n",
                    per_mark, scatter ? "scattered over the canvas" : "hand-drawn, half mirrored",
                    text.size() / 1048576.0, parse);
        QFile saved(data_path(QStringLiteral("oc-look.json")));
        if (!saved.open(QIODevice::WriteOnly) || saved.write(text) != text.size())
            return 1;
        saved.close();
        report(scatter ? "ink beside, cold" : "ink beside, new look", start_window(true), parse);
        report("ink beside, warm", start_window(true), parse);
        report("ink at once, warm", start_window(false), parse);
    }
    std::printf("peak resident %.0f MiB\n", peak_mb());
    return 0;
}
