// Our strict reader against Qt's lax one: whatever ours accepts, Qt accepts
// too, and both read it to the same value (compared through the writer, so
// key order, duplicate keys and every number are compared exactly), but for
// the one place where Qt loses text.
#include "recipe/json.h"
#include "recipe/look.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto ours = parse_json(text);
    if (!ours)
        return 0;
    // Qt's reader drops U+FEFF at the start of a string; ours keeps it.
    if (text.indexOf("\xEF\xBB\xBF", 1) >= 0)
        return 0;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        std::abort();
    const QJsonValue qt = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    const QByteArray expected = json_text(qt);
    if (json_text(*ours) != expected)
        std::abort();
    if (ours->isObject() && json_text(*parse_look(text)) != expected)
        std::abort();
    return 0;
}
