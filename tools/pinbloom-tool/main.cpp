// Batch companion of the app: checks, embeds and extracts look recipes
// without opening a window.
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/recipe_png.h"
#include "recipe/store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

namespace {

const QString INVALID_RECIPE = QStringLiteral("请选择本游戏 Vessa 版导出的参数文件");
const QString UNREADABLE = QStringLiteral("无法读取参数文件");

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
                       "       pinbloom-tool extract IN.png"),
        stderr);
    return 2;
}

bool is_png_name(const QString& path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0;
}

// A loaded look or the message the app would show for the file.
struct Loaded {
    bool ok = false;
    QString error;
    QJsonObject recipe;
};

Loaded load_any(const QString& path)
{
    Loaded r;
    const bool png = is_png_name(path);
    const ReadResult file =
        read_file_limited(path, png ? recipe_png::MAX_FILE : recipe_png::MAX_RECIPE);
    if (!file.ok) {
        r.error = UNREADABLE;
        return r;
    }
    QJsonValue value;
    if (png) {
        const recipe_png::DecodeResult d = recipe_png::decode(file.bytes);
        if (!d.ok) {
            r.error = d.error;
            return r;
        }
        value = d.recipe;
    } else {
        const auto parsed = parse_json(file.bytes);
        if (!parsed) {
            r.error = INVALID_RECIPE;
            return r;
        }
        value = *parsed;
    }
    if (!valid(value)) {
        r.error = INVALID_RECIPE;
        return r;
    }
    r.ok = true;
    r.recipe = value.toObject();
    return r;
}

int check(const QString& path)
{
    const Loaded r = load_any(path);
    say(r.ok ? QStringLiteral("ok") : r.error);
    return r.ok ? 0 : 1;
}

int embed(const QString& in, const QString& recipe_path, const QString& out)
{
    const ReadResult png = read_file_limited(in, recipe_png::MAX_FILE + 1);
    const ReadResult text = read_file_limited(recipe_path, recipe_png::MAX_RECIPE + 1);
    if (!png.ok || !text.ok) {
        say(UNREADABLE);
        return 1;
    }
    const auto parsed = parse_json(text.bytes);
    const recipe_png::EncodeResult r =
        recipe_png::encode(png.bytes, parsed && parsed->isObject() ? parsed->toObject() : QJsonObject());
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
        say(UNREADABLE);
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
    return usage();
}
