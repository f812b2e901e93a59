#pragma once

#include "recipe/look.h"

#include <QByteArray>
#include <QJsonValue>
#include <optional>

// The earlier reader, built on simdjson's tree: what parse_json and
// parse_look answered before they read the text themselves. The reader of
// our own must answer every text exactly as this one does.
std::optional<QJsonValue> reference_parse_json(const QByteArray& text);
std::optional<Look> reference_parse_look(const QByteArray& text);
