// Throughput of the editable PNG codec on a file near the size limit and of a
// recipe near its limit, each against a plain copy of the same bytes; and the
// decode of a file of the same size whose one pixel's data inflates to about
// a thousand times the file, against the ordinary one.
#include "bench_fixtures.h"
#include "png_streams.h"
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/recipe_png.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Both ratios are taken against numbers from the same run: `copy_ms` has to be the copy time of
// the same `bytes`, or the last column means nothing. Passing the copy time as `ms` too gives the
// baseline row, 1.00 x.
void report(const char* what, qint64 bytes, double ms, double copy_ms)
{
    // Bytes per millisecond over 1e6 is GB/s: 32,000,000 bytes in 8 ms is 4,000,000 bytes per ms,
    // printed as 4.00.
    std::printf("%-34s %8.2f ms  %7.2f GB/s  %6.2f x copy time\n", what, ms, bytes / ms / 1e6,
                ms / copy_ms);
}

Look recipe_near_limit()
{
    QJsonObject ink;
    // The fixed seed gives the same points, and so the same recipe, on each run.
    QRandomGenerator rng(2);
    // Two layers of 1000 marks with 780 points each make 1,560,000 points; these counts set the
    // size of the text.
    for (const char* layer : {"face", "fringe"}) {
        QJsonArray marks;
        for (int m = 0; m < 1000; ++m) {
            QJsonArray points;
            // `bounded` excludes its argument, so x runs 0 to 399 and y 0 to 329.
            for (int p = 0; p < 780; ++p)
                points.append(QJsonArray{rng.bounded(400), rng.bounded(330)});
            marks.append(QJsonObject{{QStringLiteral("tool"), QStringLiteral("画笔")},
                                     {QStringLiteral("color"), QStringLiteral("#e686a3ff")},
                                     {QStringLiteral("radius"), 4},
                                     {QStringLiteral("points"), points}});
        }
        ink.insert(QString::fromLatin1(layer), marks);
    }
    return recipe(QJsonObject{{QStringLiteral("ink"), ink}});
}

} // namespace

int main(int argc, char** argv)
{
    // Benches run headless unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this is constructed, so the variable has to be set before
    // it.
    QGuiApplication app(argc, argv);
    const QByteArray png = noise_png_near_limit();
    std::printf("PNG: %lld bytes (limit %lld)\n", qint64(png.size()), recipe_png::MAX_FILE);
    // Encoding adds the recipe to this file, so it must stop at least 4096 bytes short of the
    // limit.
    if (png.size() > recipe_png::MAX_FILE - 4096) {
        std::printf("fixture too large\n");
        return 1;
    }
    // Allocated ahead of the timing, so the baseline is the copy alone.
    std::vector<char> sink(size_t(png.size()));
    const double copy_ms = best_ms(20, [&] { std::memcpy(sink.data(), png.constData(), sink.size()); });
    report("copy (baseline)", png.size(), copy_ms, copy_ms);
    const double inspect_ms = best_ms(20, [&] {
        if (!recipe_png::_inspect(png).ok)
            std::abort();
    });
    report("inspection", png.size(), inspect_ms, copy_ms);
    const Look small = recipe(QJsonObject{{QStringLiteral("style"), QStringLiteral("bob")}});
    // Filled by the encode runs and read by the decode runs below, so encoding has to come first.
    QByteArray editable;
    const double encode_ms = best_ms(10, [&] {
        const auto r = recipe_png::encode(png, small);
        if (!r.ok)
            std::abort();
        editable = r.data;
    });
    report("encode", png.size(), encode_ms, copy_ms);
    const double decode_ms = best_ms(3, [&] {
        if (!recipe_png::decode(editable).ok)
            std::abort();
    });
    report("decode (with pixel decode)", png.size(), decode_ms, copy_ms);
    // Runs on the plain PNG, while the decode above reads the encoded one.
    const double scan_ms = best_ms(3, [&] { (void)recipe_png::_pixel_input(png); });
    report("  of which the look for data past the rows", png.size(), scan_ms, copy_ms);

    // A file of the same size whose one pixel's data goes on with zeros
    // (each MiB of them deflates to about a KiB). The first decode, then the
    // best of a few: nothing of it is kept.
    QImage pixel(1, 1, QImage::Format_ARGB32);
    // A new QImage of this size holds uninitialised pixels until it is filled.
    pixel.fill(Qt::red);
    // Dividing by 1040 rather than 1024 leaves a little slack, so the file does not outgrow the
    // ordinary one: 10,400,000 bytes give 10000 MiB of zeros, printed as 9.8 GiB.
    const int zero_mib = int(png.size() / 1040);
    const auto bomb = recipe_png::encode(with_more_data(png_bytes(pixel), zero_mib, false), small);
    if (!bomb.ok)
        std::abort();
    std::printf("\ninflation bomb: %lld bytes, 1 x 1 pixel, image data inflating to %.1f GiB\n",
                qint64(bomb.data.size()), zero_mib / 1024.0);
    // Timed by hand because a best-of figure would hide what the first decode costs.
    QElapsedTimer first;
    first.start();
    // A refusal here is only printed as NO; it neither aborts nor changes the exit code.
    const bool bomb_ok = recipe_png::decode(bomb.data).ok;
    const double bomb_first_ms = first.nsecsElapsed() / 1e6;
    const double bomb_ms = best_ms(3, [&] { (void)recipe_png::decode(bomb.data); });
    std::printf("decode (accepted %s): first %.2f ms, warm %.2f ms = %.2f x the ordinary file's decode,"
                " %.2f x copy time\n",
                bomb_ok ? "yes" : "NO", bomb_first_ms, bomb_ms, bomb_ms / decode_ms, bomb_ms / copy_ms);

    const Look big = recipe_near_limit();
    const QByteArray text = json_text(big);
    std::printf("\nrecipe: %lld bytes (limit %lld)\n", qint64(text.size()), recipe_png::MAX_RECIPE);
    std::vector<char> tsink(size_t(text.size()));
    // The text differs in size from the PNG, so its rows need a copy baseline of their own.
    const double tcopy_ms = best_ms(20, [&] { std::memcpy(tsink.data(), text.constData(), tsink.size()); });
    report("copy (baseline)", text.size(), tcopy_ms, tcopy_ms);
    QByteArray out;
    const double parse_ms = best_ms(3, [&] {
        // The empty check comes first, as `valid` dereferences the result.
        const auto parsed = parse_look(text);
        if (!parsed || !valid(*parsed))
            std::abort();
        out = json_text(*parsed);
    });
    report("parse + valid + serialise", text.size(), parse_ms, tcopy_ms);
    const double parse_only = best_ms(3, [&] { (void)parse_look(text); });
    report("  of which parse", text.size(), parse_only, tcopy_ms);
    // Parsed once outside the timing, so the next two rows leave parsing out. The dereferences
    // rely on the loop above, which aborts if this same text fails to parse.
    const auto parsed = parse_look(text);
    const double valid_only = best_ms(3, [&] { (void)valid(*parsed); });
    report("  of which valid", text.size(), valid_only, tcopy_ms);
    const double write_only = best_ms(3, [&] { out = json_text(*parsed); });
    report("  of which serialise", text.size(), write_only, tcopy_ms);
    // The exit code is 0 only if the text survives parsing and serialising byte for byte.
    return out == text ? 0 : 1;
}
