// The activities panel: opening a gallery of a hundred heavy entries the
// first time and rebuilding it again, as ratios to one 400 x 330 portrait
// render of a heavy look by a new renderer, measured in the same run; then a
// drag step on a stage of eight heavy characters and three stickers, and one
// export of that stage. First, a gallery of 2000 light entries: the time
// the interface thread is held by a save, a removal, going back to the
// gallery and opening the meeting room and the photo stage, against the same work done the way a page of every row and a
// store written in place of the interface would do it, in the same run.
// Then, each in a process of its own, the peak memory that opening a gallery
// of 12 of the heaviest valid looks adds, against the store's file, counted
// from the app with the same gallery shown without its ink; and the peak and
// time of reading that store alone, through the store's light tree (as the
// panel reads it) and through a Qt tree (as it was read before), in the same
// run; and the longest turn of the interface thread while that gallery
// opens, its store read beside the interface against read on it as before,
// first use and warm, with the peak each adds. Arguments, optional: RUNS, then "large" for the large gallery alone or
// "heavy" for the heavy gallery alone. First of all, unless "large" or
// "heavy" is asked for alone ("actions" for it alone), every action of the
// panel inside the editor window over 2 and over 2000 entries, each in a
// process of its own: its longest turn of the interface thread until the
// panel has settled, first use and warm.
#include "activities/activities.h"
#include "activities/activities_store.h"
#include "activities/figure_surface.h"
#include "activities/gallery.h"
#include "activities/panel_widgets.h"
#include "activities/photo_stage.h"
#include "bench_fixtures.h"
#include "editor/editor_window.h"
#include "panel_turns.h"
#include "render/portrait_view.h"
#include "recipe/json.h"
#include "recipe/paths.h"
#include "recipe/recipe_png.h"
#include "recipe/store.h"
#include "render/portrait_renderer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Clicks the first button of the panel with this text.
void press(QWidget& panel, const QString& text)
{
    for (QAbstractButton* b : panel.findChildren<QAbstractButton*>())
        // Skipping the buttons of a page replaced and on its way out.
        if (b->text() == text && !(b->isHidden() && b->testAttribute(Qt::WA_WState_ExplicitShowHide))) {
            b->click();
            return;
        }
    std::fprintf(stderr, "no button %s\n", qPrintable(text));
}

double heap_mb()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1048576.0;
}

// Runs the event loop until the panel's store is read in and its writes and
// thumbnails are in; returns the longest single turn, in ms: the longest the
// window was held.
double drain(const ActivitiesPanel& panel)
{
    double worst = 0;
    do {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worst = std::max(worst, turn.nsecsElapsed() / 1e6);
    } while (panel.loading() || panel.writing() || panel.thumbnails_pending() > 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return worst;
}

// The reference: every row of the gallery built as widgets, as a page of
// all its rows does, and the store written on the interface thread.
double every_row_and_store(const ActivitiesData& data)
{
    return best_ms(1, [&] {
        safe_store(data_path(QStringLiteral("activities.json")), activities_json(data));
        QScrollArea scroll;
        scroll.resize(1200, 760);
        auto* content = new QWidget;
        auto* body = new QVBoxLayout(content);
        body->setSpacing(10);
        for (const GalleryEntry& entry : data.book) {
            auto* card = new Card;
            card->setMaximumWidth(760);
            auto* row = new QHBoxLayout(card);
            row->setContentsMargins(10, 6, 10, 6);
            auto* thumb = new QLabel;
            thumb->setFixedSize(66, 55);
            row->addWidget(thumb);
            auto* title = new QLabel(entry.name);
            title->setWordWrap(true);
            row->addWidget(title);
            for (const char* text : {"编辑", "碰面", "入镜", "移除"})
                row->addWidget(new PanelButton(QString::fromUtf8(text)));
            row->addStretch(1);
            body->addWidget(card);
        }
        scroll.setWidget(content);
        scroll.setWidgetResizable(true);
        scroll.show();
        QCoreApplication::processEvents();
        scroll.grab();
    });
}

// Save, remove and back to the gallery with 2000 light entries.
void large_gallery(int runs)
{
    ActivitiesData data;
    for (int i = 0; i < 2000; ++i) {
        Look look;
        look.insert(QStringLiteral("hue"), (i * 37) % 360);
        data.book.append({QString::number(i + 1), QStringLiteral("角色 %1").arg(i + 1), look});
    }
    const QString path = data_path(QStringLiteral("activities.json"));
    safe_store(path, activities_json(data));
    const double file_mb = QFileInfo(path).size() / 1048576.0;

    // The same work held on the interface thread: a page of 2001 rows with
    // the store written first, and one of 2000.
    double reference = 1e300;
    for (int run = 0; run < std::min(runs, 3); ++run)
        reference = std::min(reference, every_row_and_store(data));

    struct Figures {
        double press = 0, turn = 0;
    };
    constexpr int STEPS = 5;
    Figures first[STEPS], warm[STEPS];
    for (Figures& f : warm)
        f = {1e300, 1e300};
    double opened = 0, heap_before = heap_mb(), heap_open = 0;
    for (int run = 0; run < runs; ++run) {
        safe_store(path, activities_json(data));
        ActivitiesPanel panel;
        panel.resize(1200, 760);
        const double open = best_ms(1, [&] {
            panel.setup([] { return Look(); }, [](const Look&) { return true; });
            panel.show();
        });
        drain(panel);
        if (run == 0) {
            opened = open;
            heap_open = heap_mb() - heap_before;
        }
        // Save and remove on the gallery, then each tab opened from another.
        const char* tabs[] = {nullptr, nullptr, "作品册", "伙伴碰面", "场景合影"};
        for (int step = 0; step < STEPS; ++step) {
            if (step >= 2) {
                press(panel, QStringLiteral("合成棋盘"));
                drain(panel);
            }
            Figures f;
            f.press = best_ms(1, [&] {
                if (step == 0)
                    press(panel, QStringLiteral("保存当前造型"));
                else if (step == 1)
                    press(panel, QStringLiteral("移除"));
                else
                    press(panel, QString::fromUtf8(tabs[step]));
                QCoreApplication::processEvents();
            });
            f.turn = drain(panel);
            if (run == 0) {
                first[step] = f;
            } else {
                warm[step].press = std::min(warm[step].press, f.press);
                warm[step].turn = std::min(warm[step].turn, f.turn);
            }
        }
    }

    std::printf("gallery of 2000 light entries (store %.2f MiB; heap after opening +%.1f MiB)\n", file_mb,
                heap_open);
    std::printf("%-48s %9.2f\n", "reference: every row built + store written (ms)", reference);
    std::printf("%-48s %9.2f %8.3f\n", "open and show (ms, ratio to reference)", opened, opened / reference);
    std::printf("%-30s %18s %18s %8s\n", "interface thread held (ms)", "first: press/turn", "warm: press/turn",
                "ratio");
    const char* names[] = {"save one more", "remove one", "back to the gallery", "open 伙伴碰面", "open 场景合影"};
    for (int step = 0; step < STEPS; ++step) {
        const double held = std::max(warm[step].press, warm[step].turn);
        std::printf("%-30s %8.2f /%8.2f %8.2f /%8.2f %8.3f\n", names[step], first[step].press, first[step].turn,
                    warm[step].press, warm[step].turn, held / reference);
    }
}

// Every action of the activities panel inside the editor window over a
// gallery of `count` light entries, the look in the editor empty: the
// longest turn of the interface thread until the panel has settled, first
// use and warm.
void panel_actions(int count)
{
    ActivitiesData data;
    for (int i = 0; i < count; ++i) {
        Look look;
        look.insert(QStringLiteral("hue"), (i * 37) % 360);
        data.book.append({QString::number(i + 1), QStringLiteral("角色 %1").arg(i + 1), look});
    }
    safe_store(data_path(QStringLiteral("activities.json")), activities_json(data));
    EditorWindow w;
    w.set_activities_factory([] { return new ActivitiesPanel; });
    w.resize(1280, 800);
    w.show();
    ActivitiesPanel* panel = nullptr;
    const auto settled = [&] {
        return !w.portrait()->ink_pending() && !w.writing() &&
               (!panel || (!panel->loading() && !panel->writing() && panel->thumbnails_pending() == 0 &&
                           panel->figures_pending() == 0 && panel->exports_running() == 0));
    };
    longest_turn([] {}, settled);
    const auto act = [&](const char* what, const std::function<void()>& action,
                         const std::function<void()>& between = {}) {
        print_turns(what, turns_of(3, action, settled, between));
    };
    const auto in_panel = [&](const QString& text) { press(*panel, text); };
    const auto choose = [&](const char* name, int index) {
        auto* list = panel->findChild<QComboBox*>(QString::fromLatin1(name));
        list->setCurrentIndex(index);
        emit list->activated(index);
    };
    std::printf("\nthe activities panel in the window, a gallery of %d light entries: the longest turn\n", count);
    act("open \"作品与活动\"", [&] {
        press(w, QStringLiteral("作品与活动"));
        panel = static_cast<ActivitiesPanel*>(w.activities_panel());
    }, [&] { press(w, QStringLiteral("捏脸")); });
    act("save the look (保存当前造型)", [&] { in_panel(QStringLiteral("保存当前造型")); });
    act("remove an entry (移除)", [&] { in_panel(QStringLiteral("移除")); },
        [&] { in_panel(QStringLiteral("保存当前造型")); });
    act("edit an entry (编辑)", [&] { in_panel(QStringLiteral("编辑")); },
        [&] { press(w, QStringLiteral("作品与活动")); });
    press(w, QStringLiteral("作品与活动"));
    act("meet an entry (碰面)", [&] { in_panel(QStringLiteral("碰面")); },
        [&] { in_panel(QStringLiteral("作品册")); });
    act("greet (打招呼)", [&] { in_panel(QStringLiteral("打招呼")); });
    act("partner chosen in the list", [&] { choose("Partner", 1); }, [&] { choose("Partner", 0); });
    act("direction chosen", [&] { choose("Direction", 1); }, [&] { choose("Direction", 0); });
    act("relation saved (保存关系)", [&] { in_panel(QStringLiteral("保存关系")); });
    in_panel(QStringLiteral("作品册"));
    act("join the stage (入镜)", [&] { in_panel(QStringLiteral("入镜")); },
        [&] { in_panel(QStringLiteral("作品册")); });
    act("stage add (加入当前角色)", [&] { in_panel(QStringLiteral("加入当前角色")); });
    act("stage remove (移除选中)", [&] { in_panel(QStringLiteral("移除选中")); },
        [&] { in_panel(QStringLiteral("加入当前角色")); });
    act("backdrop chosen (晚霞)", [&] { in_panel(QStringLiteral("晚霞")); },
        [&] { in_panel(QStringLiteral("画纸")); });
    act("sticker added (贴星星)", [&] { in_panel(QStringLiteral("贴星星")); });
    act("tab \"合成棋盘\"", [&] { in_panel(QStringLiteral("合成棋盘")); },
        [&] { in_panel(QStringLiteral("作品册")); });
    act("a merge (a tile pressed)", [&] {
        auto* grid = panel->findChild<QWidget*>(QStringLiteral("BoardGrid"));
        const auto tiles = grid ? grid->findChildren<QAbstractButton*>() : QList<QAbstractButton*>();
        if (!tiles.isEmpty())
            tiles[12]->click();
    }, [&] { in_panel(QStringLiteral("重开棋盘")); });
    act("tab \"作品册\"", [&] { in_panel(QStringLiteral("作品册")); },
        [&] { in_panel(QStringLiteral("合成棋盘")); });
    act("tab \"伙伴碰面\"", [&] { in_panel(QStringLiteral("伙伴碰面")); },
        [&] { in_panel(QStringLiteral("作品册")); });
    act("tab \"场景合影\"", [&] { in_panel(QStringLiteral("场景合影")); },
        [&] { in_panel(QStringLiteral("作品册")); });
}

// --- The heavy gallery, each part in a process of its own.

// Sets the peak resident size back to what the process holds now, which it
// returns.
double reset_peak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    return status_mb("VmRSS:");
}

constexpr int HEAVY_ENTRIES = 12;

// The heaviest valid look of whole-number points on two layers, each entry
// its own strokes: as many points per mark as fit under the recipe limit.
Look heaviest_look(quint32 seed)
{
    int points = 1000;
    for (;;) {
        const QByteArray text = ink_recipe_text({"face", "fringe"}, 1000, points, seed);
        if (text.size() <= recipe_png::MAX_RECIPE)
            return recipe_look(*parse_look(text));
        points = int(points * double(recipe_png::MAX_RECIPE) / double(text.size())) - 1;
    }
}

// Writes the heavy gallery to `heavy` and the same gallery without its ink
// to `light`.
void write_heavy_gallery(const QString& heavy, const QString& light)
{
    ActivitiesData with_ink, without;
    for (int i = 0; i < HEAVY_ENTRIES; ++i) {
        Look look = heaviest_look(quint32(40 + i));
        look.insert(QStringLiteral("hue"), (i * 37) % 360);
        const QString id = QString::number(i + 1), name = QStringLiteral("角色 %1").arg(i + 1);
        with_ink.book.append({id, name, look});
        look.remove(QStringLiteral("ink"));
        without.book.append({id, name, look});
    }
    safe_store(heavy, activities_json(with_ink));
    safe_store(light, activities_json(without));
}

// Opens "作品与活动" on the heavy gallery, after the same gallery without
// its ink was opened and closed, and reports what the heavy one adds.
void open_heavy_gallery(int argc, char** argv, const QString& heavy, const QString& light)
{
    QApplication app(argc, argv);
    const QString store = data_path(QStringLiteral("activities.json"));
    double baseline = 0, setup_peak = 0;
    const auto open = [&](const QString& from, double& interface_ms) {
        QFile::remove(store);
        QFile::copy(from, store);
        auto* panel = new ActivitiesPanel;
        panel->resize(1200, 760);
        interface_ms = best_ms(1, [&] {
            panel->setup([] { return Look(); }, [](const Look&) { return true; });
            panel->show();
        });
        setup_peak = status_mb("VmHWM:") - baseline;
        drain(*panel);
        return panel;
    };
    double light_ms = 0, heavy_ms = 0;
    delete open(light, light_ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
    const double file = QFileInfo(heavy).size() / 1048576.0;
    baseline = reset_peak();
    QElapsedTimer shown;
    shown.start();
    ActivitiesPanel* panel = open(heavy, heavy_ms);
    const double all_ms = shown.nsecsElapsed() / 1e6;
    const double peak = status_mb("VmHWM:") - baseline;
    const double held = status_mb("VmRSS:") - baseline;
    std::printf("gallery of %d heaviest looks (store %.1f MiB), opened after the same gallery without ink"
                " (resident then %.0f MiB):\n"
                "  peak +%.1f MiB = %.2f x the file (by the end of setup + show +%.1f MiB = %.2f x);"
                " held after the thumbnails +%.1f MiB = %.2f x the file\n"
                "  setup + show %.0f ms, until every thumbnail %.0f ms (without ink: setup + show %.0f ms)\n",
                HEAVY_ENTRIES, file, baseline, peak, peak / file, setup_peak, setup_peak / file, held, held / file, heavy_ms, all_ms, light_ms);
    delete panel;
}

// The store as it was read before: a Qt tree of the whole text, each look
// built from its tree.
ActivitiesData read_through_qt_tree(const QByteArray& text)
{
    ActivitiesData data;
    const QJsonObject root = parse_json(text)->toObject();
    for (const QJsonValue& e : root.value(QStringLiteral("book")).toArray()) {
        const QJsonObject entry = e.toObject();
        data.book.append({entry.value(QStringLiteral("id")).toString(), entry.value(QStringLiteral("name")).toString(),
                          Look::from_read_json(entry.value(QStringLiteral("look")).toObject())});
    }
    data.meetings = root.value(QStringLiteral("meetings")).toObject();
    data.relations = root.value(QStringLiteral("relations")).toObject();
    return data;
}

// Reading the heavy store alone: the peak it adds and its time, first use
// and warm, against a copy of the same bytes.
void read_heavy_store(const QString& heavy, bool qt_tree)
{
    const char* name = qt_tree ? "a Qt tree (as before)" : "the store's light tree (read_activities)";
    const ReadResult read = read_file_limited(heavy, qint64(1) << 30);
    const double file = read.bytes.size() / 1048576.0;
    const auto run = [&] { return qt_tree ? read_through_qt_tree(read.bytes) : *read_activities(read.bytes); };
    QByteArray copy;
    const double copy_first = best_ms(1, [&] {
        copy = QByteArray(read.bytes.constData(), read.bytes.size());
    });
    copy = {};
    malloc_trim(0);
    const double baseline = reset_peak();
    QElapsedTimer t;
    t.start();
    ActivitiesData data = run();
    const double first = t.nsecsElapsed() / 1e6;
    const double peak = status_mb("VmHWM:") - baseline;
    const double held = status_mb("VmRSS:") - baseline;
    if (data.book.size() != HEAVY_ENTRIES)
        std::abort();
    data = {};
    const double copy_ms = best_ms(3, [&] { QByteArray c(read.bytes.constData(), read.bytes.size()); });
    const double warm = best_ms(3, [&] { (void)run(); });
    std::printf("reading the %.1f MiB store through %s: peak +%.1f MiB = %.2f x the file, held +%.1f MiB = %.2f x;"
                " first use %.0f ms = %.1f x copy, warm %.0f ms = %.1f x copy\n",
                file, name, peak, peak / file, held, held / file, first, first / copy_first, warm, warm / copy_ms);
}

// Opening "作品与活动" on the heavy gallery, twice in one process (first
// use, then warm): the longest the interface thread is held by one turn,
// from setup until every thumbnail in view is in, and the peak above what
// the process held before that open. `at_once` reads the store on the
// interface thread before the page is built, as the panel did before (the
// model's first look at the store waits for the read).
void open_turns(int argc, char** argv, const QString& heavy, bool at_once)
{
    QApplication app(argc, argv);
    const QString store = data_path(QStringLiteral("activities.json"));
    const double file = QFileInfo(heavy).size() / 1048576.0;
    QFile::remove(store);
    QFile::copy(heavy, store);
    for (const char* use : {"first use", "warm"}) {
        malloc_trim(0);
        const double baseline = reset_peak();
        QElapsedTimer all;
        all.start();
        auto* panel = new ActivitiesPanel;
        panel->resize(1200, 760);
        const double setup = best_ms(1, [&] {
            panel->setup([] { return Look(); }, [](const Look&) { return true; });
            if (at_once)
                (void)panel->gallery().book();
            panel->show();
        });
        const double turn = drain(*panel);
        const double filled = all.nsecsElapsed() / 1e6;
        const double peak = status_mb("VmHWM:") - baseline;
        if (panel->gallery().book().size() != HEAVY_ENTRIES)
            std::abort();
        std::printf("  %-34s %-9s longest turn %7.1f ms (setup + show %7.1f ms), filled %6.0f ms,"
                    " peak +%.1f MiB = %.2f x the file\n",
                    at_once ? "read on the interface (as before)" : "read beside the interface", use,
                    std::max(setup, turn), setup, filled, peak, peak / file);
        delete panel;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void heavy_gallery(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString heavy = dir.filePath(QStringLiteral("heavy.json")), light = dir.filePath(QStringLiteral("light.json"));
    apart([&] { write_heavy_gallery(heavy, light); });
    apart([&] { read_heavy_store(heavy, true); });
    apart([&] { read_heavy_store(heavy, false); });
    apart([&] {
        QTemporaryDir data;
        set_data_dir(data.path());
        open_heavy_gallery(argc, argv, heavy, light);
    });
    std::printf("opening the %d heaviest looks, the interface thread's longest turn:\n", HEAVY_ENTRIES);
    for (const bool at_once : {true, false})
        apart([&] {
            QTemporaryDir data;
            set_data_dir(data.path());
            open_turns(argc, argv, heavy, at_once);
        });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (only == "heavy") {
        heavy_gallery(argc, argv);
        return 0;
    }
    // Each in a process of its own, forked before any thread starts.
    if (only.isEmpty() || only == "actions") {
        for (const int count : {2, 2000})
            apart([&] {
                QApplication app(argc, argv);
                QTemporaryDir data;
                set_data_dir(data.path());
                panel_actions(count);
            });
        if (only == "actions")
            return 0;
    }
    QApplication app(argc, argv);
    if (!assets_found())
        return 1;
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 5;
    // Runs after the first export are the warm ones.
    QTemporaryDir dir;
    set_data_dir(dir.path());
    large_gallery(runs);
    if (only == "large")
        return 0;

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

    double first = 1e300, filled = 1e300, again = 1e300, shown = 1e300, saved = 0, removed = 0;
    double thumbnail_turn = 0; // the longest turn of the event loop while the first thumbnails arrive
    for (int run = 0; run < runs; ++run) {
        ActivitiesPanel panel;
        panel.resize(1200, 760);
        // Built and shown; its first paint and the thumbnails come in the
        // turns of the event loop that follow.
        const double opened = best_ms(1, [&] {
            panel.setup([&] { return heavy; }, [](const Look&) { return true; });
            panel.show();
        });
        double worst = 0;
        const double fill = best_ms(1, [&] {
            do {
                QElapsedTimer turn;
                turn.start();
                QCoreApplication::processEvents();
                worst = std::max(worst, turn.nsecsElapsed() / 1e6);
            } while (panel.loading() || panel.thumbnails_pending() > 0);
        });
        first = std::min(first, opened);
        filled = std::min(filled, opened + fill);
        if (run == 0)
            thumbnail_turn = worst;
        if (run == 0) {
            // Saving one more look into the full gallery (store written, page
            // rebuilt), then removing it again.
            saved = best_ms(1, [&] {
                press(panel, QStringLiteral("保存当前造型"));
                QCoreApplication::processEvents();
            });
            removed = best_ms(1, [&] {
                press(panel, QStringLiteral("移除"));
                QCoreApplication::processEvents();
            });
        }
        // A rebuild such as a save or a removal ends with.
        again = std::min(again, best_ms(1, [&] {
            panel.open_page(0);
            QCoreApplication::processEvents();
        }));
        shown = std::min(shown, best_ms(1, [&] { panel.grab(); }));
    }

    // The stage: eight heavy characters and three stickers.
    double built = 0, drawn = 0, step = 1e300, first_export = 0, exported = 1e300, longest_turn = 0;
    {
        ActivitiesPanel panel;
        panel.resize(1280, 760);
        panel.setup([&] { return heavy; }, [](const Look&) { return true; });
        panel.show();
        // The stage is built once the store is in.
        while (panel.loading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        // Eight characters that share little, so no figure's layers stand
        // in for another's.
        const QStringList styles = {QStringLiteral("twin"), QStringLiteral("bob"), QStringLiteral("curl")};
        const QStringList cloths = {QStringLiteral("coat"), QStringLiteral("shirt"), QStringLiteral("dress")};
        const QStringList faces = {QStringLiteral("soft"), QStringLiteral("round"), QStringLiteral("heart")};
        for (int i = 0; i < 8; ++i) {
            Look look = heavy;
            look.insert(QStringLiteral("hue"), i * 45);
            look.insert(QStringLiteral("style"), styles[i % 3]);
            look.insert(QStringLiteral("cloth"), cloths[(i / 3) % 3]);
            look.insert(QStringLiteral("face"), faces[(i + 1) % 3]);
            look.insert(QStringLiteral("bodyWidth"), 90 + i * 3);
            look.insert(QStringLiteral("faceWidth"), 90 + i * 2);
            panel.stage().add_cast(look);
        }
        PhotoStage& stage = panel.stage();
        for (const char* key : {"star", "heart", "ribbon"}) {
            const int at = int(stage.cast().size());
            stage.add_sticker(QString::fromLatin1(key));
            stage.move(at, QPointF(0.2 + 0.3 * at / 11.0, 0.25));
            stage.set_scale(at, 0.2);
        }
        stage.select(0);
        built = best_ms(1, [&] {
            panel.open_page(2);
            QCoreApplication::processEvents();
            panel.grab();
        });
        drawn = built + best_ms(1, [&] {
            while (panel.figures_pending() > 0)
                QCoreApplication::processEvents();
        });
        auto* surface = panel.findChild<FigureSurface*>();
        const QPointF from = surface->items.first()->geometry().center();
        auto send = [&](QEvent::Type type, QPointF at) {
            QMouseEvent e(type, at, surface->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(surface, &e);
        };
        send(QEvent::MouseButtonPress, from);
        int n = 0;
        step = best_ms(runs * 20, [&] {
            // One motion and the repaint it causes, across the whole stage.
            ++n;
            send(QEvent::MouseMove, from + QPointF(3.0 * (n % 40), 1.5 * (n % 20)));
            surface->repaint();
        });
        send(QEvent::MouseButtonRelease, from);
        QCoreApplication::processEvents();
        for (int run = 0; run < runs; ++run) {
            const int before = int(QDir(data_dir()).entryList({QStringLiteral("OC-*.png")}).size());
            const double ms = best_ms(1, [&] {
                press(panel, QStringLiteral("导出合影 PNG"));
                while (panel.exports_running() > 0) {
                    QElapsedTimer turn;
                    turn.start();
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                    longest_turn = std::max(longest_turn, turn.nsecsElapsed() / 1e6);
                }
            });
            if (run == 0)
                first_export = ms;
            else
                exported = std::min(exported, ms);
            if (int(QDir(data_dir()).entryList({QStringLiteral("OC-*.png")}).size()) != before + 1)
                std::fprintf(stderr, "export wrote no file\n");
        }
    }

    std::printf("%-44s %9s %8s\n", "", "ms", "ratio");
    auto report = [&](const char* what, double ms) { std::printf("%-44s %9.2f %8.2f\n", what, ms, ms / portrait); };
    report("one 400x330 heavy portrait (new renderer)", portrait);
    report("gallery of 100 heavy entries, first open", first);
    report("  ... until the thumbnails in view are drawn", filled);
    report("  longest turn of the event loop meanwhile", thumbnail_turn);
    report("gallery of 100, rebuilt again", again);
    report("gallery of 100, one full paint", shown);
    report("gallery of 100, save one more (store + page)", saved);
    report("gallery of 101, remove one (store + page)", removed);
    report("stage of 8 heavy + 3 stickers, built and shown", built);
    report("  ... until every figure is drawn", drawn);
    report("stage drag step (motion + repaint)", step);
    report("stage export 900 wide, first, until written", first_export);
    report("stage export again", exported);
    report("  longest turn of the event loop meanwhile", longest_turn);
    return 0;
}
