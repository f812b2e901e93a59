// Any bytes through the reader and through the earlier reader built on
// simdjson's tree: both must accept the same texts and read them to the
// same look and the same tree (compared through the writer, so key order,
// equal keys and every number are compared exactly, and as held values).
#include "recipe/json.h"
#include "recipe/look.h"
#include "reference_reader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto look = parse_look(text);
    const auto before = reference_parse_look(text);
    if (bool(look) != bool(before))
        std::abort();
    if (look && (json_text(*look) != json_text(*before) || !(*look == *before) || valid(*look) != valid(*before)))
        std::abort();
    const auto tree = parse_json(text);
    const auto tree_before = reference_parse_json(text);
    if (bool(tree) != bool(tree_before) || (tree && json_text(*tree) != json_text(*tree_before)))
        std::abort();
    return 0;
}
