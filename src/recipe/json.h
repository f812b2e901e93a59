#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

// The JSON conventions of every file the app writes: compact UTF-8, the keys
// of every map in ascending code-point order, numbers written so they read
// back to the same 64-bit real. Qt's own writer orders keys by UTF-16 code
// units, which puts characters outside the BMP before U+E000..U+FFFF, so the
// text is written here.

QByteArray json_text(const QJsonValue& value);
inline QByteArray json_text(const QJsonObject& object) { return json_text(QJsonValue(object)); }

// Parses a whole JSON text whose top level is a map or a list. Every number
// reads back as a real (QJsonValue::isDouble is true for all of them).
std::optional<QJsonValue> parse_json(const QByteArray& text);
