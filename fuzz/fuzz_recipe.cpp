// Any bytes as a recipe file: parse, validate, write and read back. Whatever
// parses must survive the round trip unchanged, and the look and the plain
// JSON tree read from the same text must agree on every answer.
#include "recipe/json.h"
#include "recipe/look.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto look = parse_look(text);
    const auto tree = parse_json(text);
    if (bool(look) != (tree && tree->isObject()))
        std::abort();
    if (!look)
        return 0;
    const bool ok = valid(*look);
    const QByteArray written = json_text(*look);
    if (valid(*tree) != ok || json_text(*tree) != written || json_text(look->to_json()) != written)
        std::abort();
    const auto back = parse_look(written);
    if (!back || valid(*back) != ok || json_text(*back) != written || !(*back == *look))
        std::abort();
    return 0;
}
