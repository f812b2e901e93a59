/*
 * Checks that read_store, which keeps looks and marks in their own form at given places, agrees
 * with parse_json on the same text. The main measure is json_text: both results are written out
 * and must match byte for byte, and a text that one reader refuses must be refused by the other.
 * The data functions fill tables of texts, and held_places walks both trees side by side to see
 * where looks and marks ended up. The later tests run seeded random edits, values built by hand,
 * and a look with tens of thousands of shuffled keys.
 */
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/store_json.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>

#define S QStringLiteral

using Paths = QList<QStringList>;

namespace {

// Every look and marks list in the tree, as "path=look" or "path=marks",
// with the Qt value found at the same path of `qt`; checks each against how
// the Qt path reads it (Look::from_read_json, Mark::from_json).
void held_places(const StoreValue& v, const QJsonValue& qt, const QString& path, QStringList& found)
{
    // The walk stops at a look or a marks list, so nothing inside one is reported as a place of
    // its own.
    switch (v.kind()) {
    case StoreValue::LookMap: {
        found << path + S("=look");
        const Look expected = Look::from_read_json(qt.toObject());
        QVERIFY2(v.to_look() == expected, qPrintable(path));
        // is_real is compared key by key as well, so a difference there shows even where the two
        // looks compare equal.
        for (const QString& key : expected.keys())
            QVERIFY2(v.to_look().is_real(key) == expected.is_real(key), qPrintable(path + S("/") + key));
        return;
    }
    case StoreValue::Marks: {
        found << path + S("=marks");
        const QJsonArray list = qt.toArray();
        // Sizes must match before the loop indexes to_marks() by the Qt list's length. A failed
        // check returns from this call only; the calling walk goes on to the next item.
        QCOMPARE(v.to_marks().size(), list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            QVERIFY2(v.to_marks()[i] == Mark::from_json(list[i]), qPrintable(path));
        return;
    }
    case StoreValue::List:
        // List items are named by index, giving paths such as "/book/0/look". Places are matched
        // with "*" instead, so these paths are only for comparing and for messages.
        for (size_t i = 0; i < v.items().size(); ++i)
            held_places(v.items()[i], qt.toArray().at(qsizetype(i)), path + S("/%1").arg(i), found);
        return;
    case StoreValue::Map:
        for (const auto& [key, value] : v.members())
            held_places(value, qt.toObject().value(key), path + S("/") + key, found);
        return;
    default: return;
    }
}

const QByteArray INKED_LOOK =
    R"({"ink":{"face":[{"color":"#e686a3ff","points":[[1,2],[3,4]],"radius":4,"tool":"画笔"}]},"zoom":1,"hue":52.5,"warp":{"style":{"3":[15,5]}}})";
// Only the first entry is a full mark. The object with a numeric tool and the bare 7 must still
// count as entries, so the held list has three marks, each equal to what Mark::from_json makes of
// it.
const QByteArray MARKS = R"([{"color":"#fff","points":[[1,2]],"radius":4,"tool":"画笔"},{"tool":5},7])";

} // namespace

class TestStoreJson : public QObject {
    Q_OBJECT
private slots:
    void looks_held_at_their_places_data();
    void looks_held_at_their_places();
    void reads_as_the_qt_path_reads_data();
    void reads_as_the_qt_path_reads();
    void edited_texts_read_as_the_qt_path_reads();
    void values_built_and_edited();
    void unsorted_keys_in_a_stored_look();
};

void TestStoreJson::looks_held_at_their_places_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Paths>("looks");
    QTest::addColumn<Paths>("marks");
    QTest::addColumn<QStringList>("held");
    // A "*" step stands for any item of a list, as here, or any member of a map, as in the
    // "profiles" row.
    const Paths book{{S("book"), S("*"), S("look")}};
    // The look of "b" is the number 5, so it stays a plain value, while the empty object of "c" is
    // still held as a look. Hence places 0 and 2.
    QTest::newRow("gallery")
        << R"({"best":3,"book":[{"id":"a","look":)" + INKED_LOOK +
               R"(,"name":"x"},{"id":"b","look":5,"name":"y"},{"id":"c","look":{},"name":"z"}],"meetings":{"a":2},"relations":{}})"
        << book << Paths() << QStringList{S("/book/0/look=look"), S("/book/2/look=look")};
    // In the second item the kinds are swapped: marks is an object and params a list. Neither fits
    // its place, so item 1 adds nothing to the held list.
    QTest::newRow("presets")
        << R"([{"group":"face","marks":)" + MARKS + R"(,"params":{"backWidth":125,"hidden":{"face":true}}},{"marks":{"a":1},"params":[1]}])"
        << Paths{{S("*"), S("params")}} << Paths{{S("*"), S("marks")}}
        << QStringList{S("/0/marks=marks"), S("/0/params=look")};
    QTest::newRow("any member of a map")
        << R"({"profiles":{"p1":{"look":)" + INKED_LOOK + R"(},"p2":{"look":{"a":1},"other":{}}}})"
        << Paths{{S("profiles"), S("*"), S("look")}} << Paths()
        << QStringList{S("/profiles/p1/look=look"), S("/profiles/p2/look=look")};
    QTest::newRow("a look's insides stay the look's")
        << QByteArray(R"({"book":[{"look":{"book":[{"look":{}}],"look":{"a":1}}}]})") << book << Paths()
        << QStringList{S("/book/0/look=look")};
    // An empty path names the root, so the place found is "=look" with no path before it.
    QTest::newRow("the whole text as a look") << INKED_LOOK << Paths{QStringList()} << Paths()
                                              << QStringList{S("=look")};
    QTest::newRow("no places") << R"({"book":[{"look":)" + INKED_LOOK + "}]}" << Paths() << Paths() << QStringList();
    // Three looks are written but one is held: the second "book" replaces the first with both its
    // looks, which leaves {"c":3}.
    QTest::newRow("equal keys: the last look counts")
        << QByteArray(R"({"book":[{"look":{"a":1},"look":{"b":2}}],"book":[{"look":{"c":3}}]})") << book << Paths()
        << QStringList{S("/book/0/look=look")};
    QTest::newRow("keys out of order")
        << R"({"z":[1],"book":[{"name":"x","look":)" + INKED_LOOK + R"(,"id":"a"}],"a":{"y":1,"x":2}})" << book
        << Paths() << QStringList{S("/book/0/look=look")};
    QTest::newRow("a key with escapes names its place")
        << QByteArray(R"({"b\u006fok":[{"l\u006fok":{"a":1}}]})") << book << Paths() << QStringList{S("/book/0/look=look")};
}

void TestStoreJson::looks_held_at_their_places()
{
    QFETCH(QByteArray, text);
    QFETCH(Paths, looks);
    QFETCH(Paths, marks);
    QFETCH(QStringList, held);
    const std::optional<StoreValue> store = read_store(text, {looks, marks});
    QVERIFY(store);
    const std::optional<QJsonValue> qt = parse_json(text);
    QVERIFY(qt);
    QStringList found;
    held_places(*store, *qt, QString(), found);
    QCOMPARE(found, held);
    // Written back as the Qt tree of the same text is.
    QCOMPARE(json_text(*store), json_text(*qt));
    // The trip through Qt values must lose nothing either; from_qt is given no places.
    QCOMPARE(json_text(StoreValue::from_qt(store->to_qt())), json_text(*qt));
}

void TestStoreJson::reads_as_the_qt_path_reads_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty map") << QByteArray("{}");
    QTest::newRow("empty list") << QByteArray("[]");
    QTest::newRow("byte order mark and space") << QByteArray("\xef\xbb\xbf [ 1 , { \"a\" : null } ]\n");
    QTest::newRow("every kind") << QByteArray(R"({"a":[null,true,false,"",{},[],0.5,-0,1e300],"b":"\u00e9\ud83d\ude00"})");
    QTest::newRow("equal keys deep") << QByteArray(R"({"a":{"x":1,"x":2},"a":{"y":[{"k":1,"k":2}]}})");
    // The keys are U+1F600, U+FF01 and U+E000. By code point the first sorts last, but by UTF-16
    // units it sorts first, as its lead surrogate is D83D. A reader that sorts the other way would
    // write the members in a different order.
    QTest::newRow("keys outside the BMP") << QByteArray("{\"\xf0\x9f\x98\x80\":1,\"\xef\xbc\x81\":2,\"\xee\x80\x80\":3}");
    QTest::newRow("a number") << QByteArray("1");
    QTest::newRow("a text") << QByteArray("\"x\"");
    QTest::newRow("cut short") << QByteArray(R"({"book":[{"look":{"a":1}])");
    QTest::newRow("a bad look") << QByteArray(R"({"book":[{"look":{"ink":{"face":[{"points":[[1,02]]}]}}}]})");
    QTest::newRow("a bad escape in a look") << QByteArray(R"({"book":[{"look":{"a":"\x"}}]})");
    // Four containers are already open around the brackets: the root, the book list, its item and
    // the look. With JSON_MAX_DEPTH - 3 more the depth is one past the limit; the next row, with -
    // 4, lands exactly on it.
    QTest::newRow("too deep inside a look")
        << "{\"book\":[{\"look\":{\"a\":" + QByteArray(JSON_MAX_DEPTH - 3, '[') + QByteArray(JSON_MAX_DEPTH - 3, ']') + "}}]}";
    QTest::newRow("as deep as may be inside a look")
        << "{\"book\":[{\"look\":{\"a\":" + QByteArray(JSON_MAX_DEPTH - 4, '[') + QByteArray(JSON_MAX_DEPTH - 4, ']') + "}}]}";
    QTest::newRow("text after") << QByteArray("{} x");
}

void TestStoreJson::reads_as_the_qt_path_reads()
{
    QFETCH(QByteArray, text);
    const StorePlaces places{{{S("book"), S("*"), S("look")}}, {}};
    const std::optional<StoreValue> store = read_store(text, places);
    const std::optional<QJsonValue> qt = parse_json(text);
    // Only agreement is asked for, so a row does not say whether its text is readable. The trees
    // are compared only when there is one to compare.
    QCOMPARE(bool(store), bool(qt));
    if (qt)
        QCOMPARE(json_text(*store), json_text(*qt));
}

void TestStoreJson::edited_texts_read_as_the_qt_path_reads()
{
    const QByteArray seed = R"({"best":3,"book":[{"id":"a","look":)" + INKED_LOOK +
                            R"(,"name":"露娜"},{"id":"b","look":{"avatar":{"x":[1,{"b":1,"a":2}]}},"name":"y"}],"meetings":{"a":2}})";
    // The marks place lies below the look place, so the same "face" list is named by both rules
    // while the written text must still match.
    const StorePlaces places{{{S("book"), S("*"), S("look")}}, {{S("book"), S("*"), S("look"), S("ink"), S("face")}}};
    // Besides structure and place names, the pieces include a number beyond the range of a double
    // and a lone first byte of a two-byte UTF-8 sequence.
    const QByteArray pieces[] = {"{", "}", "[", "]", ",", ":", "\"", "\\", "look", "book", "ink", "1e400", " ", "\xc3"};
    // A fixed seed keeps a failure repeatable.
    QRandomGenerator rng(12);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray text = seed;
        // The bound is drawn anew at each check: the first edit always happens, a second follows
        // half the time, and a third never can, since 2 is not below 1 + 1.
        for (int e = 0; e < 1 + int(rng.bounded(2)); ++e) {
            // The position may equal the size, where an insert appends and a remove does nothing.
            // At most six bytes are ever removed, so the text never becomes empty and the draw
            // below always has a range.
            const int at = int(rng.bounded(int(text.size()) + 1));
            switch (rng.bounded(3)) {
            case 0: text.remove(at, 1 + int(rng.bounded(3))); break;
            case 1: text.insert(at, pieces[rng.bounded(int(std::size(pieces)))]); break;
            default: text.insert(at, text.mid(int(rng.bounded(int(text.size()))), 1 + int(rng.bounded(10))));
            }
        }
        const std::optional<StoreValue> store = read_store(text, places);
        const std::optional<QJsonValue> qt = parse_json(text);
        QVERIFY2(bool(store) == bool(qt), text.constData());
        if (qt) {
            QVERIFY2(json_text(*store) == json_text(*qt), text.constData());
            ++read;
        }
    }
    // Both readable and unreadable edits were met.
    QVERIFY(read > 300 && read < 2700);
}

void TestStoreJson::values_built_and_edited()
{
    StoreValue v;
    QVERIFY(v.is_undefined());
    QCOMPARE(json_text(v), QByteArray("null"));
    // The first insert turns the undefined value into a map; append does the same for a list
    // further down.
    v.insert(S("😀"), StoreValue(1.0));
    v.insert(S("！"), StoreValue(S("text")));
    v.insert(S("b"), StoreValue(true));
    v.insert(S("a"), StoreValue(nullptr));
    v.insert(S("b"), StoreValue(false)); // replaces
    QVERIFY(v.is_map());
    // Members come out by code point, not in insertion order: U+FF01 stands before U+1F600, though
    // UTF-16 order would swap them.
    QCOMPARE(json_text(v), QString(S("{\"a\":null,\"b\":false,\"！\":\"text\",\"😀\":1}")).toUtf8());
    QVERIFY(v.contains(S("a")));
    QVERIFY(!v.contains(S("c")));
    QVERIFY(v[S("c")].is_undefined());
    QCOMPARE(v[S("😀")].to_number(), 1.0);
    // A value of another kind gives back the caller's fallback; null counts as another kind for
    // to_bool too, two lines on.
    QCOMPARE(v[S("！")].to_number(-1), -1.0);
    QCOMPARE(v[S("！")].to_text(), S("text"));
    QCOMPARE(v[S("b")].to_bool(true), false);
    QCOMPARE(v[S("a")].to_bool(true), true);
    v.remove(S("！"));
    v.remove(S("none"));
    QCOMPARE(json_text(v), QString(S("{\"a\":null,\"b\":false,\"😀\":1}")).toUtf8());

    StoreValue list;
    list.append(StoreValue(Look{{S("style"), S("bob")}, {S("backWidth"), 125}}));
    list.append(StoreValue(QList<Mark>{Mark::from_json(QJsonObject{{S("tool"), S("画笔")}})}));
    // Pairs may come unsorted and repeated: "b" is given as 1 and then 3, and the text below has
    // "a" first and "b" as 3.
    list.append(StoreValue::map({{S("b"), StoreValue(1.0)}, {S("a"), StoreValue(2.0)}, {S("b"), StoreValue(3.0)}}));
    QVERIFY(list.is_list());
    QCOMPARE(list.items().size(), size_t(3));
    QCOMPARE(list.items()[0].to_look().value(S("style")).toString(), S("bob"));
    QVERIFY(list.items()[1].to_look().isEmpty());
    QCOMPARE(list.items()[1].to_marks().first().tool(), S("画笔"));
    const QByteArray text = R"([{"backWidth":125,"style":"bob"},[{"tool":"画笔"}],{"a":2,"b":3}])";
    QCOMPARE(json_text(list), text);
    // Through Qt values and back, and read back from its text.
    QCOMPARE(json_text(StoreValue::from_qt(list.to_qt())), text);
    const std::optional<StoreValue> back = read_store(text, {{{S("0")}}, {}});
    QVERIFY(back);
    QCOMPARE(json_text(*back), text);
    QCOMPARE(*back, StoreValue::from_qt(list.to_qt()));
    QVERIFY(*back != list); // the look is held as a map there: no look place matches an index
    QVERIFY(v.items().empty());
    QVERIFY(list.members().empty());
}

void TestStoreJson::unsorted_keys_in_a_stored_look()
{
    // A look's free map of many keys, shuffled and some twice, in a gallery:
    // read and written as the sorted map with the last of equal keys. Enough
    // keys that the sorted map is gathered by several threads.
    QStringList keys;
    // Padding to six digits makes text order the same as number order, from k000000 to k079999.
    for (int i = 0; i < 80000; ++i)
        keys << S("k%1").arg(i, 6, 10, QLatin1Char('0'));
    // The first 12000 keys occur twice, giving 92000 members in the text.
    QStringList order = keys + keys.mid(0, 12000);
    std::shuffle(order.begin(), order.end(), QRandomGenerator(5));
    QByteArray map = "{";
    std::map<QString, int> last;
    for (int i = 0; i < order.size(); ++i) {
        // Each value is the member's position in the text, so the copies of a key differ and the
        // later one has the larger number. A key at positions 10 and 500 must be read as 500,
        // which is what last keeps by overwriting.
        map += (i ? ",\"" : "\"") + order[i].toUtf8() + "\":" + QByteArray::number(i);
        last[order[i]] = i;
    }
    map += "}";
    QByteArray sorted = "{";
    for (const auto& [key, value] : last)
        sorted += (sorted.size() > 1 ? ",\"" : "\"") + key.toUtf8() + "\":" + QByteArray::number(value);
    sorted += "}";
    const std::optional<StoreValue> store =
        read_store("{\"book\":[{\"look\":{\"free\":" + map + "}}]}", {{{S("book"), S("*"), S("look")}}, {}});
    QVERIFY(store);
    const Look look = (*store)[S("book")].items().at(0)[S("look")].to_look();
    QCOMPARE(json_text(look), "{\"free\":" + sorted + "}");
}

// Runs without a GUI application. The moc file is included after it because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStoreJson)
#include "test_store_json.moc"
