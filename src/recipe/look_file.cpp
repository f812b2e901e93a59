#include "recipe/look_file.h"

#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/recipe_png.h"
#include "recipe/store.h"

#include <QFileInfo>

bool is_png_name(const QString& path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0;
}

LookFileResult read_look_file(const QString& path)
{
    LookFileResult r;
    const bool png = is_png_name(path);
    // The size is checked before the whole file is read.
    const ReadResult file =
        read_file_limited(path, png ? recipe_png::MAX_FILE : recipe_png::MAX_RECIPE);
    if (!file.ok) {
        r.error = MSG_UNREADABLE;
        return r;
    }
    QJsonValue data;
    if (png) {
        const recipe_png::DecodeResult d = recipe_png::decode(file.bytes);
        if (!d.ok) {
            r.error = d.error;
            return r;
        }
        data = d.recipe;
    } else if (const auto parsed = parse_json(file.bytes)) {
        data = *parsed;
    }
    if (!valid(data)) {
        r.error = MSG_NOT_OUR_RECIPE;
        return r;
    }
    r.ok = true;
    r.recipe = data.toObject();
    return r;
}
