#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

class Look;

// The JSON conventions of every file the app writes: compact UTF-8, the keys
// of every map in ascending code-point order, numbers written so they read
// back to the same 64-bit real. Qt's own writer orders keys by UTF-16 code
// units, which puts characters outside the BMP before U+E000..U+FFFF, so the
// text is written here.

QByteArray json_text(const QJsonValue& value);
inline QByteArray json_text(const QJsonObject& object) { return json_text(QJsonValue(object)); }
// The same bytes as json_text(look.to_json()), without building Qt values.
QByteArray json_text(const Look& look);

// The reader (json_read.cpp) reads the text once, front to back, into what
// is asked for, with no tree of the whole text in between. It is strict
// RFC 8259 JSON: invalid escapes, raw control characters in strings, numbers
// such as ".5", "1." or "1.e3", lone surrogates, numbers beyond the 64-bit
// real range, invalid UTF-8 and text after the value all make a text that
// does not parse. Numbers read as the nearest 64-bit real (one too small for
// a real reads as zero), whole numbers of any length too. A leading UTF-8 byte
// order mark is skipped; when a map has a key twice, the last one counts.
// Maps and lists may nest JSON_MAX_DEPTH deep (the outermost counts as one).
constexpr int JSON_MAX_DEPTH = 1024;
// How far under a file's top a look is held at most: a gallery entry's look
// stands in the store's map, its "book" list and the entry's map (a recipe's
// look, a preset's params and the try-on's look stand higher).
constexpr int LOOK_STORE_LEVELS = 3;
// So a look nests at most this deep, its own map counting as one: whatever
// the import takes stays readable in every file that holds it.
constexpr int LOOK_MAX_DEPTH = JSON_MAX_DEPTH - LOOK_STORE_LEVELS;

// A whole JSON text whose top level is a map or a list, as Qt values. Every
// number reads back as a real.
std::optional<QJsonValue> parse_json(QByteArrayView text);
// A whole JSON text whose top level is a map, as a look (or a recipe: its
// "avatar" map is held as a look too). Every number is a real.
std::optional<Look> parse_look(QByteArrayView text);

// True when some map of a JSON text that parses holds a key twice (the
// reader keeps the last): a store whose text does has lost the earlier.
bool has_repeated_keys(QByteArrayView text);

// True when `size` bytes at `text` are valid UTF-8: no overlong forms,
// surrogates, code points beyond U+10FFFF or sequences cut short.
bool valid_utf8(const char* text, size_t size);
