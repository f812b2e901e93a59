#pragma once

#include "recipe/look.h"
#include "recipe/paths.h"

#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

// Best of `runs` in milliseconds: the least disturbed measurement.
inline double best_ms(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// The threads this process runs, the calling one included.
inline int thread_count()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// Runs one part in a child process so that its peak memory is its own. Only
// a process of one thread may fork so: a child of a process with others
// (Qt's pool, a painter, a writer) inherits the locks they held at that
// moment and can wait on one forever, so a bench that forks later fails at
// once instead. A part that needs Qt makes its own application.
// True when the child ran to its end.
template <class Part>
bool apart(Part part)
{
    std::fflush(stdout);
    if (const int threads = thread_count(); threads != 1) {
        std::fprintf(stderr, "apart: the process runs %d threads; fork parts off before any starts\n", threads);
        std::abort();
    }
    const pid_t child = fork();
    if (child == 0) {
        part();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A field of /proc/self/status ("VmRSS:", "VmHWM:", ...) in MiB.
inline double status_mb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The common baseline: best time of one 400 x 330 image copy, printed.
// True when the shipped artwork can be found; says how to point at it otherwise.
inline bool assets_found()
{
    if (!asset_dir().isEmpty())
        return true;
    std::fprintf(stderr, "no asset directory: set PINBLOOM_ASSET_DIR\n");
    return false;
}

inline double image_copy_baseline()
{
    QImage image(400, 330, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    const double ms = best_ms(200, [&] {
        QImage copy = image.copy();
        copy.bits();
    });
    std::printf("baseline: 400 x 330 image copy %.4f ms\n", ms);
    return ms;
}

// The image as PNG bytes, at the writer's `quality` (Qt's default: -1).
inline QByteArray png_bytes(const QImage& image, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", quality);
    return bytes;
}

// A PNG of noise just under the 32 MiB file limit: noise does not compress,
// so the file is about as large as its pixels.
inline QByteArray noise_png_near_limit()
{
    const int w = 2800, h = 2880;
    QImage image(w, h, QImage::Format_ARGB32);
    QRandomGenerator rng(1);
    for (int y = 0; y < h; ++y)
        rng.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), w);
    return png_bytes(image, 100);
}

// A look that draws every kind of layer: both hair layers warped and
// coloured apart, ornaments, legs, a lower garment, glasses and thick arms.
inline Look heavy_look()
{
    Look look;
    look.insert(QStringLiteral("rear"), QStringLiteral("pair"));
    look.insert(QStringLiteral("legs"), QStringLiteral("long"));
    look.insert(QStringLiteral("bottom"), QStringLiteral("trousers"));
    look.insert(QStringLiteral("accessory"), QStringLiteral("glasses"));
    look.insert(QStringLiteral("lashes"), QStringLiteral("fan"));
    look.insert(QStringLiteral("expr"), QStringLiteral("open"));
    look.insert(QStringLiteral("cloth"), QStringLiteral("coat"));
    look.insert(QStringLiteral("handThickness"), 130);
    look.insert(QStringLiteral("hairLinked"), false);
    look.insert(QStringLiteral("hue"), 52);
    look.insert(QStringLiteral("hairSat"), 70);
    look.insert(QStringLiteral("hairValue"), 90);
    look.insert(QStringLiteral("fringeHue"), 200);
    look.insert(QStringLiteral("fringeSat"), 80);
    look.insert(QStringLiteral("fringeValue"), 95);
    QJsonObject warp;
    warp.insert(QStringLiteral("style"), QJsonObject{{QStringLiteral("3"), QJsonArray{15, 5}}, {QStringLiteral("7"), QJsonArray{-15, 5}}});
    warp.insert(QStringLiteral("fringe"), QJsonObject{{QStringLiteral("5"), QJsonArray{0, 8}}, {QStringLiteral("1"), QJsonArray{0, -4}}});
    look.insert(QStringLiteral("warp"), warp);
    return look;
}

// The text of a valid recipe, written as the app writes it: on each layer
// `marks` brush strokes of `points` random points (whole numbers, or reals
// with `reals`), plus `extra` (a text of further look entries, each followed
// by a comma, in key order before "ink") when given.
inline QByteArray ink_recipe_text(const QList<const char*>& layers, int marks, int points,
                                  quint32 seed, bool reals = false, const QByteArray& extra = {})
{
    QRandomGenerator rng(seed);
    QByteArray out = "{\"avatar\":{" + extra + "\"ink\":{";
    out.reserve(qsizetype(layers.size()) * marks * points * (reals ? 40 : 9) + 1024);
    for (qsizetype l = 0; l < layers.size(); ++l) {
        out += l ? ",\"" : "\"";
        out += layers[l];
        out += "\":[";
        for (int m = 0; m < marks; ++m) {
            out += m ? ",{" : "{";
            out += "\"color\":\"#e686a3ff\",\"points\":[";
            for (int p = 0; p < points; ++p) {
                out += p ? ",[" : "[";
                if (reals) {
                    out += QByteArray::number(rng.generateDouble() * 400, 'g', 17);
                    out += ',';
                    out += QByteArray::number(rng.generateDouble() * 330, 'g', 17);
                } else {
                    out += QByteArray::number(rng.bounded(400));
                    out += ',';
                    out += QByteArray::number(rng.bounded(330));
                }
                out += ']';
            }
            out += "],\"radius\":4,\"tool\":\"画笔\"}";
        }
        out += ']';
    }
    out += "}},\"format\":\"oc-vessa\",\"version\":1}";
    return out;
}
