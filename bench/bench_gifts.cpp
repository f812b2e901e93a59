// The gifts panel with a gallery of a hundred heavy characters: building the
// "认识的人" list the first time and again, a profile sheet and the gifts
// page, as ratios to one 400 x 330 portrait render of a heavy look by a new
// renderer, measured in the same run. Then "角色档案" with thirty
// ink-heavy looks in the gallery: a rebuild that reads the changed gallery
// file on the interface thread (as before) against the longest turn of one
// that reads it beside the interface and against one that keeps it, with
// the heap the kept gallery holds. And "认识的人" over a gallery of 2000
// light characters: the longest turn of the interface thread as it opens,
// is built again, and goes to a person and back.
// With "actions" (after RUNS): every action of the panel inside the editor
// window over 2 and over 2000 characters, its longest turn of the interface
// thread until the panel has settled, first use and warm; then the window's
// cases with a soft ink-heavy look against the same steps with the empty
// look. Arguments, optional: RUNS, then "people" or "actions" for that part
// alone.
#include "bench_fixtures.h"
#include "editor/editor_window.h"
#include "render/portrait_view.h"
#include "panel_turns.h"
#include "gifts/gifts_panel.h"
#include "recipe/json.h"
#include "gifts/profiles_model.h"
#include "recipe/paths.h"
#include "recipe/store.h"
#include "render/portrait_renderer.h"

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

namespace {

double heap_mb()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1048576.0;
}

// "角色档案" over a gallery of 30 looks of 1000 brush strokes of 80 points
// each; every rebuild asked for twice: after the gallery's file was written
// anew with the same text (so it must be read again) and with the file as
// it was.
void heavy_gallery(int runs)
{
    QByteArray text = "{\"book\":[";
    for (int i = 0; i < 30; ++i) {
        const Look look = recipe_look(*parse_look(ink_recipe_text({"face"}, 1000, 80, quint32(i + 1))));
        text += (i ? "," : "") + QByteArray(R"({"id":")") + QByteArray::number(i + 1) +
                R"(","look":)" + json_text(look) + R"(,"name":"角色"})";
    }
    text += "]}";
    const QString book = data_path(QStringLiteral("activities.json"));
    safe_store(book, text);

    GiftsPanel panel;
    panel.resize(1200, 700);
    panel.setup([] { return Look(); }, [](const Look&) { return true; });
    panel.show();
    QCoreApplication::processEvents();
    // The people list alone: the gallery read and kept.
    const double heap_before = heap_mb();
    panel.profiles_model().people();
    const double kept = heap_mb() - heap_before;
    const double first = best_ms(1, [&] {
        panel.show_page(QStringLiteral("角色档案"));
        QCoreApplication::processEvents();
    });
    // A rebuild after the file was written anew, as the list read it before:
    // the gallery read on the interface thread in the same turn.
    const auto read_at_once = [&] {
        safe_store(book, text);
        return best_ms(1, [&] {
            panel.profiles_model().people();
            panel.show_page();
            QCoreApplication::processEvents();
        });
    };
    // The same, the gallery read beside the interface as the page asks for
    // it: the longest turn until the page is built from it, and how long
    // that takes.
    const auto read_beside = [&](double& filled) {
        safe_store(book, text);
        double worst = 0;
        filled = best_ms(1, [&] {
            worst = best_ms(1, [&] {
                panel.show_page();
                QCoreApplication::processEvents();
            });
            while (panel.profiles_model().reading()) {
                QElapsedTimer turn;
                turn.start();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                worst = std::max(worst, turn.nsecsElapsed() / 1e6);
            }
            QCoreApplication::processEvents();
        });
        return worst;
    };
    const auto kept_rebuild = [&] {
        return best_ms(1, [&] {
            panel.show_page();
            QCoreApplication::processEvents();
        });
    };
    std::printf("\n\"角色档案\" with 30 ink-heavy looks (1000 strokes x 80 points), gallery %.1f MiB; "
                "the kept gallery holds %.1f MiB of heap = %.2f x the file\n",
                text.size() / 1048576.0, kept, kept / (text.size() / 1048576.0));
    std::printf("first build (its portrait view new), gallery already kept: %.1f ms\n", first);
    for (const int sheet : {0, FRIENDS_SHEET}) {
        panel.profiles_model().set_sheet(sheet);
        panel.show_page();
        // The first build of "认识的人" draws the 30 faces; the rebuilds
        // below find them kept.
        QCoreApplication::processEvents();
        double read = 1e300, beside = 1e300, filled = 1e300, kept_ms = 1e300;
        for (int run = 0; run < runs; ++run) {
            read = std::min(read, read_at_once());
            double until = 0;
            beside = std::min(beside, read_beside(until));
            filled = std::min(filled, until);
            kept_ms = std::min(kept_ms, kept_rebuild());
        }
        const int reads = panel.profiles_model().gallery_reads();
        const char* name = sheet == 0 ? "\"基础设定\"" : "\"认识的人\"";
        std::printf("%-14s rebuild, gallery file changed, read on the interface (as before): %8.1f ms (= 1.0)\n",
                    name, read);
        std::printf("%-14s rebuild, gallery file changed, read beside: longest turn %8.2f ms = %.4f,"
                    " built from it after %.1f ms\n",
                    "", beside, beside / read, filled);
        std::printf("%-14s rebuild, gallery file unchanged (kept):     %8.2f ms = %.4f; file reads so far %d\n",
                    "", kept_ms, kept_ms / read, reads);
    }
}

// A gifts store of a hundred thousand characters' profiles, every field
// hand-made past its limit (about 170 MiB, far beyond what the app writes):
// the interface thread while the gifts panel opens over it, the store read
// on it (as before) against read beside it, with the peak each adds. Each
// way runs in a process of its own, so that its peak is its own.
void large_store(int argc, char** argv, int runs)
{
    QByteArray text = R"({"profiles":{)";
    const QByteArray field(200, 'x');
    for (int i = 0; i < 400000; ++i)
        text += (i ? "," : "") + QByteArray(R"(")") + QByteArray::number(quint64(i) * 2654435761u) +
                R"(":{"名字":")" + field + R"(","性格":")" + field + R"("})";
    text += R"(},"ready":0,"stock":{"star":2},"total":5})";
    safe_store(data_path(QStringLiteral("oc-gifts-profiles.json")), text);
    std::printf("\ngifts store of 400000 hand-made profiles, %.1f MiB; ms of the interface thread\n",
                text.size() / 1048576.0);
    text.clear();
    text.squeeze();
    for (const bool beside : {false, true})
        apart([&] {
            QApplication app(argc, argv);
            for (int run = 0; run < runs; ++run)
                for (const char* pass : {"first use", "warm"}) {
                    const double before = status_mb("VmHWM:");
                    double longest = 0;
                    {
                        GiftsPanel panel;
                        panel.resize(1200, 700);
                        panel.show();
                        QElapsedTimer all;
                        all.start();
                        if (beside) {
                            QElapsedTimer turn;
                            turn.start();
                            panel.setup([] { return Look(); }, [](const Look&) { return true; });
                            longest = turn.nsecsElapsed() / 1e6;
                            while (!panel.claim_button()) {
                                turn.restart();
                                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                                longest = std::max(longest, turn.nsecsElapsed() / 1e6);
                            }
                        } else {
                            // What opening the panel did before: the store
                            // read on the interface thread.
                            QElapsedTimer turn;
                            turn.start();
                            GiftsStore store(data_path(QStringLiteral("oc-gifts-profiles.json")));
                            store.load();
                            longest = turn.nsecsElapsed() / 1e6;
                        }
                        std::printf("  %-28s %-9s longest turn %8.1f ms, all done after %8.1f ms, peak +%.0f MiB\n",
                                    beside ? "read beside the interface" : "read on the interface", pass,
                                    longest, double(all.elapsed()), status_mb("VmHWM:") - before);
                    }
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
        });
}

// The gallery "角色 1", "角色 2", ... of `count` looks made from `base`,
// entry `odd_one` (counted from 0) from `odd` instead.
void write_gallery(int count, const Look& base, int odd_one = -1, const Look& odd = {})
{
    QJsonArray book;
    for (int i = 0; i < count; ++i) {
        Look look = i == odd_one ? odd : base;
        // Every entry a look of its own, so no face can stand for another.
        look.insert(QStringLiteral("hue"), (i * 37) % 360);
        look.insert(QStringLiteral("faceWidth"), 80 + i % 40);
        book.append(QJsonObject{{QStringLiteral("id"), QString::number(i + 1)},
                                {QStringLiteral("look"), look.to_json()},
                                {QStringLiteral("name"), QStringLiteral("角色 %1").arg(i + 1)}});
    }
    safe_store(data_path(QStringLiteral("activities.json")),
               json_text(QJsonObject{{QStringLiteral("book"), book}}));
}

// "认识的人" over a gallery of `count` light characters, each a look of its
// own: the interface thread's longest turn while the page first opens and
// its faces come in, when it is built again, when a person is pressed, and
// on "返回认识的人", each until the page has settled.
void people_list(int count)
{
    write_gallery(count, Look());
    GiftsPanel panel;
    panel.resize(1200, 700);
    panel.profiles_model().set_sheet(FRIENDS_SHEET);
    // The call itself, then every turn of the event loop until none has
    // anything left to do for a while.
    const auto held = [](const std::function<void()>& action, double& longest) {
        QElapsedTimer all;
        all.start();
        QElapsedTimer turn;
        turn.start();
        action();
        longest = turn.nsecsElapsed() / 1e6;
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 400) {
            turn.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const double ms = turn.nsecsElapsed() / 1e6;
            longest = std::max(longest, ms);
            if (ms > 1)
                quiet.restart();
        }
        return double(all.elapsed() - 400);
    };
    const auto button = [&](const QString& text) -> QPushButton* {
        for (QPushButton* b : panel.findChildren<QPushButton*>())
            if (b->isVisible() && (b->text() == text || b->text().endsWith(QStringLiteral(" · ") + text)))
                return b;
        return nullptr;
    };
    std::printf("\"认识的人\" with %d light characters; ms of the interface thread (longest turn) "
                "and until the page has settled\n", count);
    const auto report = [](const char* what, double longest, double settled) {
        std::printf("  %-34s longest turn %8.1f ms, settled after %8.1f ms\n", what, longest, settled);
    };
    double longest = 0;
    double settled = held([&] {
        panel.setup([] { return Look(); }, [](const Look&) { return true; });
        panel.show_page(QStringLiteral("角色档案"));
        panel.show();
    }, longest);
    report("first open, faces drawn", longest, settled);
    settled = held([&] { panel.show_page(); }, longest);
    report("built again", longest, settled);
    const std::pair<const char*, QString> presses[] = {{"a person pressed", QStringLiteral("角色 2")},
                                                       {"back to the list", QStringLiteral("返回认识的人")}};
    for (const auto& [what, text] : presses) {
        QPushButton* pressed = button(text);
        if (!pressed) {
            std::printf("  no button %s\n", qPrintable(text));
            return;
        }
        settled = held([&] { pressed->click(); }, longest);
        report(what, longest, settled);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The same with 2000 characters and with 2, each in a process of its own:
// what the few cost is what any gallery costs.
void large_people_list(int argc, char** argv)
{
    std::printf("\n");
    for (const int count : {2, 2000})
        apart([&] {
            QApplication app(argc, argv);
            people_list(count);
        });
}

// The editor window with the gifts panel, as the app makes it.
struct GiftsWindow {
    EditorWindow window;
    GiftsPanel* panel = nullptr;
    qint64 now = 100000;

    GiftsWindow()
    {
        window.set_gifts_factory([] { return new GiftsPanel; });
        window.resize(1280, 800);
        window.show();
        QCoreApplication::processEvents();
    }
    // The window's view of the gifts panel, opened the first time.
    void open()
    {
        press_view(QStringLiteral("礼物与档案"));
        panel = static_cast<GiftsPanel*>(window.gifts_panel());
        // Every claim comes after the cooldown.
        panel->clock = [this] { return now; };
    }
    void press_view(const QString& title) { press_in(window, title); }
    bool settled() const
    {
        return !window.portrait()->ink_pending() && !window.writing() &&
               (!panel || (panel->pictures_pending() == 0 && !panel->profiles_model().reading()));
    }
    // The first shown button of the panel whose text is `text` or begins
    // with it followed by " ·" (a card's name, a person of "认识的人").
    static void press_in(QWidget& in, const QString& text)
    {
        for (QAbstractButton* b : in.findChildren<QAbstractButton*>())
            // A new page's buttons are shown by the next turn; an old page's
            // were hidden on its way out.
            if (!(b->isHidden() && b->testAttribute(Qt::WA_WState_ExplicitShowHide)) && b->isEnabled() &&
                (b->text() == text || b->text().startsWith(text + QStringLiteral(" ·")) ||
                                   b->text().endsWith(QStringLiteral(" · ") + text))) {
                b->click();
                return;
            }
        std::fprintf(stderr, "no button %s\n", qPrintable(text));
    }
    void press(const QString& text) { press_in(*panel, text); }
};

// Every action of the gifts panel in the window over a gallery of `count`
// light characters, the look in the editor empty: the longest turn of the
// interface thread until the panel has settled, first use and warm.
void panel_actions(int count)
{
    write_gallery(count, Look());
    safe_store(data_path(QStringLiteral("oc-gifts-profiles.json")),
               QByteArray(R"({"stock":{"flower":40,"heart":40,"ribbon":400,"star":400}})"));
    GiftsWindow g;
    const auto settled = [&] { return g.settled(); };
    const auto act = [&](const char* what, const std::function<void()>& action,
                         const std::function<void()>& between = {}) {
        print_turns(what, turns_of(3, action, settled, between));
    };
    std::printf("\nthe gifts panel in the window, a gallery of %d light characters: the longest turn\n", count);
    act("open \"礼物与档案\"", [&] { g.open(); }, [&] { g.press_view(QStringLiteral("捏脸")); });
    act("claim (领取礼物)", [&] {
        g.now += 20;
        g.panel->claim_button()->click();
    });
    act("filter \"R\"", [&] { g.press(QStringLiteral("R")); }, [&] { g.press(QStringLiteral("全部")); });
    g.press(QStringLiteral("全部"));
    act("try on (a card's name)", [&] { g.press(QStringLiteral("星星")); }, [&] { g.press(QStringLiteral("蝴蝶结")); });
    act("pick a pair (一键选择)", [&] { g.press(QStringLiteral("一键选择")); });
    act("craft (合成)", [&] { g.press(QStringLiteral("合成")); }, [&] { g.press(QStringLiteral("一键选择")); });
    act("switch 包含已穿戴", [&] {
        for (QCheckBox* box : g.panel->findChildren<QCheckBox*>())
            if (box->isVisible() && box->text() == QStringLiteral("包含已穿戴")) {
                box->click();
                return;
            }
    });
    act("tab \"角色档案\"", [&] { g.press(QStringLiteral("角色档案")); }, [&] { g.press(QStringLiteral("礼物")); });
    act("sheet \"喜好与习惯\"", [&] { g.press(QStringLiteral("喜好与习惯")); },
        [&] { g.press(QStringLiteral("基础设定")); });
    act("save a profile (保存档案)", [&] { g.press(QStringLiteral("保存档案")); });
    const auto choose = [&](int index) {
        auto* list = g.panel->findChild<QComboBox*>(QStringLiteral("characterList"));
        list->setCurrentIndex(index);
        emit list->activated(index);
    };
    act("character chosen in the list", [&] { choose(1); }, [&] { choose(0); });
    choose(0);
    act("sheet \"认识的人\"", [&] { g.press(QStringLiteral("认识的人")); },
        [&] { g.press(QStringLiteral("基础设定")); });
    act("a person pressed", [&] { g.press(QStringLiteral("角色 2")); },
        [&] { g.press(QStringLiteral("返回认识的人")); });
    act("a tie saved (保存关系身份)", [&] { g.press(QStringLiteral("保存关系身份")); });
    act("back to the list (返回认识的人)", [&] { g.press(QStringLiteral("返回认识的人")); },
        [&] { g.press(QStringLiteral("角色 2")); });
    act("tab \"礼物\"", [&] { g.press(QStringLiteral("礼物")); }, [&] { g.press(QStringLiteral("角色档案")); });
}

// The window's cases with a soft ink-heavy look, each against the same step
// with the empty look, in a process of its own: "礼物与档案" opened with it
// in the editor; "认识的人" over 2000 characters, the second of them
// carrying it; and that character pressed.
void heavy_cases(bool heavy)
{
    const Look ink = soft_heavy_look();
    write_gallery(2000, Look(), 1, heavy ? ink : Look());
    GiftsWindow g;
    if (heavy)
        g.window.set_look(ink);
    // The editor's own preview makes its ink first.
    longest_turn([] {}, [&] { return g.settled(); });
    const auto settled = [&] { return g.settled(); };
    const char* look = heavy ? "heavy look" : "empty look";
    std::printf("  %s:\n", look);
    print_turns("\"礼物与档案\" opened", turns_of(3, [&] { g.open(); }, settled,
                                               [&] { g.press_view(QStringLiteral("捏脸")); }));
    print_turns("\"角色档案\"", turns_of(3, [&] { g.press(QStringLiteral("角色档案")); }, settled,
                                        [&] { g.press(QStringLiteral("礼物")); }));
    print_turns("\"角色档案\" -> \"认识的人\"", turns_of(3, [&] { g.press(QStringLiteral("认识的人")); }, settled,
                                                     [&] { g.press(QStringLiteral("基础设定")); }));
    print_turns("the second character pressed", turns_of(3, [&] { g.press(QStringLiteral("角色 2")); }, settled,
                                                          [&] { g.press(QStringLiteral("返回认识的人")); }));
}

// The first figures: the rebuilds over a hundred heavy characters, against
// one heavy portrait.
void rebuilds(int runs)
{
    const Look heavy = heavy_look();
    const double portrait = best_ms(runs * 4, [&] {
        PortraitRenderer r;
        r.look = heavy;
        r.render_image(QSize(400, 330));
    });

    write_gallery(100, heavy);
    safe_store(data_path(QStringLiteral("oc-gifts-profiles.json")),
               QByteArray(R"({"stock":{"flower":2,"heart":1,"ribbon":3,"star":4}})"));

    double first = 1e300, again = 1e300, sheet_first = 1e300, sheet_again = 1e300,
           gifts_again = 1e300;
    const auto rebuild = [](GiftsPanel& panel) {
        return best_ms(1, [&] {
            panel.show_page();
            QCoreApplication::processEvents();
        });
    };
    for (int run = 0; run < runs; ++run) {
        GiftsPanel panel;
        panel.resize(1200, 700);
        panel.profiles_model().set_sheet(FRIENDS_SHEET);
        first = std::min(first, best_ms(1, [&] {
            panel.setup([&] { return heavy; }, [](const Look&) { return true; });
            panel.show_page(QStringLiteral("角色档案"));
            panel.show();
            QCoreApplication::processEvents();
        }));
        again = std::min(again, rebuild(panel));
        panel.profiles_model().set_sheet(0);
        sheet_first = std::min(sheet_first, rebuild(panel));
        sheet_again = std::min(sheet_again, rebuild(panel));
        panel.show_page(QStringLiteral("礼物"));
        gifts_again = std::min(gifts_again, rebuild(panel));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::printf("baseline: one new 400x330 heavy portrait render (= 1.0), %.1f ms here\n", portrait);
    std::printf("friends list of 100, first build (100 faces drawn): %.2f\n", first / portrait);
    std::printf("friends list of 100, rebuilt:                      %.2f\n", again / portrait);
    std::printf("profile sheet, first shown (its view new):         %.2f\n", sheet_first / portrait);
    std::printf("profile sheet, rebuilt:                            %.2f\n", sheet_again / portrait);
    std::printf("gifts page, rebuilt after the sheet:               %.2f\n", gifts_again / portrait);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    set_data_dir(dir.path());
    // Every part runs in a process of its own, forked from this one before
    // it starts a thread: no application here, each part makes its own.
    const bool found = apart([&] {
        QApplication app(argc, argv);
        if (!assets_found())
            _exit(1);
    });
    if (!found)
        return 1;
    const auto with_app = [&](const std::function<void()>& part) {
        apart([&] {
            QApplication app(argc, argv);
            part();
        });
    };
    if (argc > 2 && QByteArray(argv[2]) == "people") {
        large_people_list(argc, argv);
        return 0;
    }
    if (argc > 2 && QByteArray(argv[2]) == "actions") {
        for (const int count : {2, 2000})
            with_app([&] { panel_actions(count); });
        std::printf("\nthe soft ink-heavy look (1000 marks x 98 points, radius 18, feather 80, mirrored)"
                    " against the empty look, 2000 characters:\n");
        for (const bool heavy : {false, true})
            with_app([&] { heavy_cases(heavy); });
        return 0;
    }
    with_app([&] { rebuilds(runs); });
    large_people_list(argc, argv);
    with_app([&] { heavy_gallery(runs); });
    large_store(argc, argv, std::max(1, runs / 2));
    return 0;
}
