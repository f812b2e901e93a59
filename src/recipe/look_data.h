#pragma once

// The insides of Look and Mark, shared by the files of src/recipe/ that read,
// write and check them. Nothing outside src/recipe/ includes this.

#include "recipe/look.h"

#include <QByteArray>
#include <QSharedData>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// QString's own order is by UTF-16 units, which puts characters outside the
// BMP before U+E000..U+FFFF; every map of a file is written in code-point
// order, so the maps are kept in that order.
struct CodePointLess {
    bool operator()(const QString& a, const QString& b) const;
};

struct InkData;

// One JSON value as the look holds it.
struct JValue {
    enum Kind : unsigned char {
        Null,
        Bool,
        Number,
        Text,
        Json, // a map or list kept as its compact text (`json`)
        Map,  // a map held as a look of its own (`look`)
        Ink,  // the typed "ink" map (`ink`)
    };
    Kind kind = Null;
    bool flag = false; // Bool: the value; Number: read from JSON text (a real)
    double number = 0;
    QString text;
    QByteArray json;
    Look look;
    std::shared_ptr<InkData> ink;

    static JValue null() { return {}; }
    static JValue boolean(bool b)
    {
        JValue v;
        v.kind = Bool;
        v.flag = b;
        return v;
    }
    static JValue num(double n, bool real)
    {
        JValue v;
        v.kind = Number;
        v.number = n;
        v.flag = real;
        return v;
    }
    static JValue string(QString s)
    {
        JValue v;
        v.kind = Text;
        v.text = std::move(s);
        return v;
    }
    static JValue raw(QByteArray text)
    {
        JValue v;
        v.kind = Json;
        v.json = std::move(text);
        return v;
    }
    bool is_object() const { return kind == Map || kind == Ink || (kind == Json && json.startsWith('{')); }
};

bool operator==(const JValue& a, const JValue& b);

// One entry of "ink": a list of marks, or any other value kept as it is.
struct InkEntry {
    bool is_list = true;
    QList<Mark> marks;
    JValue other;
};

struct InkData {
    std::map<QString, InkEntry, CodePointLess> layers;
};

using ValueMap = std::map<QString, JValue, CodePointLess>;

struct LookData : QSharedData {
    ValueMap values;
};

struct MarkData : QSharedData {
    unsigned has = 0;    // Mark::Field bits of the typed fields present
    bool is_map = true;  // false: `extra` holds the element under an empty key
    bool mirror = false;
    bool edge = false;
    double radius = 0;
    double mosaic = 0;
    double feather = 0;
    QString tool;
    QString color;
    QString fill;
    QList<QPointF> points;
    // Every other field, and known fields of another type, in code-point order.
    std::vector<std::pair<QString, JValue>> extra;
};

// Copy-on-write for the shared_ptr payloads.
template <class T>
T& detach(std::shared_ptr<T>& p)
{
    if (p.use_count() != 1)
        p = std::make_shared<T>(*p);
    return *p;
}

struct LookAccess {
    static const ValueMap& values(const Look& l) { return l.d->values; }
    static ValueMap& values(Look& l) { return l.d->values; }
    static const MarkData& data(const Mark& m) { return *m.d; }
    static MarkData& data(Mark& m) { return *m.d; }
};

// A Qt map of `fields` (distinct keys, in any order). QJsonObject keeps its
// keys sorted by UTF-16 units and moves every later key on an insert, so it
// is built from its keys in that order, each appended at its end.
QJsonObject qt_object(std::vector<std::pair<QString, QJsonValue>> fields);

// Conversions between the held form and Qt's JSON values.
JValue jvalue_from_qt(const QString& key, const QJsonValue& value, bool numbers_read);
QJsonValue jvalue_to_qt(const JValue& value);

// The writer's output: a byte buffer written through a raw pointer, since
// a heavy look is millions of small pieces.
class JsonOut {
public:
    char* room(qsizetype n)
    {
        if (end_ - at_ < n)
            grow(n);
        return at_;
    }
    void done(char* to) { at_ = to; }
    void append(const char* s, qsizetype n)
    {
        std::memcpy(room(n), s, size_t(n));
        at_ += n;
    }
    JsonOut& operator+=(char c)
    {
        *room(1) = c;
        ++at_;
        return *this;
    }
    JsonOut& operator+=(const char* s)
    {
        append(s, qsizetype(std::strlen(s)));
        return *this;
    }
    JsonOut& operator+=(const QByteArray& b)
    {
        append(b.constData(), b.size());
        return *this;
    }
    qsizetype size() const { return at_ ? at_ - buf_.constData() : 0; }
    // Bytes that may be read at data(), written or not.
    qsizetype readable() const { return buf_.size(); }
    // The bytes written so far; moves when the buffer grows.
    char* data() { return buf_.data(); }
    // Drops everything after the first `n` bytes.
    void truncate(qsizetype n)
    {
        if (at_)
            at_ = buf_.data() + n;
    }
    // The text is likely to reach about `size` bytes: once it outgrows a
    // small buffer, the buffer is grown to that at once. Growing by doubling
    // copies the text each time where the allocator cannot grow it in place,
    // and the old buffers' pages stay with the process; pages of the room
    // that are never written cost nothing.
    void expect(qsizetype size) { expected_ = size; }
    // The text, without the room grown for more (kept values live long).
    QByteArray take()
    {
        const qsizetype size = at_ ? at_ - buf_.data() : 0;
        buf_.truncate(size);
        if (buf_.capacity() - size > size / 8 + 64)
            buf_.squeeze();
        at_ = end_ = nullptr;
        return std::move(buf_);
    }

private:
    void grow(qsizetype n)
    {
        const qsizetype used = at_ ? at_ - buf_.data() : 0;
        qsizetype size = std::max<qsizetype>(std::max<qsizetype>(used + n, 2 * buf_.size()), 256);
        if (size > SMALL && size < expected_)
            size = expected_;
        buf_.resize(size);
        at_ = buf_.data() + used;
        end_ = buf_.data() + buf_.size();
    }
    static constexpr qsizetype SMALL = 64 * 1024;
    QByteArray buf_;
    char* at_ = nullptr;
    char* end_ = nullptr;
    qsizetype expected_ = 0;
};

// The writer's pieces, shared by the Qt and the held forms.
void write_json_string(JsonOut& out, const char* utf8, qsizetype size);
void write_json_string(JsonOut& out, const QString& s);
void write_json_number(JsonOut& out, double d);
void write_jvalue(JsonOut& out, const JValue& value);
void write_look(JsonOut& out, const Look& look);
void write_mark(JsonOut& out, const Mark& mark);

// Rule 7 of `valid` on the text of a "warp" value: a map of maps of pairs
// of numbers.
bool json_text_is_warp(const QByteArray& text);

// The known mark fields, in code-point order of their names.
struct KnownMarkField {
    const char* name;
    Mark::Field field;
};
extern const KnownMarkField MARK_FIELDS[9];
// The known field of that name, 0 when there is none.
Mark::Field mark_field(const char* name, qsizetype size);
