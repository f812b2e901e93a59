// Any bytes as a recipe file: whatever the import takes must come back the
// same from every file a look is kept in (the saved look, an editable PNG, a
// gallery entry, a preset record), each read back as its own reader reads it.
#include "activities/activities_store.h"
#include "editor/part_presets.h"
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/recipe_png.h"
#include "recipe/store_json.h"

#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

QByteArray one_pixel_png()
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(1, 1, QImage::Format_ARGB32).save(&buffer, "png");
    return png;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<Look> recipe = parse_look(text);
    if (!recipe || !valid(*recipe))
        return 0;
    const Look look = recipe_look(*recipe);

    // "oc-look.json" and a shared file.
    const std::optional<Look> saved = parse_look(json_text(*recipe));
    if (!saved || !valid(*saved) || !(*saved == *recipe))
        std::abort();

    // An editable PNG.
    static const QByteArray png = one_pixel_png();
    const recipe_png::EncodeResult encoded = recipe_png::encode(png, *recipe);
    if (!encoded.ok)
        std::abort();
    const recipe_png::DecodeResult decoded = recipe_png::decode(encoded.data);
    if (!decoded.ok || !(decoded.recipe == *recipe))
        std::abort();

    // A gallery entry, the deepest place a look is held.
    ActivitiesData gallery;
    gallery.book.append({u"1"_s, u"名字"_s, look});
    const std::optional<ActivitiesData> book = read_activities(activities_json(gallery));
    if (!book || !(*book == gallery))
        std::abort();

    // A preset record holding the look as its params and a layer's marks.
    for (const QString& group : {u"face"_s, u"bg"_s}) {
        const QByteArray presets = json_text(StoreValue::list({StoreValue::map(
            {{u"group"_s, StoreValue(group)},
             {u"marks"_s, StoreValue(look.marks(group))},
             {u"name"_s, StoreValue(u"预设 1"_s)},
             {u"params"_s, StoreValue(look)}})}));
        const std::optional<StoreValue> records = read_store(presets, PRESET_PLACES);
        if (!records || json_text(*records) != presets)
            std::abort();
    }
    return 0;
}
