// What an import costs the interface: the file read, decode and validation
// run beside it, so only applying the look is spent on the interface thread.
// Both are measured on files near the size limits, against a plain copy of
// the file's bytes.
#include "bench_fixtures.h"
#include "editor/editor_window.h"
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/look_file.h"
#include "recipe/paths.h"
#include "recipe/recipe_png.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double ms_since(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

QByteArray big_editable_png(const Look& r)
{
    return recipe_png::encode(noise_png_near_limit(), r).data;
}

Look big_recipe()
{
    QJsonArray marks;
    QRandomGenerator rng(2);
    for (int m = 0; m < 1000; ++m) {
        QJsonArray points;
        for (int p = 0; p < 1500; ++p)
            points.append(QJsonArray{rng.bounded(400), rng.bounded(330)});
        marks.append(QJsonObject{{QStringLiteral("tool"), QStringLiteral("画笔")},
                                 {QStringLiteral("color"), QStringLiteral("#e686a3ff")},
                                 {QStringLiteral("radius"), 4}, {QStringLiteral("points"), points}});
    }
    return recipe(QJsonObject{{QStringLiteral("ink"), QJsonObject{{QStringLiteral("face"), marks}}},
                              {QStringLiteral("hidden"), QJsonObject{{QStringLiteral("face"), true}}}});
}

// Applying a look and painting it: the first time in a window that has
// painted nothing yet (every artwork file is loaded then), and warm, in the
// same window once it has painted that look before and moved on to another.
struct Apply {
    double first;
    double warm;
};

Apply apply_and_paint(EditorWindow& w, const Look& look)
{
    QElapsedTimer t;
    t.start();
    w.set_look(look);
    w.preview_image();
    const double first = ms_since(t);
    w.set_look(Look());
    w.preview_image();
    t.restart();
    w.set_look(look);
    w.preview_image();
    return {first, ms_since(t)};
}

void measure(const char* what, const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    std::vector<char> sink(size_t(bytes.size()));
    QElapsedTimer t;
    t.start();
    std::memcpy(sink.data(), bytes.constData(), sink.size());
    const double copy = ms_since(t);
    t.restart();
    const LookFileResult r = read_look_file(path);
    const double off_thread = ms_since(t);
    if (!r.ok) {
        std::printf("%s: %s\n", what, qPrintable(r.error));
        return;
    }
    EditorWindow w;
    w.resize(1280, 800);
    const Apply on_thread = apply_and_paint(w, recipe_look(r.recipe));
    std::printf("%-24s %6.1f MiB  read+decode+valid (beside the interface) %7.1f ms = %6.0f x copy;"
                "  applying on the interface thread: first paint %6.1f ms, warm %6.1f ms\n",
                what, bytes.size() / 1048576.0, off_thread, off_thread / copy, on_thread.first, on_thread.warm);
}

} // namespace

int main(int argc, char** argv)
{
    // Benches run headless unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    set_data_dir(dir.path());
    const QString png = dir.filePath(QStringLiteral("big.png"));
    const QString json = dir.filePath(QStringLiteral("big.json"));
    QFile a(png);
    a.open(QIODevice::WriteOnly);
    a.write(big_editable_png(recipe(QJsonObject{{QStringLiteral("style"), QStringLiteral("bob")}})));
    a.close();
    QFile b(json);
    b.open(QIODevice::WriteOnly);
    b.write(json_text(big_recipe()));
    b.close();
    measure("editable PNG", png);
    measure("recipe JSON", json);
    return 0;
}
