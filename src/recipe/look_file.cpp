#include "recipe/look_file.h"

#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/recipe_png.h"
#include "recipe/store.h"

#include <QFileInfo>
#include <algorithm>
#include <unistd.h>

bool is_png_name(const QString& path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0;
}

qint64 saved_look_limit()
{
    // Reading an ink-heavy look peaks at about three times its text (the
    // text, and the look holding its points); a sixteenth of the memory
    // keeps that peak well inside it, beside what else the app holds. Refusing a larger file leaves it for the user
    // instead of the system ending the app at every start.
    const qint64 memory = qint64(::sysconf(_SC_PHYS_PAGES)) * qint64(::sysconf(_SC_PAGESIZE));
    return memory > 0 ? std::min(MAX_SAVED_LOOK, memory / 16) : MAX_SAVED_LOOK;
}

namespace {

LookFileResult read_look(const QString& path, qint64 json_limit)
{
    LookFileResult r;
    const bool png = is_png_name(path);
    // The size is checked before the whole file is read.
    const ReadResult file = read_file_limited(path, png ? recipe_png::MAX_FILE : json_limit);
    if (!file.ok) {
        r.error = MSG_UNREADABLE;
        return r;
    }
    Look data;
    if (png) {
        const recipe_png::DecodeResult d = recipe_png::decode(file.bytes);
        if (!d.ok) {
            r.error = d.error;
            return r;
        }
        data = d.recipe;
    } else if (const auto parsed = parse_look(file.bytes)) {
        data = *parsed;
    }
    if (!valid(data)) {
        r.error = MSG_NOT_OUR_RECIPE;
        return r;
    }
    r.ok = true;
    r.recipe = data;
    return r;
}

} // namespace

LookFileResult read_look_file(const QString& path)
{
    return read_look(path, recipe_png::MAX_RECIPE);
}

LookFileResult read_saved_look(const QString& path)
{
    return read_look(path, saved_look_limit());
}
