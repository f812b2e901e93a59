#include "recipe/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

void write_string(QByteArray& out, const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    out += '"';
    static const char hex[] = "0123456789abcdef";
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) {
                const char esc[6] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 15]};
                out.append(esc, 6);
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void write_number(QByteArray& out, double d)
{
    if (!std::isfinite(d)) {
        // JSON has no spelling for these; they never come from a parsed file.
        out += "null";
        return;
    }
    char buf[32];
    // Shortest text that reads back to the same double.
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, int(r.ptr - buf));
}

void write_value(QByteArray& out, const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out += "null"; break;
    case QJsonValue::Bool: out += v.toBool() ? "true" : "false"; break;
    case QJsonValue::Double: write_number(out, v.toDouble()); break;
    case QJsonValue::String: write_string(out, v.toString()); break;
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue& e : v.toArray()) {
            if (!first)
                out += ',';
            first = false;
            write_value(out, e);
        }
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        // UTF-8 byte order is code-point order.
        std::vector<std::pair<QByteArray, QJsonObject::const_iterator>> keys;
        keys.reserve(size_t(o.size()));
        for (auto it = o.begin(); it != o.end(); ++it)
            keys.emplace_back(it.key().toUtf8(), it);
        std::sort(keys.begin(), keys.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        out += '{';
        bool first = true;
        for (const auto& [name, it] : keys) {
            if (!first)
                out += ',';
            first = false;
            write_string(out, it.key());
            out += ':';
            write_value(out, it.value());
        }
        out += '}';
        break;
    }
    }
}

} // namespace

QByteArray json_text(const QJsonValue& value)
{
    QByteArray out;
    write_value(out, value);
    return out;
}

std::optional<QJsonValue> parse_json(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    return std::nullopt;
}
