// Any bytes through the editable PNG codec: inspection, decode and encode must
// answer with a record, never crash, hang or allocate without bound.
#include "recipe/look.h"
#include "recipe/recipe_png.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Mutations almost never keep a chunk's CRC right, which would stop every
// run at the CRC check; a second pass with the CRCs repaired reaches the
// checks behind it.
QByteArray with_crcs_fixed(QByteArray png)
{
    qint64 offset = 8;
    while (offset + 12 <= png.size()) {
        const qint64 end = offset + 8 + recipe_png::_read_u32(png, offset);
        if (end + 4 > png.size())
            break;
        recipe_png::_put_u32(png, end, recipe_png::_crc(png, offset + 4, end));
        offset = end + 4;
    }
    return png;
}

void exercise(const QByteArray& png)
{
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
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray png(reinterpret_cast<const char*>(data), qsizetype(size));
    exercise(png);
    if (png.size() >= 8)
        exercise(with_crcs_fixed(png));
    return 0;
}
