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

namespace {

// The gallery panel's limit for its store.
constexpr qint64 MAX_STORE = 256LL * 1024 * 1024;

void say(const QString& text, FILE* stream = stdout)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

const QString USAGE = QStringLiteral(
    "usage: pinbloom-tool check FILE\n"
    "       pinbloom-tool embed IN.png RECIPE.json OUT.png\n"
    "       pinbloom-tool extract IN.png\n"
    "       pinbloom-tool render LOOK OUT.png [--size WxH] [--no-background]\n"
    "       pinbloom-tool export-gallery DIR\n"
    "       pinbloom-tool --help");

int usage()
{
    say(USAGE, stderr);
    return 2;
}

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
    say(r.ok ? QStringLiteral("ok") : r.error);
    return r.ok ? 0 : 1;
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
        } else if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            static const QRegularExpression form(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
            const QRegularExpressionMatch m = form.match(args[++i]);
            if (!m.hasMatch())
                return usage();
            size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
            if (size.width() < 1 || size.height() < 1 || size.width() > 8192 || size.height() > 8192)
                return usage();
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return usage();
        } else {
            files << args[i];
        }
    }
    if (files.size() != 2)
        return usage();
    const LookFileResult r = read_look_file(files[0]);
    if (!r.ok) {
        say(r.error);
        return 1;
    }
    PortraitRenderer renderer;
    renderer.look = recipe_look(r.recipe);
    renderer.background = background;
    const QByteArray png = png_of(renderer.settled_image(size).convertToFormat(QImage::Format_ARGB32));
    if (png.isEmpty() || write_file_atomic(files[1], png) != WriteResult::Ok) {
        say(QStringLiteral("图片导出失败"));
        return 1;
    }
    return 0;
}

int embed(const QString& in, const QString& recipe_path, const QString& out)
{
    const ReadResult png = read_file_limited(in, recipe_png::MAX_FILE + 1);
    const ReadResult text = read_file_limited(recipe_path, recipe_png::MAX_RECIPE + 1);
    if (!png.ok || !text.ok) {
        say(MSG_UNREADABLE);
        return 1;
    }
    const std::optional<Look> parsed = parse_look(text.bytes);
    const recipe_png::EncodeResult r = recipe_png::encode(png.bytes, parsed.value_or(Look()));
    if (!r.ok) {
        say(r.error);
        return 1;
    }
    if (write_file_atomic(out, r.data) != WriteResult::Ok) {
        say(QStringLiteral("图片导出失败"));
        return 1;
    }
    return 0;
}

int extract(const QString& path)
{
    const ReadResult file = read_file_limited(path, recipe_png::MAX_FILE + 1);
    if (!file.ok) {
        say(MSG_UNREADABLE);
        return 1;
    }
    const recipe_png::DecodeResult r = recipe_png::decode(file.bytes);
    if (!r.ok) {
        say(r.error);
        return 1;
    }
    say(QString::fromUtf8(json_text(r.recipe)));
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
            say(QStringLiteral("作品册文件无法读取。"));
            return 1;
        }
        data = *std::move(stored);
    }
    if (!QDir().mkpath(target) || !QFileInfo(target).isDir()) {
        say(QStringLiteral("图片导出失败"));
        return 1;
    }
    int status = 0;
    PortraitRenderer renderer;
    for (const GalleryEntry& entry : std::as_const(data.book)) {
        const Look r = recipe(entry.look);
        if (!valid(r)) {
            // A hand-edited entry the import would refuse; the others still go out.
            say(QStringLiteral("「%1」的造型无法导出").arg(entry.name));
            status = 1;
            continue;
        }
        renderer.look = entry.look;
        const QByteArray png = png_of(renderer.settled_image(QSize(800, 660)));
        const recipe_png::EncodeResult encoded = recipe_png::encode(png, r);
        if (!encoded.ok) {
            say(encoded.error);
            return 1;
        }
        const QString stem = file_stem(entry.name);
        const QString written = write_new_file(target, encoded.data, [&stem](int attempt) {
            return attempt == 0 ? stem + QStringLiteral(".png") : QStringLiteral("%1 (%2).png").arg(stem).arg(attempt + 1);
        });
        if (written.isEmpty()) {
            say(QStringLiteral("图片导出失败"));
            return 1;
        }
        say(written);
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
    if (args.size() == 2 && args[0] == QLatin1String("check"))
        return check(args[1]);
    if (args.size() == 4 && args[0] == QLatin1String("embed"))
        return embed(args[1], args[2], args[3]);
    if (args.size() == 2 && args[0] == QLatin1String("extract"))
        return extract(args[1]);
    if (!args.isEmpty() && args[0] == QLatin1String("render"))
        return render(args.mid(1));
    if (args.size() == 2 && args[0] == QLatin1String("export-gallery"))
        return export_gallery(args[1]);
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        say(USAGE);
        return 0;
    }
    return usage();
}
