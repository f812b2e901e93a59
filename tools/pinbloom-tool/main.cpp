// Batch companion of the app: checks, embeds and extracts look recipes,
// renders portraits and exports the gallery, without opening a window.
#include "activities/activities_store.h"
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/look_file.h"
#include "recipe/new_file.h"
#include "recipe/paths.h"
#include "recipe/recipe_png.h"
#include "recipe/store.h"
#include "render/portrait_renderer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <functional>

namespace {

// The gallery panel's limit for its store.
constexpr qint64 MAX_STORE = 256LL * 1024 * 1024;

void put(const QString& text, FILE* stream)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

// What a command makes (a verdict, a recipe, the paths written) goes to
// stdout, so that it can be piped or redirected; every message to stderr.
void result(const QString& text)
{
    put(text, stdout);
}

void complain(const QString& text)
{
    put(text, stderr);
}

const QString USAGE = QStringLiteral(
    "usage: pinbloom-tool check FILE\n"
    "       pinbloom-tool embed IN.png RECIPE.json OUT.png\n"
    "       pinbloom-tool extract IN.png\n"
    "       pinbloom-tool render LOOK OUT.png [--size WxH] [--no-background]\n"
    "       pinbloom-tool export-gallery DIR\n"
    "       pinbloom-tool --help");

// A command line the tool cannot run: what is wrong with it, then how to
// write one.
int usage(const QString& wrong)
{
    complain(QStringLiteral("pinbloom-tool: ") + wrong);
    complain(USAGE);
    return 2;
}

// Within what an image can sensibly be.
constexpr int MAX_SIDE = 8192;

QByteArray png_of(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? png : QByteArray();
}

int check(const QString& path)
{
    const LookFileResult r = read_look_file(path);
    if (!r.ok) {
        complain(r.error);
        return 1;
    }
    result(QStringLiteral("ok"));
    return 0;
}

// The portrait as the view paints it at that size; LOOK is read exactly as
// `check` reads it, so a refusal says the same.
int render(const QStringList& args)
{
    QStringList files;
    QSize size(800, 660);
    bool background = true;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--no-background")) {
            background = false;
        } else if (args[i] == QLatin1String("--size")) {
            if (i + 1 == args.size())
                return usage(QStringLiteral("--size needs a value, WIDTHxHEIGHT such as 800x660"));
            static const QRegularExpression form(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
            const QString value = args[++i];
            const QRegularExpressionMatch m = form.match(value);
            if (!m.hasMatch())
                return usage(
                    QStringLiteral("--size takes WIDTHxHEIGHT such as 800x660, not \"%1\"").arg(value));
            size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
            if (size.width() < 1 || size.height() < 1 || size.width() > MAX_SIDE || size.height() > MAX_SIDE)
                return usage(QStringLiteral("--size %1: each side must be from 1 to %2 pixels")
                                 .arg(value)
                                 .arg(MAX_SIDE));
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("render has no option %1").arg(args[i]));
        } else {
            files << args[i];
        }
    }
    if (files.size() != 2)
        return usage(
            QStringLiteral("render takes LOOK and OUT.png, given %1 file(s)").arg(files.size()));
    const LookFileResult r = read_look_file(files[0]);
    if (!r.ok) {
        complain(r.error);
        return 1;
    }
    PortraitRenderer renderer;
    renderer.look = recipe_look(r.recipe);
    renderer.background = background;
    const QByteArray png = png_of(renderer.settled_image(size).convertToFormat(QImage::Format_ARGB32));
    if (png.isEmpty() || write_file_atomic(files[1], png) != WriteResult::Ok) {
        complain(QStringLiteral("图片导出失败"));
        return 1;
    }
    return 0;
}

// The recipe is read as `check` reads it, so the picture carries only a look
// the app will import, and a refusal says what `check` says.
int embed(const QString& in, const QString& recipe_path, const QString& out)
{
    const LookFileResult look = read_look_file(recipe_path);
    if (!look.ok) {
        complain(look.error);
        return 1;
    }
    const ReadResult png = read_file_limited(in, recipe_png::MAX_FILE + 1);
    if (!png.ok) {
        complain(MSG_UNREADABLE);
        return 1;
    }
    const recipe_png::EncodeResult r = recipe_png::encode(png.bytes, look.recipe);
    if (!r.ok) {
        complain(r.error);
        return 1;
    }
    if (write_file_atomic(out, r.data) != WriteResult::Ok) {
        complain(QStringLiteral("图片导出失败"));
        return 1;
    }
    return 0;
}

int extract(const QString& path)
{
    const ReadResult file = read_file_limited(path, recipe_png::MAX_FILE + 1);
    if (!file.ok) {
        complain(MSG_UNREADABLE);
        return 1;
    }
    const recipe_png::DecodeResult r = recipe_png::decode(file.bytes);
    if (!r.ok) {
        complain(r.error);
        return 1;
    }
    result(QString::fromUtf8(json_text(r.recipe)));
    return 0;
}

// A gallery name as a file name: no folder separators, no characters other
// systems refuse, no control characters, not hidden, of a sensible length.
QString file_stem(const QString& name)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString stem;
    int kept = 0;
    for (const char32_t c : name.toUcs4()) {
        if (kept == 80)
            break;
        const bool control = QChar::category(c) == QChar::Other_Control ||
                             QChar::category(c) == QChar::Other_Format ||
                             QChar::category(c) == QChar::Separator_Line ||
                             QChar::category(c) == QChar::Separator_Paragraph;
        if (control || (c < 0x80 && refused.contains(QChar(c))))
            stem += QLatin1Char('_');
        else
            stem += QString::fromUcs4(&c, 1);
        ++kept;
    }
    // A leading dot hides the file (and makes "." and ".."); trailing dots
    // and spaces are dropped by some systems.
    static const QRegularExpression edges(QStringLiteral("^[\\s.]+|[\\s.]+$"));
    stem.remove(edges);
    return stem.isEmpty() ? QStringLiteral("OC造型") : stem;
}

// Every gallery entry as an editable PNG: the photo picture with the recipe
// inside, as "拍照保存" writes it.
int export_gallery(const QString& target)
{
    const QString store = data_path(QStringLiteral("activities.json"));
    ActivitiesData data;
    if (QFileInfo::exists(store) || QFileInfo(store).isSymLink()) {
        const ReadResult read = read_file_limited(store, MAX_STORE);
        std::optional<ActivitiesData> stored = read.ok ? read_activities(read.bytes) : std::nullopt;
        if (!stored) {
            complain(QStringLiteral("作品册文件无法读取。"));
            return 1;
        }
        data = *std::move(stored);
    }
    // Nothing to do is no failure, but a script is told why no path came.
    if (data.book.isEmpty()) {
        complain(QStringLiteral("作品册里还没有作品，没有导出图片。"));
        return 0;
    }
    if (!QDir().mkpath(target) || !QFileInfo(target).isDir()) {
        complain(QStringLiteral("图片导出失败"));
        return 1;
    }
    int status = 0;
    PortraitRenderer renderer;
    for (const GalleryEntry& entry : std::as_const(data.book)) {
        const Look r = recipe(entry.look);
        if (!valid(r)) {
            // A hand-edited entry the import would refuse; the others still go out.
            complain(QStringLiteral("「%1」的造型无法导出").arg(entry.name));
            status = 1;
            continue;
        }
        renderer.look = entry.look;
        const QByteArray png = png_of(renderer.settled_image(QSize(800, 660)));
        const recipe_png::EncodeResult encoded = recipe_png::encode(png, r);
        if (!encoded.ok) {
            complain(encoded.error);
            return 1;
        }
        const QString stem = file_stem(entry.name);
        const QString written = write_new_file(target, encoded.data, [&stem](int attempt) {
            return attempt == 0 ? stem + QStringLiteral(".png") : QStringLiteral("%1 (%2).png").arg(stem).arg(attempt + 1);
        });
        if (written.isEmpty()) {
            complain(QStringLiteral("图片导出失败"));
            return 1;
        }
        result(written);
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // Decoding, painting into images and SVG need no window system, so no
    // GUI application: setting one up means a platform plugin and a look for
    // the desktop session, and Qt's warnings about it outside one.
    QCoreApplication app(argc, argv);
    // The same data directory as the app's.
    QCoreApplication::setApplicationName(QStringLiteral("Pinbloom"));
    QCoreApplication::setOrganizationName(QString());
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(QStringLiteral("no command given"));
    const QString command = args[0];
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("render"))
        return render(rest);
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        if (!rest.isEmpty())
            return usage(QStringLiteral("%1 takes nothing more").arg(command));
        result(USAGE);
        return 0;
    }
    // The commands that take files and nothing else: how many, and what.
    struct Fixed {
        const char* name;
        const char* takes;
        qsizetype count;
        std::function<int(const QStringList&)> run;
    };
    const Fixed fixed[] = {
        {"check", "FILE", 1, [](const QStringList& a) { return check(a[0]); }},
        {"embed", "IN.png, RECIPE.json and OUT.png", 3,
         [](const QStringList& a) { return embed(a[0], a[1], a[2]); }},
        {"extract", "IN.png", 1, [](const QStringList& a) { return extract(a[0]); }},
        {"export-gallery", "DIR", 1, [](const QStringList& a) { return export_gallery(a[0]); }},
    };
    for (const Fixed& f : fixed) {
        if (command != QLatin1String(f.name))
            continue;
        if (rest.size() != f.count)
            return usage(QStringLiteral("%1 takes %2, given %3 argument(s)")
                             .arg(command, QLatin1String(f.takes))
                             .arg(rest.size()));
        return f.run(rest);
    }
    return usage(QStringLiteral("unknown command \"%1\"").arg(command));
}
