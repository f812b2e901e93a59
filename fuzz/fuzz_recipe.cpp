// Any bytes as a recipe file: parse, validate, write and read back. Whatever
// parses must survive the round trip unchanged.
#include "recipe/json.h"
#include "recipe/look.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto parsed = parse_json(text);
    if (!parsed)
        return 0;
    const bool ok = valid(*parsed);
    const QByteArray written = json_text(*parsed);
    const auto back = parse_json(written);
    if (!back || valid(*back) != ok || json_text(*back) != written)
        std::abort();
    return 0;
}
