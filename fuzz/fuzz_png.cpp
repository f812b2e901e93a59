// Any bytes through the editable PNG codec: inspection, decode and encode must
// answer with a record, never crash, hang or allocate without bound.
#include "recipe/look.h"
#include "recipe/recipe_png.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray png(reinterpret_cast<const char*>(data), qsizetype(size));
    const recipe_png::DecodeResult d = recipe_png::decode(png);
    if (d.ok && !recipe_png::_is_recipe(d.recipe))
        std::abort();
    const recipe_png::EncodeResult e = recipe_png::encode(png, recipe(QJsonObject()));
    if (e.ok) {
        // What encode accepts, inspection accepts again, with the chunk in place.
        const recipe_png::Inspection again = recipe_png::_inspect(e.data);
        if (!again.ok || again.found < 0 || e.data.size() > recipe_png::MAX_FILE)
            std::abort();
    }
    return 0;
}
