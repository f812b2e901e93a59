// The longest interface-thread turn at start-up and at import of the soft
// heavy look against the empty look. Then start-up of the editor with the
// largest valid ink look saved (two layers of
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
    w.portrait()->ink_beside = beside;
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
    while (w.portrait()->ink_pending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    settle();
    s.complete = t.nsecsElapsed() / 1e6;
    return s;
}

// A timer ticking every 2 ms on the interface thread: the longest gap
// between two of its ticks is the longest the thread did not answer.
struct Heartbeat {
    QElapsedTimer clock;
    qint64 last = 0;
    double longest = 0;
    QTimer timer;
    Heartbeat()
    {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        clock.start();
        timer.start(2);
    }
    void tick()
    {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, (now - last) / 1e6);
        last = now;
    }
};

// Runs the loop until the window has nothing in the making (an import being
// read, ink or masks being made), then a little longer for the repaints
// that follow.
void until_quiet(EditorWindow& w)
{
    const auto for_a_while = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 150)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    // Until the window has painted what it was handed.
    for_a_while();
    while (w.importing() || w.portrait()->ink_pending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    for_a_while();
}

struct Turns {
    double start = 0;  // longest gap from before the window is made until it is quiet
    double import = 0; // the same from the import's start
    double whole = 0;  // start-up until quiet, wall time
};

// Start-up with `text` saved, then an import of the same text, each watched
// by a heartbeat.
Turns turns_of(const QByteArray& text)
{
    Turns t;
    const QString saved = data_path(QStringLiteral("oc-look.json"));
    const QString shared = data_path(QStringLiteral("shared.json"));
    for (const QString& path : {saved, shared}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return t;
    }
    Heartbeat start;
    EditorWindow w;
    w.resize(1280, 800);
    w.show();
    until_quiet(w);
    start.tick();
    t.start = start.longest;
    t.whole = start.clock.nsecsElapsed() / 1e6;
    // The editor's look back to the empty one, so that the import changes it.
    w.set_look(Look());
    until_quiet(w);
    Heartbeat import;
    w.on_file(QStringLiteral("import"), shared);
    until_quiet(w);
    import.tick();
    t.import = import.longest;
    return t;
}

// The longest interface-thread turn at start-up and at import, for the soft
// heavy look against the empty look, first use (the first windows of the
// process) and warm.
void heartbeat_turns()
{
    const QByteArray empty = json_text(recipe(Look())), heavy = json_text(recipe(soft_heavy_look()));
    std::printf("longest interface-thread turn (2 ms heartbeat), soft heavy look (1000 marks x 98 "
                "scattered points, r 18, feather 80, mirrored; %.2f MiB) against the empty look:\n",
                heavy.size() / 1048576.0);
    for (const char* use : {"first use", "warm"}) {
        const Turns e = turns_of(empty), h = turns_of(heavy);
        std::printf("  %-9s start-up: empty %6.1f ms, heavy %6.1f ms (%+6.1f ms; quiet after %6.0f / "
                    "%6.0f ms); import: empty %6.1f ms, heavy %6.1f ms (%+6.1f ms); resident %4.0f MiB\n",
                    use, e.start, h.start, h.start - e.start, e.whole, h.whole, e.import, h.import,
                    h.import - e.import, resident_mb());
    }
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
    // First, so that its first use is the process's.
    heartbeat_turns();
    std::printf("\n");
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
