// What a heavy look costs: its memory against its file's size, 32 imports of
// different heavy looks in one window (the history keeps them all), the
// reading, checking and writing of the largest valid recipe against a plain
// copy of its bytes (and the peak they add), and what one history entry costs
// after a slider step or a stroke point; the peak that reading the largest
// recipes adds in "check", the import and start-up; a map of 1.3 million keys
// read into a Qt tree and into a store's tree with its keys in order and
// shuffled; and a store (a gallery) holding the largest look, read, checked
// and written through Qt trees, through the store's light tree and through
// the gallery's own functions, and the part presets holding one preset of its
// marks, through a Qt tree and through the presets' places. The reader is set
// against the earlier one built on simdjson's tree
// (tests/recipe/reference_reader.cpp) in the same run. Memory is the heap in
// use (glibc's own count) and the process's peak resident size; each part
// runs in a process of its own so that the peaks do not mix.
#include "activities/activities_store.h"
#include "bench_fixtures.h"
#include "core/look_document.h"
#include "core/file_writer.h"
#include "editor/editor_window.h"
#include "editor/part_presets.h"
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/look_file.h"
#include "recipe/paths.h"
#include "recipe/recipe_png.h"
#include "recipe/store.h"
#include "recipe/store_json.h"
#include "reference_reader.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QSlider>
#include <QJsonArray>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <random>
#include <vector>

namespace {

double heap_mb()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1048576.0;
}

double peak_rss_mb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double mb(qint64 bytes)
{
    return double(bytes) / 1048576.0;
}

// The largest valid recipe of whole-number points on two layers: as many
// points per mark as fit under the 16 MiB recipe limit.
QByteArray largest_recipe()
{
    int points = 1000;
    for (;;) {
        QByteArray text = ink_recipe_text({"face", "fringe"}, 1000, points, 7);
        if (text.size() <= recipe_png::MAX_RECIPE)
            return text;
        points = int(points * double(recipe_png::MAX_RECIPE) / double(text.size())) - 1;
    }
}

// A free key holding four million [0]: the most containers a valid recipe can have.
QByteArray free_key_recipe()
{
    QByteArray text = "{\"avatar\":{\"free\":[";
    const int n = 4'000'000;
    text.reserve(n * 4 + 64);
    for (int i = 0; i < n; ++i)
        text += i ? ",[0]" : "[0]";
    text += "]},\"format\":\"oc-vessa\",\"version\":1}";
    return text;
}

// A free key holding a map of 1.2 million keys out of order, which the
// reader sorts.
QByteArray shuffled_map_recipe()
{
    std::vector<int> order(1'200'000);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    QByteArray text = "{\"avatar\":{\"free\":{";
    text.reserve(qsizetype(order.size()) * 14 + 64);
    for (size_t i = 0; i < order.size(); ++i) {
        char key[32];
        text.append(key, std::snprintf(key, sizeof key, "%s\"k%07d\":1", i ? "," : "", order[i]));
    }
    return text + "}},\"format\":\"oc-vessa\",\"version\":1}";
}

void look_memory(const char* what, const QByteArray& text)
{
    // The reader keeps its buffers per thread; read once so that they are
    // counted apart from the look.
    double before = heap_mb();
    (void)parse_look(text);
    const double reader = heap_mb() - before;
    before = heap_mb();
    std::optional<Look> look = parse_look(text);
    const double held = heap_mb() - before;
    const bool ok = look && valid(*look);
    std::printf("%-36s file %6.1f MiB  look %7.1f MiB = %5.2f x file  (valid %s); reader buffers kept %.1f MiB\n",
                what, mb(text.size()), held, held / mb(text.size()), ok ? "yes" : "NO", reader);
    look.reset();
    // The same file as a Qt tree, which is how looks were held before.
    const double tree_before = heap_mb();
    {
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        const double tree = heap_mb() - tree_before;
        std::printf("%-36s as a Qt JSON tree %7.1f MiB = %5.2f x file\n", "", tree, tree / mb(text.size()));
    }
}

void memory_of_looks()
{
    look_memory("largest valid recipe (ink)", largest_recipe());
    look_memory("free key, four million [0]", free_key_recipe());
    std::printf("peak resident size of this part: %.0f MiB\n", peak_rss_mb());
}

// A stored look holding one map of 1.3 million keys, as the stores read it
// into a Qt tree: the keys written in order, and the same keys shuffled.
void many_keys()
{
    const int n = 1'300'000;
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    const auto text_of = [&](const std::vector<int>& keys) {
        QByteArray text = "{\"looks\":[{\"free\":{";
        text.reserve(qsizetype(n) * 14 + 64);
        for (size_t i = 0; i < keys.size(); ++i) {
            char key[32];
            const int size = std::snprintf(key, sizeof key, "%s\"k%07d\":1", i ? "," : "", keys[i]);
            text.append(key, size);
        }
        return text + "}}]}";
    };
    const QByteArray sorted = text_of(order);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    const QByteArray shuffled = text_of(order);
    const auto qt_tree = [](const QByteArray& text) {
        const std::optional<QJsonValue> tree = parse_json(text);
        if (!tree || tree->toObject().value(QStringLiteral("looks")).toArray().first().toObject().value(
                         QStringLiteral("free")).toObject().size() != 1'300'000)
            std::abort();
    };
    // The store's tree holds the look, its free map as canonical text.
    const StorePlaces places{{{QStringLiteral("looks"), QStringLiteral("*")}}, {}};
    const auto store_tree = [&](const QByteArray& text) {
        const std::optional<StoreValue> store = read_store(text, places);
        if (!store || !(*store)[QStringLiteral("looks")].items().at(0).to_look().contains(QStringLiteral("free")))
            std::abort();
    };
    const struct {
        const char* name;
        std::function<void(const QByteArray&)> read;
    } paths[] = {{"into a Qt tree", qt_tree}, {"into a store's tree, the look held", store_tree}};
    for (const auto& path : paths) {
        QElapsedTimer t;
        t.start();
        path.read(sorted);
        const double sorted_first = t.nsecsElapsed() / 1e6;
        t.restart();
        path.read(shuffled);
        const double shuffled_first = t.nsecsElapsed() / 1e6;
        const double sorted_ms = best_ms(3, [&] { path.read(sorted); });
        const double shuffled_ms = best_ms(3, [&] { path.read(shuffled); });
        std::printf("a map of 1.3 M keys (%.1f MiB) read %s: keys in order %.0f ms, shuffled %.0f ms"
                    " = %.2f x (first use); warm %.0f ms, %.0f ms = %.2f x\n",
                    mb(sorted.size()), path.name, sorted_first, shuffled_first, shuffled_first / sorted_first,
                    sorted_ms, shuffled_ms, shuffled_ms / sorted_ms);
    }
}

// What running `work` adds to the process's peak resident size, counted
// from what it holds when `work` starts.
template <class Work>
double peak_added_mb(Work work)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const double before = status_mb("VmRSS:");
    work();
    return status_mb("VmHWM:") - before;
}

// "check" as it read a recipe file with the earlier reader.
LookFileResult read_with_earlier_reader(const QString& path)
{
    LookFileResult r;
    const ReadResult file = read_file_limited(path, recipe_png::MAX_RECIPE);
    const std::optional<Look> look = file.ok ? reference_parse_look(file.bytes) : std::nullopt;
    r.ok = look && valid(*look);
    return r;
}

// A plain copy of `text`'s bytes, the baseline: its first use is timed when
// made, before anything else runs, so that its page faults are its own.
struct CopyBaseline {
    const QByteArray& text;
    std::vector<char> sink;
    double first_ms = 0;
    explicit CopyBaseline(const QByteArray& t) : text(t), sink(size_t(t.size()))
    {
        QElapsedTimer timer;
        timer.start();
        copy();
        first_ms = timer.nsecsElapsed() / 1e6;
    }
    void copy() { std::memcpy(sink.data(), text.constData(), sink.size()); }
    double warm_ms() { return best_ms(5, [&] { copy(); }); }
};

// An editable PNG carrying `text` itself as its recipe, as another program
// may have written it (encode would write the canonical text, keys sorted).
QByteArray with_recipe_text(const QByteArray& png, const QByteArray& text)
{
    QByteArray chunk(8, Qt::Uninitialized);
    recipe_png::_put_u32(chunk, 0, std::uint32_t(text.size()));
    std::memcpy(chunk.data() + 4, recipe_png::TYPE.constData(), 4);
    chunk += text;
    chunk += QByteArray(4, Qt::Uninitialized);
    recipe_png::_put_u32(chunk, 8 + text.size(), recipe_png::_crc(chunk, 4, 8 + text.size()));
    const qint64 iend = png.size() - 12;
    return png.left(iend) + chunk + png.mid(iend);
}

// The ways a recipe file is read, each measured in a process of its own:
// "check" and the import read with read_look_file (the import beside the
// interface thread), start-up with read_saved_look.
struct ReadingPath {
    const char* name;
    bool png;
    LookFileResult (*read)(const QString&);
    bool beside;
};
const ReadingPath READING_PATHS[] = {{"check, the earlier reader", false, read_with_earlier_reader, false},
                                     {"check", false, read_look_file, false},
                                     {"import (beside the interface)", false, read_look_file, true},
                                     {"import of the editable PNG", true, read_look_file, true},
                                     {"start-up (the saved look)", false, read_saved_look, false}};

// One path reading one file, in a process started afresh for it (a forked
// one would find the memory its parent freed already resident): the peak
// each reading adds to what the process holds when it starts, the first
// reading and then a second one in the same process.
int reading_peak_child(int path_index, const QString& file, qint64 recipe_size)
{
    const ReadingPath& path = READING_PATHS[path_index];
    const auto one = [&] {
        bool ok = false;
        const double added = peak_added_mb([&] {
            const auto work = [&] { ok = path.read(file).ok; };
            if (path.beside)
                std::thread(work).join();
            else
                work();
        });
        return std::make_pair(added, ok);
    };
    const auto [first, first_ok] = one();
    const auto [warm, warm_ok] = one();
    std::printf("  %-32s peak +%6.1f MiB = %5.2f x the recipe first use, +%6.1f MiB = %5.2f x warm (read %s)\n",
                path.name, first, first / mb(recipe_size), warm, warm / mb(recipe_size),
                first_ok && warm_ok ? "ok" : "FAILED");
    std::fflush(stdout);
    return 0;
}

// What the same readings cost in time, in a process of its own: the parse
// alone and "check" (file, parse, `valid`) against a plain copy of the
// file's bytes, first use and warm.
int reading_time_child(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray text = f.readAll();
    CopyBaseline baseline(text);
    QElapsedTimer t;
    t.start();
    bool ok = parse_look(text).has_value();
    const double parse_first = t.nsecsElapsed() / 1e6;
    t.restart();
    ok = read_look_file(file).ok && ok;
    const double check_first = t.nsecsElapsed() / 1e6;
    const double copy_ms = baseline.warm_ms();
    const double parse_ms = best_ms(5, [&] { ok = parse_look(text).has_value() && ok; });
    const double check_ms = best_ms(5, [&] { ok = read_look_file(file).ok && ok; });
    std::printf("  %-32s parse %7.1f ms = %5.1f x copy, check %7.1f ms = %5.1f x first use;"
                " parse %7.1f ms = %5.1f x, check %7.1f ms = %5.1f x warm (read %s)\n",
                "time", parse_first, parse_first / baseline.first_ms, check_first, check_first / baseline.first_ms,
                parse_ms, parse_ms / copy_ms, check_ms, check_ms / copy_ms, ok ? "ok" : "FAILED");
    std::fflush(stdout);
    return 0;
}

// The peak resident size that reading one file adds to the process, against
// the recipe's size, for every path and the largest recipes of each kind.
void reading_peaks()
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray text;
    };
    const Case cases[] = {{"largest valid recipe (ink)", largest_recipe()},
                          {"free key, four million [0]", free_key_recipe()},
                          {"free map, 1.2 million keys shuffled", shuffled_map_recipe()}};
    for (const Case& c : cases) {
        const QString json = dir.filePath(QStringLiteral("look.json"));
        const QString png = dir.filePath(QStringLiteral("look.png"));
        apart([&] {
            QFile f(json);
            f.open(QIODevice::WriteOnly);
            f.write(c.text);
            QImage pixel(64, 64, QImage::Format_ARGB32);
            pixel.fill(Qt::white);
            QFile p(png);
            p.open(QIODevice::WriteOnly);
            p.write(with_recipe_text(png_bytes(pixel), c.text));
        });
        std::printf("%s, %.1f MiB:\n", c.name, mb(c.text.size()));
        std::fflush(stdout);
        for (size_t i = 0; i <= std::size(READING_PATHS); ++i) {
            const QByteArray index = QByteArray::number(qulonglong(i));
            const bool timing = i == std::size(READING_PATHS);
            const QByteArray file = (!timing && READING_PATHS[i].png ? png : json).toLocal8Bit();
            const QByteArray size = QByteArray::number(c.text.size());
            const pid_t child = fork();
            if (child == 0) {
                if (timing)
                    execl("/proc/self/exe", "bench_look", "reading-time", file.constData(), static_cast<char*>(nullptr));
                else
                    execl("/proc/self/exe", "bench_look", "reading-peak", index.constData(), file.constData(),
                          size.constData(), static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            waitpid(child, &status, 0);
        }
    }
}

void report(const char* what, double ms, double copy_ms)
{
    std::printf("  %-30s %8.2f ms = %6.1f x copy\n", what, ms, ms / copy_ms);
}

using Reader = std::optional<Look> (*)(const QByteArray&);
std::optional<Look> our_reader(const QByteArray& text) { return parse_look(text); }

void speed(const char* name, Reader parse)
{
    std::printf("%s:\n", name);
    const QByteArray text = largest_recipe();
    // First use: nothing warm yet.
    CopyBaseline baseline(text);
    const double copy_first = baseline.first_ms;
    std::optional<Look> look;
    bool ok = false;
    QByteArray out;
    double parse_first = 0, valid_first = 0, all_first = 0;
    // What the look and the text written from it add to the process at
    // their peak, against the text read.
    const double peak = peak_added_mb([&] {
        QElapsedTimer t;
        t.start();
        look = parse(text);
        parse_first = t.nsecsElapsed() / 1e6;
        ok = look && valid(*look);
        valid_first = t.nsecsElapsed() / 1e6 - parse_first;
        out = json_text(*look);
        all_first = t.nsecsElapsed() / 1e6;
    });
    std::printf("largest valid recipe, %.1f MiB, valid %s, written back identical %s;"
                " parse + valid + write peak +%.1f MiB = %.2f x the text\n",
                mb(text.size()), ok ? "yes" : "NO", out == text ? "yes" : "NO", peak, peak / mb(text.size()));
    std::printf(" first use:\n");
    report("memory copy", copy_first, copy_first);
    report("  of which parse", parse_first, copy_first);
    report("  of which valid", valid_first, copy_first);
    report("  of which write", all_first - parse_first - valid_first, copy_first);
    report("parse + valid + write", all_first, copy_first);
    const double copy_ms = baseline.warm_ms();
    const double parse_ms = best_ms(5, [&] { look = parse(text); });
    const double valid_ms = best_ms(5, [&] { (void)valid(*look); });
    QByteArray written;
    const double write_ms = best_ms(5, [&] { written = json_text(*look); });
    const double all_ms = best_ms(3, [&] {
        const std::optional<Look> l = parse(text);
        (void)valid(*l);
        (void)json_text(*l);
    });
    const double qt_ms = best_ms(3, [&] { (void)QJsonDocument::fromJson(text); });
    std::printf(" warm (best of several):\n");
    report("memory copy", copy_ms, copy_ms);
    report("parse", parse_ms, copy_ms);
    report("valid", valid_ms, copy_ms);
    report("write", write_ms, copy_ms);
    report("parse + valid + write", all_ms, copy_ms);
    report("Qt's reader alone, for scale", qt_ms, copy_ms);
}

// A gallery store holding `entries` copies of a look, as "activities.json"
// is written.
QByteArray gallery_text(const Look& look, int entries)
{
    const QByteArray look_text = json_text(look);
    QByteArray text = "{\"best\":0,\"book\":[";
    for (int i = 0; i < entries; ++i) {
        if (i)
            text += ',';
        text += "{\"id\":\"e" + QByteArray::number(i) + "\",\"look\":" + look_text + ",\"name\":\"露娜\"}";
    }
    return text + "],\"meetings\":{},\"relations\":{}}";
}

// Read, check and write a store the way the stores do now: a Qt tree, each
// look built from its tree, written piece by piece. Returns the text written
// (none unless `write`).
QByteArray through_qt_trees(const QByteArray& text, std::optional<QJsonValue> (*parse)(const QByteArray&),
                            bool write = true)
{
    const std::optional<QJsonValue> tree = parse(text);
    const QJsonObject root = tree->toObject();
    QByteArray out = "{\"best\":" + json_text(root.value(QStringLiteral("best"))) + ",\"book\":[";
    bool first = true;
    std::vector<Look> looks;
    for (const QJsonValue& e : root.value(QStringLiteral("book")).toArray())
        looks.push_back(Look::from_read_json(e.toObject().value(QStringLiteral("look")).toObject()));
    for (const Look& look : looks)
        if (!valid(recipe(look)))
            std::abort();
    if (!write)
        return {};
    for (size_t i = 0; i < looks.size(); ++i) {
        const QJsonObject entry = root.value(QStringLiteral("book")).toArray().at(qsizetype(i)).toObject();
        const Look& look = looks[i];
        out += first ? "" : ",";
        first = false;
        out += "{\"id\":" + json_text(entry.value(QStringLiteral("id"))) + ",\"look\":" + json_text(look) +
               ",\"name\":" + json_text(entry.value(QStringLiteral("name"))) + '}';
    }
    return out + "],\"meetings\":" + json_text(root.value(QStringLiteral("meetings"))) +
           ",\"relations\":" + json_text(root.value(QStringLiteral("relations"))) + '}';
}

std::optional<QJsonValue> our_tree(const QByteArray& text) { return parse_json(text); }

// The same through the store's light tree, its looks held as looks.
QByteArray through_store_tree(const QByteArray& text, bool write = true)
{
    const StorePlaces places{{{QStringLiteral("book"), QStringLiteral("*"), QStringLiteral("look")}}, {}};
    const std::optional<StoreValue> store = read_store(text, places);
    for (const StoreValue& entry : (*store)[QStringLiteral("book")].items())
        if (!valid(recipe(entry[QStringLiteral("look")].to_look())))
            std::abort();
    return write ? json_text(*store) : QByteArray();
}

// The gallery's own reading and writing, as the panel and the tool do.
QByteArray through_gallery_store(const QByteArray& text, bool write = true)
{
    const std::optional<ActivitiesData> data = read_activities(text);
    for (const GalleryEntry& entry : data->book)
        if (!valid(recipe(entry.look)))
            std::abort();
    return write ? activities_json(*data) : QByteArray();
}

const struct StorePath {
    const char* name;
    std::function<QByteArray(const QByteArray&, bool write)> run;
} STORE_PATHS[] = {
    {"Qt trees, the earlier reader",
     [](const QByteArray& t, bool write) { return through_qt_trees(t, reference_parse_json, write); }},
    {"Qt trees, the reader", [](const QByteArray& t, bool write) { return through_qt_trees(t, our_tree, write); }},
    {"the store's tree", through_store_tree},
    {"the gallery's read_activities and activities_json", through_gallery_store},
};

// "parts.json" holding one record of the largest look's marks of a layer.
QByteArray presets_text()
{
    const Look look = recipe_look(*parse_look(largest_recipe()));
    const StoreValue record = StoreValue::map({{QStringLiteral("group"), StoreValue(QStringLiteral("face"))},
                                               {QStringLiteral("marks"), StoreValue(look.marks(QStringLiteral("face")))},
                                               {QStringLiteral("name"), StoreValue(QStringLiteral("预设 1"))},
                                               {QStringLiteral("params"), StoreValue::map()},
                                               {QStringLiteral("variant"), StoreValue(QStringLiteral("soft"))},
                                               {QStringLiteral("warp"), StoreValue::map()}});
    return json_text(StoreValue::list({record}));
}

// The presets as they were read and written: a Qt tree, each record's marks
// built from it, the list written back from the tree.
QByteArray presets_through_qt_tree(const QByteArray& text)
{
    const QJsonArray list = parse_json(text)->toArray();
    for (const QJsonValue& r : list) {
        QList<Mark> marks;
        for (const QJsonValue& m : r.toObject().value(QStringLiteral("marks")).toArray())
            marks << Mark::from_json(m);
        Look alone;
        alone.set_marks(r.toObject().value(QStringLiteral("group")).toString(), marks);
        if (!valid(recipe(alone)))
            std::abort();
    }
    return json_text(QJsonValue(list));
}

// The same through the presets' places.
QByteArray presets_through_store_tree(const QByteArray& text)
{
    const std::optional<StoreValue> list = read_store(text, PRESET_PLACES);
    for (const StoreValue& r : list->items()) {
        Look alone;
        alone.set_marks(r[QStringLiteral("group")].to_text(), r[QStringLiteral("marks")].to_marks());
        if (!valid(recipe(alone)))
            std::abort();
    }
    return json_text(*list);
}

// The largest look in a gallery store: parse + valid + write against a copy
// of the store's bytes, each path in a process of its own so that its first
// use is its own; then the peak that reading a gallery of two such looks
// adds, against the file.
void stores()
{
    for (const StorePath& path : STORE_PATHS) {
        apart([&] {
            std::thread([&] {
                const QByteArray text = gallery_text(recipe_look(*parse_look(largest_recipe())), 1);
                CopyBaseline baseline(text);
                const double copy_first = baseline.first_ms;
                QElapsedTimer t;
                t.start();
                const QByteArray written = path.run(text, true);
                const double first = t.nsecsElapsed() / 1e6;
                const double copy_ms = baseline.warm_ms();
                const double warm = best_ms(3, [&] { (void)path.run(text, true); });
                std::printf("store of the largest look (%.1f MiB) through %s, written back identical %s:\n"
                            "  parse + valid + write: first use %.1f ms = %.1f x copy; warm %.1f ms = %.1f x copy\n",
                            mb(text.size()), path.name, written == text ? "yes" : "NO", first, first / copy_first,
                            warm, warm / copy_ms);
            }).join();
        });
    }
    const struct {
        const char* name;
        QByteArray (*run)(const QByteArray&);
    } presets[] = {{"a Qt tree (as before)", presets_through_qt_tree},
                   {"the presets' places (PRESET_PLACES)", presets_through_store_tree}};
    for (const auto& path : presets) {
        apart([&] {
            std::thread([&] {
                const QByteArray text = presets_text();
                CopyBaseline baseline(text);
                const double copy_first = baseline.first_ms;
                QElapsedTimer t;
                t.start();
                const QByteArray written = path.run(text);
                const double first = t.nsecsElapsed() / 1e6;
                const double copy_ms = baseline.warm_ms();
                const double warm = best_ms(3, [&] { (void)path.run(text); });
                std::printf("\"parts.json\" of one preset of the largest look's face marks (%.1f MiB) through %s,"
                            " written back identical %s:\n"
                            "  parse + valid + write: first use %.1f ms = %.1f x copy; warm %.1f ms = %.1f x copy\n",
                            mb(text.size()), path.name, written == text ? "yes" : "NO", first, first / copy_first,
                            warm, warm / copy_ms);
            }).join();
        });
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("activities.json"));
    qint64 size = 0;
    apart([&] {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(gallery_text(recipe_look(*parse_look(largest_recipe())), 2));
    });
    size = QFileInfo(file).size();
    for (const StorePath& path : STORE_PATHS) {
        for (const bool write : {false, true}) {
            apart([&] {
                const double added = peak_added_mb([&] {
                    const ReadResult read = read_file_limited(file, qint64(1) << 30);
                    (void)path.run(read.bytes, write);
                });
                std::printf("a gallery of two largest looks (%.1f MiB) %s through %s: peak +%.1f MiB = %.2f x the file\n",
                            mb(size), write ? "read, checked and written" : "read and checked", path.name, added,
                            added / mb(size));
            });
        }
    }
}

void imports(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    set_data_dir(dir.path());
    EditorWindow w;
    w.resize(1280, 800);
    const QString path = dir.filePath(QStringLiteral("import.json"));
    const double start = heap_mb();
    double file_mb = 0;
    for (int i = 0; i < 32; ++i) {
        {
            const QByteArray text =
                ink_recipe_text({"face"}, 1000, 1500, quint32(100 + i), false, R"("hidden":{"face":true},)");
            file_mb = mb(text.size());
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(text);
        }
        // As "导入" does: read beside the interface thread, then applied.
        w.import_look(path);
        while (w.importing())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QApplication::processEvents();
        if (w.document().history().size() != i + 1) {
            std::printf("import %d: %s\n", i, qPrintable(w.feedback_label()->text()));
            return;
        }
        if (i == 0 || i == 15 || i == 31)
            std::printf("after import %2d: heap %7.1f MiB (window before: %.1f), history %lld\n", i + 1,
                        heap_mb(), start, qlonglong(w.document().history().size()));
    }
    std::printf("32 imports of different %.1f MiB recipes: heap %.1f MiB in use, peak resident %.0f MiB\n",
                file_mb, heap_mb(), peak_rss_mb());
}

void history_entries(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    set_data_dir(dir.path());
    EditorWindow w;
    w.set_look(recipe_look(*parse_look(largest_recipe())));
    w.document().clear_history();
    QApplication::processEvents();
    QSlider* slider = w.findChild<QSlider*>(QStringLiteral("slider_backWidth"));
    const int steps = 32;
    double before = heap_mb();
    for (int i = 0; i < steps; ++i) {
        // A drag of its own each time: one history entry per step.
        slider->setValue(100 + (i % 2 ? 10 : 20));
        QApplication::processEvents();
    }
    const double slider_kb = (heap_mb() - before) * 1024 / steps;
    std::printf("history entry after a slider step on the largest look: %.1f KiB (history %lld)\n", slider_kb,
                qlonglong(w.document().history().size()));
    w.document().clear_history();
    before = heap_mb();
    for (int i = 0; i < steps; ++i) {
        w.document().begin_gesture();
        w.document().edit([&](LookEdit& l) { l.edit_marks(QStringLiteral("face"))->last().append_point({float(i), 1}); });
    }
    const double point_kb = (heap_mb() - before) * 1024 / steps;
    std::printf("history entry after a stroke point (the touched mark of %lld points is copied): %.1f KiB\n",
                qlonglong(w.look().marks(QStringLiteral("face")).last().points().size()), point_kb);
}

// A one-key change through the document's gate (the check of every edit
// against the limits) on the heaviest valid look against the same change on
// the empty look; first the look set as set_look sets it, then the first
// change, then warm. A whole check, as each check of an edit was before the
// document kept the look's measure (an apply made two), for scale.
void gate()
{
    const QByteArray text = largest_recipe();
    CopyBaseline baseline(text);
    const Look heavy = recipe_look(*parse_look(text));
    struct Figures {
        double set = 0, first = 0, warm = 0, whole = 0;
    };
    const auto run = [](const Look& look) {
        Figures f;
        LookDocument doc;
        QElapsedTimer t;
        t.start();
        (void)doc.replace(look, LookDocument::Scope::Rebuild);
        f.set = t.nsecsElapsed() / 1e6;
        t.restart();
        (void)doc.apply([](LookEdit& l) { l.insert(QStringLiteral("backWidth"), 120); });
        f.first = t.nsecsElapsed() / 1e6;
        int i = 0;
        f.warm = best_ms(20, [&] {
            (void)doc.apply([v = 100 + (++i % 2) * 10](LookEdit& l) { l.insert(QStringLiteral("backWidth"), v); });
        });
        f.whole = best_ms(3, [&] { (void)look_limits::why_not(doc.look()); });
        return f;
    };
    const Figures empty = run(Look());
    const Figures full = run(heavy);
    const double copy_first = baseline.first_ms, copy_ms = baseline.warm_ms();
    std::printf("a one-key change through the document on the heaviest valid look (%.1f MiB recipe) and on the empty look:\n",
                mb(text.size()));
    std::printf(" first use (memory copy of the recipe %.2f ms):\n", copy_first);
    std::printf("  set_look          heavy %8.3f ms = %6.2f x copy   empty %8.3f ms\n", full.set, full.set / copy_first,
                empty.set);
    std::printf("  first change      heavy %8.3f ms = %6.3f x copy   empty %8.3f ms   heavy / empty %5.2f\n",
                full.first, full.first / copy_first, empty.first, full.first / empty.first);
    std::printf(" warm (best of 20; memory copy %.2f ms):\n", copy_ms);
    std::printf("  change            heavy %8.4f ms = %6.4f x copy   empty %8.4f ms   heavy / empty %5.2f\n",
                full.warm, full.warm / copy_ms, empty.warm, full.warm / empty.warm);
    std::printf("  a whole check     heavy %8.3f ms = %6.2f x copy   empty %8.4f ms\n", full.whole,
                full.whole / copy_ms, empty.whole);
}

// What "保存造型" and "分享参数" cost the interface thread on the largest look.
void saving(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    set_data_dir(dir.path());
    EditorWindow w;
    const QByteArray text = largest_recipe();
    w.set_look(recipe_look(*parse_look(text)));
    std::vector<char> sink(size_t(text.size()));
    const double copy_ms = best_ms(5, [&] { std::memcpy(sink.data(), text.constData(), sink.size()); });
    const auto settle = [&] {
        while (w.writing())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    // The press alone (what the interface thread spends), then the press
    // until the file is written.
    const double interface_ms = best_ms(3, [&] { w.save_look(); });
    settle();
    const double whole_ms = best_ms(3, [&] {
        w.save_look();
        settle();
    });
    const double text_ms = best_ms(3, [&] { (void)json_text(recipe(w.look())); });
    std::printf("save of the largest look (%.1f MiB): the press costs the interface thread %.2f ms = %.2f x copy;"
                " written beside it in %.1f ms = %.0f x copy (of which the text %.1f ms); %s\n",
                mb(text.size()), interface_ms, interface_ms / copy_ms, whole_ms, whole_ms / copy_ms, text_ms,
                qPrintable(w.feedback_label()->text()));
}

} // namespace

int main(int argc, char** argv)
{
    // Benches run headless unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (only == "reading-peak" && argc == 5)
        return reading_peak_child(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoll(argv[4]));
    if (only == "reading-time" && argc == 3)
        return reading_time_child(QString::fromLocal8Bit(argv[2]));
    const auto wanted = [&](const char* name) { return only.isEmpty() || only == name; };
    if (wanted("memory"))
        apart(memory_of_looks);
    // Imported files are read beside the interface thread, as here.
    if (wanted("speed")) {
        apart([] { std::thread([] { speed("the reader", our_reader); }).join(); });
        apart([] { std::thread([] { speed("the earlier reader (simdjson's tree)", reference_parse_look); }).join(); });
    }
    if (wanted("peaks"))
        reading_peaks();
    if (wanted("stores"))
        stores();
    if (wanted("keys"))
        apart(many_keys);
    if (wanted("history"))
        apart([&] { history_entries(argc, argv); });
    if (wanted("gate"))
        apart(gate);
    if (wanted("save"))
        apart([&] { saving(argc, argv); });
    if (wanted("imports"))
        apart([&] { imports(argc, argv); });
    return 0;
}
