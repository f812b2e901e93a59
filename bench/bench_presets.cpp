// The part presets with a heavy "parts.json" (RECORDS records, each holding
// one layer of the largest valid ink look: 1000 hand-drawn strokes), as the
// interface thread feels them: opening the window, changing the category
// (every rebuild of the panel shows the preset row), and "保存为新预设". For
// each, the time of the call itself and the longest turn of the event loop
// until the row is shown or the write is in, against the same with no
// presets file, measured in the same run. Only the window's public face is
// used, so the same file builds against earlier versions for comparison.
// Arguments, all optional: RECORDS (default 8), RUNS (default 3).
#include "bench_fixtures.h"
#include "editor/editor_window.h"
#include "ink_looks.h"
#include "recipe/json.h"
#include "recipe/paths.h"
#include "recipe/store_json.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

QByteArray presets_file(int records)
{
    int per_mark = 0;
    const Look look = longest_strokes_look(per_mark, false);
    std::vector<StoreValue> list;
    for (int i = 0; i < records; ++i)
        list.push_back(StoreValue::map({{QStringLiteral("group"), StoreValue(QStringLiteral("face"))},
                                        {QStringLiteral("marks"), StoreValue(look.marks(QStringLiteral("face")))},
                                        {QStringLiteral("name"), StoreValue(QStringLiteral("重 %1").arg(i + 1))},
                                        {QStringLiteral("params"), StoreValue::map()},
                                        {QStringLiteral("variant"), StoreValue(QStringLiteral("soft"))},
                                        {QStringLiteral("warp"), StoreValue::map()}}));
    return json_text(StoreValue::list(std::move(list)));
}

int preset_buttons(const EditorWindow& w)
{
    // Widgets of replaced panels are freed first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(w.findChildren<QAbstractButton*>(QStringLiteral("preset")).size());
}

bool press(EditorWindow& w, const QString& text)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (b->text() == text) {
            b->click();
            return true;
        }
    return false;
}

// Turns the event loop until `done` (at most 60 s); the longest turn, in ms.
double longest_turn_until(const std::function<bool()>& done)
{
    double worst = 0;
    QElapsedTimer all;
    all.start();
    while (!done() && all.elapsed() < 60000) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worst = std::max(worst, turn.nsecsElapsed() / 1e6);
    }
    return worst;
}

struct Figures {
    double open = 0, open_turn = 0, category = 0, save = 0, save_turn = 0;
};

// One window on the data folder as it is: `expected` preset buttons once
// the row is in.
Figures measure(int expected)
{
    Figures f;
    f.open = f.category = f.save = f.save_turn = f.open_turn = 1e300;
    {
        std::unique_ptr<EditorWindow> w;
        QElapsedTimer t;
        t.start();
        w = std::make_unique<EditorWindow>();
        w->resize(1400, 900);
        w->show();
        f.open = std::min(f.open, t.nsecsElapsed() / 1e6);
        w->choose_group(QStringLiteral("face"));
        // At least half a second, so that both sides include the first
        // paints of the window.
        QElapsedTimer shown;
        shown.start();
        f.open_turn = std::min(f.open_turn, longest_turn_until([&] {
            return preset_buttons(*w) >= expected && shown.elapsed() > 500;
        }));

        f.category = std::min(f.category, best_ms(1, [&] {
            w->choose_group(QStringLiteral("mouth"));
            w->choose_group(QStringLiteral("face"));
        }) / 2);

        t.restart();
        if (!press(*w, QStringLiteral("保存为新预设")))
            std::fprintf(stderr, "no save button\n");
        f.save = std::min(f.save, t.nsecsElapsed() / 1e6);
        f.save_turn = std::min(f.save_turn, longest_turn_until([&] { return !w->writing(); }));
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 8;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

    QTemporaryDir empty_dir, heavy_dir;
    const QByteArray text = presets_file(records);

    std::printf("parts.json: %d records, %.1f MiB; ms on the interface thread\n", records, text.size() / 1048576.0);
    std::printf("%-34s %10s %10s %8s\n", "", "none", "heavy", "ratio");
    auto row = [](const char* what, double none, double heavy) {
        std::printf("%-34s %10.1f %10.1f %8.2f\n", what, none, heavy, heavy / std::max(none, 0.01));
    };
    // Every run starts from the file as given: the saves of a run are taken
    // back before the next.
    auto figures = [runs](const QTemporaryDir& dir, const QByteArray& content, int expected) {
        set_data_dir(dir.path());
        Figures best;
        best.open = best.open_turn = best.category = best.save = best.save_turn = 1e300;
        for (int r = 0; r < runs; ++r) {
            const QString path = dir.filePath(QStringLiteral("parts.json"));
            QFile::remove(path);
            QFile f(path);
            if (!content.isEmpty() && (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()))
                std::abort();
            f.close();
            const Figures one = measure(expected);
            best.open = std::min(best.open, one.open);
            best.open_turn = std::min(best.open_turn, one.open_turn);
            best.category = std::min(best.category, one.category);
            best.save = std::min(best.save, one.save);
            best.save_turn = std::min(best.save_turn, one.save_turn);
        }
        return best;
    };
    for (const char* pass : {"first use", "warm"}) {
        const Figures none = figures(empty_dir, QByteArray(), 0);
        const Figures heavy = figures(heavy_dir, text, records);
        std::printf("%s (best of %d)\n", pass, runs);
        row("  open the window (constructor)", none.open, heavy.open);
        row("  longest turn, first 0.5 s and row", none.open_turn, heavy.open_turn);
        row("  change the category", none.category, heavy.category);
        row("  press 保存为新预设", none.save, heavy.save);
        row("  longest turn until it is written", none.save_turn, heavy.save_turn);
    }
    return 0;
}
