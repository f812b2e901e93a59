// Batch companion of the app: checks, embeds and extracts look recipes and
// renders portraits, without opening a window.
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/look_file.h"
#include "recipe/recipe_png.h"
#include "recipe/store.h"
#include "render/portrait_renderer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

namespace {

void say(const QString& text, FILE* stream = stdout)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

int usage()
{
    say(QStringLiteral("usage: pinbloom-tool check FILE\n"
                       "       pinbloom-tool embed IN.png RECIPE.json OUT.png\n"
                       "       pinbloom-tool extract IN.png\n"
                       "       pinbloom-tool render LOOK OUT.png [--size WxH] [--no-background]"),
        stderr);
    return 2;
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
    const QImage image = renderer.settled_image(size).convertToFormat(QImage::Format_ARGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || write_file_atomic(files[1], png) != WriteResult::Ok) {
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

} // namespace

int main(int argc, char** argv)
{
    // The PNG decoder needs a GUI application object but no display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Pinbloom"));
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("check"))
        return check(args[1]);
    if (args.size() == 4 && args[0] == QLatin1String("embed"))
        return embed(args[1], args[2], args[3]);
    if (args.size() == 2 && args[0] == QLatin1String("extract"))
        return extract(args[1]);
    if (!args.isEmpty() && args[0] == QLatin1String("render"))
        return render(args.mid(1));
    return usage();
}
