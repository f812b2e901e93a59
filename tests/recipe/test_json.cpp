/*
 * Checks the JSON code from several sides: what text it accepts, what canonical text it writes,
 * whether its UTF-8 check is right and whether it finds repeated keys. Tables of texts feed
 * parse_look and parse_json, and the results go back through json_text, where keys stand in
 * code-point order and the last of equal keys wins. For edge cases and random edits the judge is a
 * second pair of readers, called through compare_readings, which takes one text and demands the
 * same outcome from both. Other judges are a Python process, maps built by the tests themselves
 * and a plain UTF-8 decoder written from the definition. Apart from the shuffles in
 * maps_in_any_key_order_data, the random inputs come from fixed seeds, so a failing input comes
 * back on the next run.
 */
#include "recipe/json.h"
#include "recipe/look.h"
#include "reference_reader.h"

#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <QRandomGenerator>
#include <algorithm>
#include <limits>
#include <map>

// QStringLiteral builds its data at compile time, so S takes a string literal and not a variable.
// Text known only at run time is added with arg() or built as a QByteArray.
#define S QStringLiteral

// Qt Test finds the private slots through the meta-object and runs them in the order they are
// declared. A slot whose name ends in _data is not a test: it runs before the slot of the same
// name without the suffix and fills its rows. Renaming one of a pair without the other cuts the
// test off from its table.
class TestJson : public QObject {
    Q_OBJECT
private slots:
    void keys_in_code_point_order();
    void text_forms_data();
    void text_forms();
    void reals_read_back_exactly();
    void numbers_read_back_as_reals();
    void rejects_bad_text_data();
    void rejects_bad_text();
    void refuses_what_is_not_json_data();
    void refuses_what_is_not_json();
    void reads_and_writes_back_data();
    void reads_and_writes_back();
    void independent_reader_agrees();
    void maps_in_any_key_order_data();
    void maps_in_any_key_order();
    void large_maps_in_any_key_order_data();
    void large_maps_in_any_key_order();
    void agrees_with_earlier_reader_data();
    void agrees_with_earlier_reader();
    void mutated_texts_agree_with_earlier_reader();
    void long_mark_lists_agree_with_earlier_reader();
    void points_in_long_lists_data();
    void points_in_long_lists();
    void utf8_check_data();
    void utf8_check();
    void utf8_check_agrees_with_definition();
    void repeated_keys_data();
    void repeated_keys();
};

namespace {

// What one text reads to, through both entry points, in every form a caller
// can tell apart: whether it parses, the text it writes back, the look's
// answer to `valid`, which top-level numbers are reals, and the marks.
struct Reading {
    // True when the reader returned a value. When it is false, look_text, valid, reals and held
    // keep their defaults, so two readers that both refuse a text compare equal.
    bool look = false;
    bool tree = false;
    QByteArray look_text;
    QByteArray tree_text;
    bool valid = false;
    // In the order keys() gives them. The lists are compared element by element, so a different
    // key order fails as well as a different set of reals.
    QStringList reals;
    Look held;
};

// Takes finished results and not the text, so both readers' results pass through the same
// json_text, valid and is_real. A difference between two Readings therefore comes from what was
// read and not from how it was examined.
Reading reading(const std::optional<Look>& look, const std::optional<QJsonValue>& tree)
{
    Reading r;
    r.look = bool(look);
    r.tree = bool(tree);
    if (look) {
        r.look_text = json_text(*look);
        r.valid = valid(*look);
        for (const QString& key : look->keys())
            if (look->is_real(key))
                r.reals << key;
        r.held = *look;
    }
    // The tree is handled apart from the look because one entry point may accept a text that the
    // other refuses; each answer is compared for itself.
    if (tree)
        r.tree_text = json_text(*tree);
    return r;
}

// Fails the test, naming the text, where the two readings differ.
void compare_readings(const QByteArray& text)
{
    // Both sides read the same bytes. No expected outcome is given here, so a text that both
    // readers refuse passes; a test that needs acceptance has to check it separately.
    const Reading ours = reading(parse_look(text), parse_json(text));
    const Reading before = reading(reference_parse_look(text), reference_parse_json(text));
    // Percent-encoding turns control bytes, NUL and broken UTF-8 into printable ASCII, while the
    // listed JSON punctuation stays readable. The cut at 200 bytes keeps messages short, so an
    // edit further on in a long text is not visible in them. The array is a named variable because
    // the checks below point into its data.
    const QByteArray shown = text.left(200).toPercentEncoding(" {}[]:,\"");
    // QVERIFY2 returns from this function and not from the test that called it. Callers that loop
    // must ask QTest::currentTestFailed() after each call, or they go on with further texts after
    // a failure.
    QVERIFY2(ours.look == before.look, shown.constData());
    QVERIFY2(ours.tree == before.tree, shown.constData());
    QVERIFY2(ours.look_text == before.look_text, shown.constData());
    QVERIFY2(ours.tree_text == before.tree_text, shown.constData());
    QVERIFY2(ours.valid == before.valid, shown.constData());
    QVERIFY2(ours.reals == before.reals, shown.constData());
    // Marks compare field by field, typed or kept as written.
    QVERIFY2(ours.held == before.held, shown.constData());
    // The marks of each ink layer under `avatar` are fetched from both looks and compared as well.
    // The layers are those of the earlier reading; the comparison of the whole looks above has
    // already passed at this point.
    for (const QString& layer : before.held.sub_look(S("avatar")).ink_layers())
        QVERIFY2(ours.held.sub_look(S("avatar")).marks(layer) == before.held.sub_look(S("avatar")).marks(layer),
                 shown.constData());
}

} // namespace

void TestJson::keys_in_code_point_order()
{
    // U+FF01 sorts before U+1F600 by code point, after it by UTF-16 units.
    const QJsonObject o{{S("😀"), 1}, {S("！"), 2}, {S("b"), 3}, {S("B"), 4}, {S("é"), 5}};
    // Capital B (U+0042) comes before b (U+0062), and é (U+00E9) after both: the order is by plain
    // code point, without case folding or language rules. The emoji is stored as the units D83D
    // DE00, and D83D is below FF01, so sorting by units would swap the last two keys.
    QCOMPARE(json_text(o), QByteArray("{\"B\":4,\"b\":3,\"é\":5,\"！\":2,\"😀\":1}"));
    // The order has to hold at each depth, including a map that sits inside a list, while the list
    // itself keeps its own order.
    const QJsonObject nested{{S("z"), QJsonObject{{S("y"), 1}, {S("x"), 2}}}, {S("a"), QJsonArray{QJsonObject{{S("d"), 1}, {S("c"), 2}}}}};
    QCOMPARE(json_text(nested), QByteArray("{\"a\":[{\"c\":2,\"d\":1}],\"z\":{\"x\":2,\"y\":1}}"));
}

void TestJson::text_forms_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QByteArray>("text");
    // The value is a double, but a whole value is written without a decimal point. The next row
    // shows the other side: 1e20 is written with an exponent and not as 21 digits.
    QTest::newRow("whole real as integer") << QJsonValue(125.0) << QByteArray("125");
    QTest::newRow("large whole real") << QJsonValue(1e20) << QByteArray("1e+20");
    QTest::newRow("short real") << QJsonValue(0.1) << QByteArray("0.1");
    QTest::newRow("booleans stay booleans") << QJsonValue(QJsonArray{true, false, QJsonValue()})
                                            << QByteArray("[true,false,null]");
    QTest::newRow("escapes") << QJsonValue(S("a\"b\\c\n\x01")) << QByteArray("\"a\\\"b\\\\c\\n\\u0001\"");
    QTest::newRow("raw UTF-8") << QJsonValue(S("发色🌸")) << QString(S("\"发色🌸\"")).toUtf8();
    QTest::newRow("empty containers") << QJsonValue(QJsonObject{{S("a"), QJsonArray()}, {S("b"), QJsonObject()}})
                                      << QByteArray("{\"a\":[],\"b\":{}}");
}

void TestJson::text_forms()
{
    // QFETCH looks a column up by name and type, so both must match the addColumn calls in
    // text_forms_data.
    QFETCH(QJsonValue, value);
    QFETCH(QByteArray, text);
    QCOMPARE(json_text(value), text);
}

void TestJson::reals_read_back_exactly()
{
    // Values that need many digits or sit at the edge of the range: 0.1 + 0.2 needs 17 digits
    // (0.30000000000000004), 5e-324 is the smallest positive double and 1.7976931348623157e308 the
    // largest. The literal 9007199254740993.0 is 2^53 + 1, which no double can hold, so the
    // compiler has already rounded it to 9007199254740992.
    const double values[] = {0.1 + 0.2, 1.0 / 3.0, 1e-300, 5e-324, 1.7976931348623157e308,
                             123456789.123456789, -2048.0000000001, 9007199254740993.0};
    for (double d : values) {
        // The number is wrapped in a list because parse_json refuses a bare number, as
        // rejects_bad_text_data shows.
        const auto back = parse_json(json_text(QJsonArray{d}));
        QVERIFY(back);
        QCOMPARE(back->toArray().at(0).toDouble(), d);
    }
}

void TestJson::numbers_read_back_as_reals()
{
    // A whole number, a boolean and a fraction side by side: 1 has to come back as a number equal
    // to 1.0, and true must stay a boolean that is_number does not count as a number.
    const auto back = parse_json(QByteArray("{\"a\":1,\"b\":true,\"c\":2.5}"));
    QVERIFY(back && back->isObject());
    const QJsonObject o = back->toObject();
    QVERIFY(o.value(S("a")).isDouble());
    QCOMPARE(o.value(S("a")), QJsonValue(1.0));
    QVERIFY(o.value(S("b")).isBool());
    QVERIFY(!is_number(o.value(S("b"))));
}

void TestJson::rejects_bad_text_data()
{
    QTest::addColumn<QByteArray>("text");
    // The first rows are broken texts. The last two are different: the JSON standard allows a
    // number or a string as a whole text, but parse_json refuses them.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << QByteArray("{\"a\":");
    QTest::newRow("trailing garbage") << QByteArray("{}x");
    QTest::newRow("bare number") << QByteArray("1");
    QTest::newRow("bare text") << QByteArray("\"x\"");
}

void TestJson::rejects_bad_text()
{
    QFETCH(QByteArray, text);
    QVERIFY(!parse_json(text));
}

void TestJson::refuses_what_is_not_json_data()
{
    // Each value stands inside a map, so both readers see it.
    QTest::addColumn<QByteArray>("value");
    // These rows are raw string literals, so the backslashes reach the reader as written: the
    // first is a JSON string holding a backslash, an x and two digits. JSON has no such escape,
    // nor one for the single quote.
    QTest::newRow("escape \\x") << QByteArray(R"("\x41")");
    QTest::newRow("escape \\'") << QByteArray(R"("\'")");
    QTest::newRow("escape \\u short") << QByteArray(R"("\u12")");
    QTest::newRow("raw control character") << QByteArray("\"a\x01b\"");
    QTest::newRow("raw tab") << QByteArray("\"a\tb\"");
    QTest::newRow("raw line break") << QByteArray("\"a\nb\"");
    QTest::newRow(".5") << QByteArray(".5");
    QTest::newRow("-.5") << QByteArray("-.5");
    QTest::newRow("1.") << QByteArray("1.");
    QTest::newRow("1.e3") << QByteArray("1.e3");
    QTest::newRow("leading zero") << QByteArray("01");
    QTest::newRow("plus sign") << QByteArray("+1");
    QTest::newRow("bare exponent") << QByteArray("1e");
    QTest::newRow("hex") << QByteArray("0x10");
    QTest::newRow("NaN") << QByteArray("NaN");
    QTest::newRow("Infinity") << QByteArray("-Infinity");
    // A number too large for a double is refused and not turned into infinity. -1.8e308 lies just
    // past the largest magnitude, about 1.7977e308, and the row after it reaches 1e400 by digits
    // alone, without an exponent. Numbers too small are treated differently: they read as zero in
    // reads_and_writes_back.
    QTest::newRow("above the real range") << QByteArray("1e400");
    QTest::newRow("below the real range") << QByteArray("-1.8e308");
    QTest::newRow("long integer above the range") << QByteArray("1" + QByteArray(400, '0'));
    // A surrogate escape is valid only as a high one followed directly by a low one. Half a pair
    // is not a character and could not be written back as UTF-8, so it is refused in values and,
    // as one of the rows below shows, in keys.
    QTest::newRow("lone high surrogate") << QByteArray(R"("\ud83d")");
    QTest::newRow("lone low surrogate") << QByteArray(R"("\ude00")");
    QTest::newRow("high surrogate then letter") << QByteArray(R"("\ud83d\u0041")");
    QTest::newRow("lone surrogate in a key") << QByteArray(R"({"\ud800":1})");
    QTest::newRow("invalid UTF-8") << QByteArray("\"\xff\"");
    // The bytes C0 AF would decode to U+002F, the solidus, which needs one byte. ED A0 80 in the
    // next row would decode to U+D800, a surrogate. Both have well-formed lead and continuation
    // bytes, so a check of the bit patterns alone would let them pass.
    QTest::newRow("overlong UTF-8") << QByteArray("\"\xc0\xaf\"");
    QTest::newRow("UTF-8 surrogate") << QByteArray("\"\xed\xa0\x80\"");
    QTest::newRow("single quotes") << QByteArray("'a'");
    QTest::newRow("trailing comma") << QByteArray("[1,]");
    QTest::newRow("missing value") << QByteArray(R"({"a":})");
    QTest::newRow("comment") << QByteArray("/**/1");
    // The outer map counts as one level.
    QTest::newRow("nesting one deeper than the limit")
        << QByteArray(JSON_MAX_DEPTH, '[') + QByteArray(JSON_MAX_DEPTH, ']');
}

void TestJson::refuses_what_is_not_json()
{
    QFETCH(QByteArray, value);
    // Wrapping keeps each value from being refused just for standing alone at the top. It also
    // adds a level: with a limit of 3, the nesting row would be three lists inside this map, four
    // levels in all.
    const QByteArray text = "{\"a\":" + value + "}";
    QVERIFY(!parse_json(text));
    QVERIFY(!parse_look(text));
    // Repeats the check with the value as a list element, where a comma or a closing bracket
    // follows it and not a brace.
    QVERIFY(!parse_json("[" + value + "]"));
}

void TestJson::reads_and_writes_back_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("written");
    // For texts that are canonical already: reading and writing must give back the same bytes.
    // Rows that change on the way name both texts.
    const auto same = [](const char* name, const QByteArray& text) {
        QTest::newRow(name) << text << text;
    };
    // The outer map is one level and the lists are the other JSON_MAX_DEPTH - 1, so the text sits
    // exactly on the limit and has to be accepted. One more list is refused in
    // refuses_what_is_not_json.
    same("nesting at the limit",
         "{\"a\":" + QByteArray(JSON_MAX_DEPTH - 1, '[') + QByteArray(JSON_MAX_DEPTH - 1, ']') + "}");
    same("largest real", R"({"a":1.7976931348623157e+308,"b":-1.7976931348623157e+308})");
    // 5e-324 is the smallest subnormal double and 2.2250738585072014e-308 the smallest normal one.
    // Neither may collapse to zero or lose digits.
    same("smallest reals", R"({"a":5e-324,"b":2.2250738585072014e-308})");
    // 100000 is written as 1e+05, five characters against six, while 1e2 in the exponent row
    // further down comes back as 100. The exponent has a sign and at least two digits.
    same("reals", R"({"a":[0.1,0.30000000000000004,-2048.0000000001,123456.789,1e+21,1e+05]})");
    same("escapes", R"({"a":"q\"b\\n\nr\rt\tb\bf\f\u0000\u001f/"})");
    same("keys outside the BMP", "{\"a\":1,\"é\":2,\"！\":3,\"𝄞\":{\"𠀀\":[]},\"😀\":4}");
    // U+FEFF is a byte order mark only at the very start of the text. Inside a string it is an
    // ordinary character and must survive, twice in a row if it stands there twice.
    same("text starting with U+FEFF", "{\"\xef\xbb\xbfk\":\"\xef\xbb\xbf\xef\xbb\xbfv\"}");
    same("every kind", R"({"a":[null,true,false,"",{},[]],"b":{"c":{"d":[1,[2,[3]]]}}})");
    // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The key is sorted by this
    // decoded value, so U+FF01, second in the input, is written first.
    QTest::newRow("surrogate pair escapes")
        << QByteArray(R"({"\ud83d\ude00":"\ud834\udd1e","\uff01":2})")
        << QByteArray("{\"！\":2,\"😀\":\"𝄞\"}");
    QTest::newRow("escaped solidus and letters")
        << QByteArray(R"({"a":"\/\u0041\u00e9"})") << QByteArray("{\"a\":\"/Aé\"}");
    // The later value of `b` replaces the earlier one, and the result is sorted, so neither the 1
    // nor the original position of the key is left.
    QTest::newRow("last of equal keys") << QByteArray(R"({"b":1,"a":2,"b":3})")
                                        << QByteArray(R"({"a":2,"b":3})");
    // A leading byte order mark and the white space between tokens are accepted and dropped.
    QTest::newRow("white space and byte order mark")
        << QByteArray("\xef\xbb\xbf \t\r\n{ \"a\" : [ 1 , 2 ] }\n") << QByteArray(R"({"a":[1,2]})");
    QTest::newRow("exponent forms") << QByteArray(R"({"a":[1E2,1e+2,100e-2,0.5e1]})")
                                    << QByteArray(R"({"a":[100,100,1,5]})");
    // Zero compares equal to minus zero and has always been written plainly.
    QTest::newRow("minus zero") << QByteArray(R"({"a":[-0,-0.0,-0e5]})") << QByteArray(R"({"a":[0,0,0]})");
    // 18446744073709551616 is 2^64, which a double holds exactly. -9223372036854775809 is -2^63 -
    // 1; doubles there lie at least 1024 apart, so it becomes -2^63. The third number keeps the 17
    // digits that identify its double.
    QTest::newRow("integers beyond 64 bits")
        << QByteArray(R"({"a":[18446744073709551616,-9223372036854775809,123456789012345678901234567890]})")
        << QByteArray(R"({"a":[18446744073709551616,-9223372036854775808,1.2345678901234568e+29]})");
    // Digits inside quotes are text and must not be touched by the handling of large integers,
    // while the number beside them is still brought to its plain form, 15.
    QTest::newRow("integer beyond 64 bits in a string stays")
        << QByteArray(R"({"a":"18446744073709551616","b":1.5e1})") << QByteArray(R"({"a":"18446744073709551616","b":15})");
    QTest::newRow("underflow reads as zero") << QByteArray(R"({"a":1e-400})") << QByteArray(R"({"a":0})");
}

void TestJson::reads_and_writes_back()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, written);
    const auto look = parse_look(text);
    // Checked before the dereference below: a refused text would leave an empty optional. The look
    // and the tree are then held to the same written text.
    QVERIFY(look);
    QCOMPARE(json_text(*look), written);
    const auto tree = parse_json(text);
    QVERIFY(tree);
    QCOMPARE(json_text(*tree), written);
}

void TestJson::independent_reader_agrees()
{
    const QString python = QStandardPaths::findExecutable(S("python3"));
    // The test depends on a program outside the build, so it is skipped and not failed where
    // python3 is absent.
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    // The mix covers strings, whole numbers, a fraction, a boolean and a list, and it has the two
    // keys whose code-point and UTF-16 orders differ. Python compares strings by code point, so
    // sort_keys gives the order json_text must produce.
    QJsonObject look{{S("style"), S("curl")}, {S("backWidth"), 125}, {S("zoom"), 1.08},
                     {S("title"), S("露娜🌙！Ｚ")}, {S("😀"), 1}, {S("！"), 2}, {S("a"), QJsonArray{0.1, -3, true}}};
    const QByteArray text = json_text(recipe(look));
    // Python's sorted compact output is our reference for both values and key order.
    QProcess p;
    // Decoding and encoding are done by hand on the binary streams, so the locale of the child
    // process has no say. The separators remove Python's usual spaces, and ensure_ascii=False
    // keeps non-ASCII text raw, as json_text writes it.
    p.start(python, {S("-c"),
                     S("import json,sys; d=json.loads(sys.stdin.buffer.read().decode('utf-8'));"
                       "sys.stdout.buffer.write(json.dumps(d,sort_keys=True,separators=(',',':'),"
                       "ensure_ascii=False).encode('utf-8'))")});
    p.write(text);
    // The script reads until the end of its input. Without closing the channel it would keep
    // waiting and the next check would time out after 20 seconds.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    const QByteArray theirs = p.readAllStandardOutput();
    // Python writes whole reals as 125 too when they came in as integers; equal text means equal
    // values in the same order.
    QCOMPARE(theirs, text);
}

void TestJson::maps_in_any_key_order_data()
{
    // The keys of one map in the order the text has them; the value of each
    // is its place in that order, so the last of equal keys can be told.
    QTest::addColumn<QStringList>("keys");
    // The numbers are padded to five digits, k00000 to k02999, so the order of the loop is also
    // the sorted order.
    QStringList many;
    for (int i = 0; i < 3000; ++i)
        many << S("k%1").arg(i, 5, 10, QLatin1Char('0'));
    QStringList reversed = many;
    std::reverse(reversed.begin(), reversed.end());
    QStringList shuffled = many;
    // The global generator is not seeded here, so each run tries another order.
    std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
    // Of these 2700 entries the first 1000 are a random choice, the next are k00500 to k01499 and
    // the last k02999 down to k02300. The last two ranges do not overlap, so a key occurs at most
    // twice.
    QStringList repeated = shuffled.mid(0, 1000) + many.mid(500, 1000) + reversed.mid(0, 700);
    std::shuffle(repeated.begin(), repeated.end(), *QRandomGenerator::global());
    QTest::newRow("sorted") << many;
    QTest::newRow("reversed") << reversed;
    QTest::newRow("shuffled") << shuffled;
    QTest::newRow("equal keys, shuffled") << repeated;
    // The values are the positions 0 to 4, so the expected map is a = 3 and b = 4: the final `b`
    // stands apart from the first two and still has to win.
    QTest::newRow("equal keys next to each other") << QStringList{S("b"), S("b"), S("a"), S("a"), S("b")};
    // Code-point order and UTF-16 order differ here.
    QTest::newRow("outside the BMP and U+E000..U+FFFF")
        << QStringList{S("！"), S("😀"), S("\ue000"), S("𝄞"), S("！"), S("a"), S("\uffff"), S("😀")};
    // The empty key sorts first, then `a`, `a b` and `ab`, because a prefix comes before what
    // extends it and a space before a letter. The later copies win, so the empty key keeps 5 and
    // `ab` keeps 3.
    QTest::newRow("empty key and prefixes") << QStringList{S("ab"), S(""), S("a"), S("ab"), S("a b"), S("")};
    // Many keys that share their first bytes, told apart only further on.
    QStringList shared;
    // 7919 and 1000 share no factor, so the first thousand steps give a thousand different long
    // keys in scattered order and the last 200 repeat some of them. The short keys run through 300
    // numbers and so occur four times each.
    for (int i = 0; i < 1200; ++i)
        shared << S("a long shared beginning %1").arg((i * 7919) % 1000) << S("a lo%1").arg(i % 300);
    QTest::newRow("long shared beginnings, shuffled, some twice") << shared;
    QStringList wide;
    // Three kinds of key in turn: 500 different Chinese ones, of which 100 come twice, 50
    // beginning with an emoji and 40 with U+FF01. The last two kinds sort differently by code
    // point and by UTF-16.
    for (int i = 0; i < 600; ++i)
        wide << QString(QChar(0x4e00 + (i * 37) % 500)) + S("键") << S("😀%1").arg(i % 50) << S("\uff01%1").arg(i % 40);
    QTest::newRow("many keys outside ASCII") << wide;
    QTest::newRow("one key") << QStringList{S("x")};
    QTest::newRow("no key") << QStringList{};
}

void TestJson::maps_in_any_key_order()
{
    QFETCH(QStringList, keys);
    QByteArray text = "{";
    std::map<QString, int> last;
    for (int i = 0; i < keys.size(); ++i) {
        // Keys are pasted between the quotes without escaping, so a row may not hold a quote, a
        // backslash or a control character.
        text += (i ? ",\"" : "\"") + keys[i].toUtf8() + "\":" + QByteArray::number(i);
        // Overwriting models the rule under test: what remains is the last position of each key.
        last[keys[i]] = i;
    }
    text += "}";
    QJsonObject expected;
    for (const auto& [key, value] : last)
        expected.insert(key, value);
    const auto tree = parse_json(text);
    QVERIFY(tree);
    const QJsonObject o = tree->toObject();
    // The size and a lookup of each key are checked besides the comparison of whole objects. The
    // fallback -1 cannot be mistaken for a value, since positions start at 0.
    QCOMPARE(o.size(), qsizetype(last.size()));
    QCOMPARE(o, expected);
    for (const auto& [key, value] : last)
        QCOMPARE(o.value(key).toInt(-1), value);
    // The same map nested, and read as a look, writes the same text.
    const auto nested = parse_json("{\"m\":[" + text + "]}");
    QVERIFY(nested);
    QCOMPARE(nested->toObject().value(S("m")).toArray().first().toObject(), expected);
    // The reference text comes from an object filled key by key here, not from one built by the
    // reader.
    const QByteArray written = json_text(expected);
    QCOMPARE(json_text(*tree), written);
    QCOMPARE(json_text(*parse_look(text)), written);
    // The way through to_json() has to give the same text as writing the look directly.
    QCOMPARE(json_text(parse_look(text)->to_json()), written);
    // Inside a look, the map is kept as its canonical text.
    QCOMPARE(json_text(*parse_look("{\"m\":" + text + "}")), "{\"m\":" + written + "}");
    compare_readings("{\"m\":" + text + "}");
}

void TestJson::large_maps_in_any_key_order_data()
{
    // Members of a map as the text has them (key, value). Large maps are
    // sorted in place, in runs shared among threads, and gathered from their
    // places and sizes packed in one word each.
    using Members = QList<std::pair<QByteArray, QByteArray>>;
    QTest::addColumn<Members>("members");
    // A fixed seed, so the shuffled members are the same in each run.
    QRandomGenerator rng(11);
    // Every key twice, the pairs of equal keys falling across the shares of
    // the threads that tell the kept ones.
    Members pairs;
    // 7919 and 70001 share no factor, so each `i` gives a different key, and the value 2 * i +
    // copy occurs once in the table. The value that is kept therefore shows which copy was taken.
    for (int i = 0; i < 70001; ++i)
        for (int copy = 0; copy < 2; ++copy)
            pairs.append({"k" + QByteArray::number(i * 7919 % 70001), QByteArray::number(2 * i + copy)});
    std::shuffle(pairs.begin(), pairs.end(), rng);
    QTest::newRow("every key twice, shuffled") << pairs;
    // Keys whose first eight bytes split the map unevenly: most share them.
    Members skewed;
    // Nine in ten keys begin with the same eight bytes, `same beg`, and differ only from the
    // sixteenth byte on. As 45000 is a multiple of 10, `i` and i + 45000 give the same key, so
    // each of the 45000 keys comes twice.
    for (int i = 0; i < 90000; ++i)
        skewed.append({(i % 10 ? "same beginning " : "") + QByteArray::number(i % 45000), QByteArray::number(i)});
    std::shuffle(skewed.begin(), skewed.end(), rng);
    QTest::newRow("most keys sharing their first bytes") << skewed;
    // Members of 16 MiB and more, whose sizes do not fit beside their places.
    Members long_ones;
    for (int i = 0; i < 3000; ++i)
        long_ones.append({"k" + QByteArray::number(i), "[" + QByteArray::number(i) + "]"});
    // `long b` comes twice, once over 16 MiB and once as a single digit. The shuffle decides which
    // is last, and the other must leave no trace.
    long_ones.append({"long b", '"' + QByteArray(16 * 1024 * 1024, 'b') + '"'});
    long_ones.append({"long a", "[\"" + QByteArray(17 * 1024 * 1024, 'a') + "\"]"});
    long_ones.append({QByteArray("long b"), QByteArray("2")});
    // With its quotes the value has 16777209 bytes, just under 16 MiB (16777216). The quoted key
    // and the colon add 9, so the whole member has 16777218 and lies just above.
    long_ones.append({"long c", '"' + QByteArray(16 * 1024 * 1024 - 9, 'c') + '"'});
    std::shuffle(long_ones.begin(), long_ones.end(), rng);
    QTest::newRow("members of 16 MiB and more") << long_ones;
}

void TestJson::large_maps_in_any_key_order()
{
    using Members = QList<std::pair<QByteArray, QByteArray>>;
    // The type must be the same as in the data slot, since QFETCH checks it against the column;
    // that is why the alias is repeated here.
    QFETCH(Members, members);
    QByteArray text = "{";
    std::map<QByteArray, QByteArray> last; // UTF-8's byte order is code-point order
    for (const auto& [key, value] : members) {
        text += (text.size() > 1 ? ",\"" : "\"") + key + "\":" + value;
        last[key] = value;
    }
    text += "}";
    // This opening is 6 bytes long, so a size above 6 in the loop below means that a member is
    // already there and a comma is due.
    QByteArray expected = "{\"m\":{";
    // Keys and values are copied as they stand, so the table may hold only members that are
    // canonical already: no spaces, no needless escapes, numbers in their written form.
    for (const auto& [key, value] : last)
        expected += (expected.size() > 6 ? ",\"" : "\"") + key + "\":" + value;
    expected += "}}";
    const std::optional<Look> look = parse_look("{\"m\":" + text + "}");
    QVERIFY(look);
    QCOMPARE(json_text(*look), expected);
}

void TestJson::agrees_with_earlier_reader_data()
{
    // Texts at the edges of every rule, each read by the reader and by the
    // earlier one; most stand in a look so that the look's own forms (typed
    // marks, nested looks, kept texts) are read from them too.
    QTest::addColumn<QByteArray>("text");
    const auto row = [](const char* name, const QByteArray& text) { QTest::newRow(name) << text; };
    // Puts the value in two places, as a member of the map and as a list element, because what
    // follows a value differs between them.
    const auto in_look = [](const QByteArray& value) { return "{\"a\":" + value + ",\"b\":[" + value + "]}"; };
    // Many entries sit on either side of a boundary. 1.7976931348623158e308 still rounds down to
    // the largest double, while ...159e308 overflows. 2.4703282292062328e-324 is just over half
    // the smallest double and rounds up to 5e-324; ...327e-324 is just under and becomes zero.
    // Others surround 2^53, 2^63 and 2^64.
    const char* numbers[] = {
        "0", "-0", "0.0", "-0.0", "1", "-1", "7", "12", "123", "1234", "12345", "123456", "1234567", "12345678",
        "123456789", "-12345678", "1234567890123456", "12345678901234567", "123456789012345678",
        "1234567890123456789", "12345678901234567890", "9223372036854775807", "9223372036854775808",
        "-9223372036854775808", "-9223372036854775809", "18446744073709551615", "18446744073709551616",
        "9007199254740993", "9007199254740992.5", "0.1", "0.30000000000000004", "1e22", "1e23", "1E+5",
        "1e-5", "1.5e-7", "123.456e2", "0.000001", "1e308", "1.7976931348623157e308",
        "1.7976931348623158e308", "1.7976931348623159e308", "2e308", "5e-324", "3e-324", "2.5e-324",
        "2.4703282292062328e-324", "2.4703282292062327e-324", "2e-324", "1e-400", "-1e-400", "1e400",
        "0e400", "0.0e-999999999999999999999", "1e-999999999999999999999", "1e999999999999999999999",
        "00", "01", "-01", "1.", ".1", "1.e1", "1e", "1e+", "-", "--1", "+1", "1.0e", "0x1", "1_0"};
    for (const char* n : numbers)
        row(qPrintable(S("number ") + QLatin1String(n)), in_look(n));
    row("many digits", in_look("0." + QByteArray(800, '3') + "e1"));
    // 1e330 spelt out is out of range, and the next row, 1e300, is within it. In the row after
    // that, 400 zeros put the digit at 1e-401 and the exponent brings it back to 0.1, so neither
    // part can be judged alone.
    row("long whole number", in_look("1" + QByteArray(330, '0')));
    row("long whole number in range", in_look("1" + QByteArray(300, '0')));
    row("long fraction of zeros", in_look("0." + QByteArray(400, '0') + "1e400"));
    // Each of up to eight digits, then the end of the text: the fast
    // number path reads eight bytes at once.
    for (int n = 1; n <= 9; ++n)
        row(qPrintable(S("number of %1 digits at the end").arg(n)), "[" + QByteArray(n, '7'));
    // The same digits with a closing bracket, so that the number ends at a delimiter and not at
    // the end of the text.
    for (int n = 1; n <= 9; ++n)
        row(qPrintable(S("list ending in %1 digits").arg(n)), "[" + QByteArray(n, '9') + "]");
    // Pairs of accepted and refused forms: whole and halved surrogate escapes, the lowest and
    // highest code points of the UTF-8 lengths, overlong forms, and sequences cut short by the
    // closing quote.
    const char* strings[] = {
        R"("")", R"("a")", R"("\"")", R"("\\")", R"("\/")", R"("\b\f\n\r\t")", R"("\u0000")",
        R"("\u001F")", R"("\u0041\u00e9\u4e2d")", R"("\ud83d\ude00")", R"("\uD834\uDD1E")", R"("\ud83d")",
        R"("\ude00")", R"("\ud83d\u0041")", R"("\ud83d\ud83d")", R"("\ud83dx")", R"("\u12")",
        R"("\u12g4")", R"("\x")", R"("\")", R"("\u")", "\"\xef\xbb\xbf" "a\"", "\"\xc3\xa9\"",
        "\"\xe4\xb8\xad\"", "\"\xf0\x9f\x98\x80\"", "\"\xf4\x8f\xbf\xbf\"", "\"\xf4\x90\x80\x80\"",
        "\"\xc0\xaf\"", "\"\xc1\xbf\"", "\"\xe0\x80\xaf\"", "\"\xe0\xa0\x80\"", "\"\xed\x9f\xbf\"",
        "\"\xed\xa0\x80\"", "\"\xf0\x8f\xbf\xbf\"", "\"\xf8\x88\x80\x80\x80\"", "\"\x80\"",
        "\"\xc3\"", "\"\xe4\xb8\"", "\"\xf0\x9f\x98\"", "\"\xef\xbf\xbe\"", "\"a\x01b\"",
        "\"a\x7f" "b\"", "\"tab\there\"", "\"0123456789abcdef0123456789\"", "\"0123456789abcd\\n\""};
    for (const char* t : strings)
        row(qPrintable(S("string ") + QString::fromLatin1(QByteArray(t).toPercentEncoding())), in_look(t));
    // From here on the rows test the text as a whole, such as what may stand before and after the
    // top-level value, so they are passed without in_look.
    row("whole text is a string", "\"a\"");
    row("whole text is a number", "1");
    row("empty", "");
    row("only white space", " \n");
    row("only a byte order mark", "\xef\xbb\xbf");
    row("two byte order marks", "\xef\xbb\xbf\xef\xbb\xbf{}");
    row("byte order mark then space", "\xef\xbb\xbf \t{}\r\n");
    row("text after the value", "{} {}");
    // The length is given because a QByteArray made from a plain C string would stop at the NUL,
    // and the row would test just `{}`.
    row("nul after the value", QByteArray("{}\0", 3));
    row("form feed as space", "{\f}");
    row("every kind of space", "{ \t\r\n\"a\" \t\r\n: \t\r\n[ 1 , 2 ] , \"b\" : { } }");
    row("literals", in_look("[true,false,null]"));
    row("cut literals", in_look("tru"));
    row("capital literal", in_look("True"));
    row("nesting at the limit", "{\"a\":" + QByteArray(JSON_MAX_DEPTH - 1, '[') + QByteArray(JSON_MAX_DEPTH - 1, ']') + "}");
    row("nesting over the limit", "{\"a\":" + QByteArray(JSON_MAX_DEPTH, '[') + QByteArray(JSON_MAX_DEPTH, ']') + "}");
    QByteArray maps = "{";
    // Starts at 1 because the opening brace is already one level. The loop adds JSON_MAX_DEPTH - 1
    // more, so `maps` stands open exactly at the limit; the second row below puts one further map
    // inside.
    for (int i = 1; i < JSON_MAX_DEPTH; ++i)
        maps += "\"m\":{";
    row("maps nested at the limit", maps + "}" + QByteArray(JSON_MAX_DEPTH - 1, '}'));
    row("maps nested over the limit", maps + "\"m\":{}}" + QByteArray(JSON_MAX_DEPTH - 1, '}'));
    // The same two depths with the key `avatar`, whose map is read as a nested look.
    QByteArray avatars = "{";
    for (int i = 1; i < JSON_MAX_DEPTH; ++i)
        avatars += "\"avatar\":{";
    row("looks nested at the limit", avatars + "}" + QByteArray(JSON_MAX_DEPTH - 1, '}'));
    row("looks nested over the limit", avatars + "\"avatar\":{}}" + QByteArray(JSON_MAX_DEPTH - 1, '}'));
    row("points at the depth limit",
        avatars.left(avatars.size() - 6 * 11) + R"("ink":{"face":[{"points":[[1,2]]}]})" + QByteArray(JSON_MAX_DEPTH - 12, '}'));
    // Keys: order, equal keys, escapes that make keys equal or reorder them.
    row("unsorted keys", R"({"b":1,"a":{"d":[{"z":1,"y":2}],"c":3}})");
    row("equal keys", R"({"a":1,"a":2,"b":{"x":1,"x":[2],"x":{"y":3}}})");
    row("escaped key equal to a plain one", R"({"a":{"A":1,"\u0041":2},"\u0062":1,"b":2})");
    // Once decoded, the keys order as U+0000, line break, space, quote, backslash, é. As spelt,
    // five of them begin with a backslash and would sort together.
    row("escaped keys out of order", R"({"a":{"\u00e9":1,"\"":2,"\\":3,"\n":4,"\u0000":5," ":6}})");
    row("keys that are prefixes", R"({"a":{"abcdefghij":1,"abcdefgh":2,"abcdefghi":3,"abcdefghij":4,"":5}})");
    row("keys outside the BMP", "{\"a\":{\"\xf0\x9f\x98\x80\":1,\"\xef\xbc\x81\":2,\"\xee\x80\x80\":3}}");
    row("missing colon", R"({"a" 1})");
    row("missing comma", R"({"a":1 "b":2})");
    row("trailing comma in a map", R"({"a":1,})");
    row("key not a string", R"({a:1})");
    row("unclosed map", R"({"a":{"b":1})");
    row("unclosed list", R"({"a":[1,2})");
    row("list closed by a brace", R"({"a":[1,2}})");
    // The look's own forms.
    const QByteArray brush = R"({"color":"#e686a3ff","points":[[1,2],[3,4]],"radius":4,"tool":"画笔"})";
    // Builds a whole look around an avatar, and ink_of below builds one around the marks of the
    // layer `face`. The marks are pasted in unchecked, so a row can pass broken text or several
    // marks.
    const auto look_of = [](const QByteArray& avatar) {
        return R"({"avatar":)" + avatar + R"(,"format":"oc-vessa","version":1})";
    };
    const auto ink_of = [&](const QByteArray& marks) { return look_of(R"({"ink":{"face":[)" + marks + "]}}"); };
    row("a valid look", ink_of(brush + "," + brush));
    row("marks with space", ink_of(R"( { "color" : "#fff" , "points" : [ [ 1 , 2 ] , [3 ,4] ,[ 5, 6 ] ] , "radius" : 4 , "tool" : "画笔" } )"));
    row("points as reals", ink_of(R"({"points":[[1.5,-2.25],[1e2,-0],[0.1,3E-2]],"tool":"画笔"})"));
    row("points of three numbers", ink_of(R"({"points":[[1,2],[3,4,5]],"tool":"画笔"})"));
    row("points of one number", ink_of(R"({"points":[[1,2],[3]]})"));
    row("point of no number", ink_of(R"({"points":[[1,2],[]]})"));
    row("point of text", ink_of(R"({"points":[[1,"2"]]})"));
    row("point that is a number", ink_of(R"({"points":[[1,2],3]})"));
    row("points that are a map", ink_of(R"({"points":{"a":[1,2]}})"));
    row("points empty", ink_of(R"({"points":[]})"));
    row("points with a bad number", ink_of(R"({"points":[[1,2],[01,2]]})"));
    row("points cut short", ink_of(R"({"points":[[1,2],[3,)"));
    row("points list unclosed", ink_of(R"({"points":[[1,2],[3,4})"));
    row("points nested deeper", ink_of(R"({"points":[[[1],2]]})"));
    row("points with true", ink_of(R"({"points":[[true,2]]})"));
    row("points spaced inside", ink_of(R"({"points":[[1 ,2],[ 3,4 ],[5, 6]]})"));
    row("points spaced between", ink_of(R"({"points":[[1,2], [3,4],
[5,6] ,[7,8]],"tool":"画笔"})"));
    // Each known field has a value of another type than in `brush`. The rows after it repeat
    // fields so that the typed and the untyped value take turns being last, the one that counts.
    row("fields of other types", ink_of(R"({"color":1,"edge":"x","feather":true,"fill":null,"mirror":0,"mosaic":"2","points":"p","radius":[4],"tool":{}})"));
    row("known fields twice, typed last", ink_of(R"({"tool":5,"tool":"画笔","points":"x","points":[[1,2]],"radius":"4","radius":4})"));
    row("known fields twice, typed first", ink_of(R"({"tool":"画笔","tool":5,"points":[[1,2]],"points":"x","mirror":true,"mirror":1})"));
    row("known fields twice, both typed", ink_of(R"({"tool":"套索","tool":"画笔","points":[[1,2]],"points":[[3,4],[5,6]]})"));
    row("unknown fields out of order and twice", ink_of(R"({"z":1,"a":2,"m":3,"a":4,"tool":"画笔","b":[{"y":1,"x":2}]})"));
    row("unknown and known fields mixed", ink_of(R"({"radius":4,"aa":1,"zz":2,"color":"#fff","pointz":3,"points":[[1,2]]})"));
    row("a mark that is not a map", ink_of(R"(1,"x",[1,2],null,{})"));
    row("an empty mark", ink_of("{}"));
    // The escapes spell `tool` and `points`, so the fields have to be known by their decoded
    // names.
    row("an escaped field name", ink_of(R"({"\u0074ool":"画笔","po\u0069nts":[[1,2]]})"));
    row("escaped tool text", ink_of(R"({"tool":"\u753b\u7b14","color":"\u0023fff"})"));
    row("ink layers out of order and twice", look_of(R"({"ink":{"hair":[],"face":[1],"face":[)" + brush + R"(]}})"));
    row("ink layer not a list", look_of(R"({"ink":{"face":{"a":1},"hair":"x","mouth":null}})"));
    row("ink not a map", look_of(R"({"ink":[1,2]})"));
    row("ink twice", look_of(R"({"ink":{"face":[]},"ink":"x"})"));
    row("ink twice, a map last", look_of(R"({"ink":"x","ink":{"face":[)" + brush + "]}}"));
    row("avatar not a map", R"({"avatar":[1],"format":"oc-vessa","version":1})");
    row("avatar twice", R"({"avatar":{"a":1},"avatar":{"b":2},"format":"oc-vessa","version":1})");
    row("look keys out of order", R"({"version":1,"format":"oc-vessa","avatar":{"zoom":1,"bg":"#fff","ink":{}}})");
    // `ink` has its meaning directly under `avatar`; here the same name stands inside `hidden`.
    row("ink inside a nested map stays text", look_of(R"({"hidden":{"ink":{"face":[1]}},"warp":{"style":{"3":[1,2]}}})"));
    row("warp of the wrong shape", look_of(R"({"warp":{"style":{"3":[1,2,3]}}})"));
    row("warp with space", look_of(R"({"warp": { "style" : { "3" : [ 1 , 2 ] } } })"));
    row("whole numbers in the look", look_of(R"({"backWidth":125,"zoom":1,"hue":-0})"));
}

void TestJson::agrees_with_earlier_reader()
{
    QFETCH(QByteArray, text);
    compare_readings(text);
}

void TestJson::mutated_texts_agree_with_earlier_reader()
{
    // Random edits of valid texts reach the corners of the rules a table
    // misses; the generator is seeded, so a failure repeats.
    const QByteArray seeds[] = {
        R"({"avatar":{"bg":"#fff","hidden":{"face":true},"ink":{"face":[{"color":"#e686a3ff","edge":false,"mirror":true,"points":[[1,2],[-3.5,4e1],[0,0]],"radius":4,"tool":"画笔","x":[1,{"b":2,"a":1}]},3]},"warp":{"style":{"3":[15,5]}},"zoom":1.08},"format":"oc-vessa","version":1})",
        "{\"a\":[\"\\ud83d\\ude00\xc3\xa9" "\\n\",123456789,-0.5e-3,{\"k\":null,\"j\":[true,false]}],\"\xe4\xb8\xad\":{}}",
        R"([{"b":1,"a":2,"b":3},[[[]]],"A",1e308,5e-324,18446744073709551616])",
    };
    QRandomGenerator rng(24);
    const QByteArray pieces[] = {"{", "}", "[", "]", ",", ":", "\"", "\\", "\\u", "d83d", "0", "-", ".", "e",
                                 "1e400", " ", "\n", "\x01", "\xc3", "\xff", "\xed\xa0\x80", "ink", "avatar",
                                 "points", "tool", "\"tool\":1,", "[1,2]", "true", "null"};
    int compared = 0;
    for (const QByteArray& seed : seeds) {
        for (int round = 0; round < 1500; ++round) {
            QByteArray text = seed;
            // One to three edits, each made on the result of the one before, so damage can pile up
            // or cancel out.
            const int edits = 1 + int(rng.bounded(3));
            for (int e = 0; e < edits; ++e) {
                // The position may equal the size, which lets an insertion append to the text.
                // Removing there changes nothing, and the overwrite below checks for it.
                const int at = int(rng.bounded(int(text.size()) + 1));
                switch (rng.bounded(4)) {
                case 0: text.remove(at, 1 + int(rng.bounded(4))); break;
                case 1: text.insert(at, pieces[rng.bounded(int(std::size(pieces)))]); break;
                case 2:
                    if (at < text.size())
                        text[at] = char(rng.bounded(256));
                    break;
                default: {
                    // A piece of the text itself, elsewhere.
                    const int from = int(rng.bounded(int(text.size()) + 1));
                    text.insert(at, text.mid(from, 1 + int(rng.bounded(12))));
                }
                }
            }
            compare_readings(text);
            // Stops at the first difference. Without it, thousands of later texts would add
            // failures of their own to the report.
            if (QTest::currentTestFailed())
                return;
            ++compared;
        }
    }
    // Three seeds of 1500 rounds each. The number has to change with the seeds or the rounds.
    QCOMPARE(compared, 4500);
}

void TestJson::long_mark_lists_agree_with_earlier_reader()
{
    // Long lists of marks as a hand or another program may write them:
    // strings that hold brackets, commas and escaped quotes, space between
    // marks, elements that are no maps; edits anywhere in them (a space
    // between two points among them) are judged as the earlier reader
    // judges them.
    QRandomGenerator rng(7);
    // The generator is captured by reference and moves on, so two calls give layers with different
    // points. Each point takes its x before its y.
    const auto layer = [&](int marks) {
        QByteArray list = "[";
        for (int m = 0; m < marks; ++m) {
            if (m)
                list += m % 97 == 0 ? " ,\n " : ",";
            // This also holds for m = 0, so each layer begins with a list that is no map. The
            // bracket inside its string would mislead a search for the end of the list that
            // ignores quotes.
            if (m % 211 == 0) {
                list += "[1,{\"a\":\"]\"}]";
                continue;
            }
            list += R"({"color":"#e686a3ff","points":[)";
            for (int i = 0; i < 60; ++i)
                list += (i ? "," : "") + QByteArray("[") + QByteArray::number(rng.bounded(400)) + "," +
                        QByteArray::number(rng.bounded(330)) + "]";
            list += "],\"radius\":4,\"tool\":\"画笔\"";
            // To a scan that ignores strings, the note looks like the end of one mark and the
            // start of others. It ends in an escaped backslash, so the quote after it does close
            // the string.
            if (m % 13 == 0)
                list += R"(,"note":"a},{\"b\":[1,2]},{\\")";
            list += "}";
        }
        return list + "]";
    };
    const QByteArray cloth = layer(2600), face = layer(2600);
    // Fails, showing the size, if the layer is not larger than 1572864 bytes, so that a change to
    // the generator cannot quietly turn this into a test of short lists.
    QVERIFY2(cloth.size() > 3 * (1 << 19), qPrintable(QString::number(cloth.size())));
    const QByteArray text = R"({"avatar":{"ink":{"cloth":)" + cloth + R"(,"face":)" + face +
                            R"(},"style":"bob"},"format":"oc-vessa","version":1})";
    compare_readings(text);
    // compare_readings would also pass if both readers refused the text, so acceptance is checked
    // on its own.
    QVERIFY(parse_look(text));
    const QByteArray pieces[] = {"{", "}", "[", "]", ",", "\"", "\\", " ", "\x01", "[1,2]", "},{"};
    for (int round = 0; round < 40; ++round) {
        QByteArray edited = text;
        const int at = int(rng.bounded(int(edited.size())));
        // Odd rounds insert one piece, even rounds remove one to three bytes.
        if (round % 2)
            edited.insert(at, pieces[rng.bounded(int(std::size(pieces)))]);
        else
            edited.remove(at, 1 + int(rng.bounded(3)));
        compare_readings(edited);
        if (QTest::currentTestFailed())
            return;
    }
    // A comma before the closing bracket.
    QByteArray trailing = text;
    // The pattern occurs where the `cloth` list ends. Its last mark is number 2599, no multiple of
    // 211, so it is a map and the brace is there to match. The check below fails if the pattern no
    // longer matches.
    trailing.replace("}],\"face\":", "},],\"face\":");
    QVERIFY(trailing != text);
    QVERIFY(!parse_look(trailing));
    compare_readings(trailing);
}

void TestJson::points_in_long_lists_data()
{
    // One number as a point's x or y, standing among many whole-number
    // points: the reader takes long lists of short whole numbers in steps
    // of 64 bytes, so the number is put at every place within such a step,
    // at the start of the list and at its end. `canonical`: the number is
    // written back as it stands.
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("canonical");
    // The number serves as the row name too, so each number can stand in the table once.
    const auto row = [](const char* number, bool canonical) {
        QTest::newRow(number) << QByteArray(number) << canonical;
    };
    row("0", true);
    row("7", true);
    row("2048", true);
    row("9999", true);
    row("10000", true);
    row("12345678", true);
    row("99999999", true);
    row("123456789", true);
    row("-5", true);
    row("-2048", true);
    row("-12345678", true);
    // Read, but written back differently: this one as 0. Further down, 0.0000001 gets an exponent,
    // 1.50 loses its zero and 9007199254740993 is rounded to ...992.
    row("-0", false);
    row("106.99999999999999", true);
    row("107.5", true);
    row("-0.25", true);
    row("3.1415926", true);
    row("3.14159265", true);
    row("1234567.1234567", true);
    row("12345678.5", true);
    // Each read wrongly when its two parts are rounded apart, or when the
    // digits are multiplied by a rounded tenth.
    row("560.90231", true);
    row("20.9410425", true);
    row("1772.99913", true);
    row("37.3548", true);
    row("0.0000001", false);
    row("1e2", false);
    row("1.50", false);
    row("9007199254740993", false);
    // From here on the texts are not valid numbers, or close the point too early. For them the
    // test ends with the comparison of the two readers, so `canonical` has no effect.
    row("01", false);
    row("00", false);
    row("1.", false);
    row("-", false);
    row("1e", false);
    row("1]", false);
}

void TestJson::points_in_long_lists()
{
    QFETCH(QByteArray, number);
    QFETCH(bool, canonical);
    const auto points = [](int from, int count) {
        QByteArray list;
        for (int i = from; i < from + count; ++i)
            list += (list.isEmpty() ? "[" : ",[") + QByteArray::number(i * 37 % 400) + "," +
                    QByteArray::number(i * 53 % 330) + "]";
        return list;
    };
    // Hides the function recipe() used elsewhere in these tests. The keys are in sorted order and
    // without spaces, so a list of canonical points makes the whole text canonical.
    const auto recipe = [](const QByteArray& list) {
        return R"({"avatar":{"ink":{"face":[{"color":"#e686a3ff","points":[)" + list +
               R"(],"radius":4,"tool":"画笔"}]}},"format":"oc-vessa","version":1})";
    };
    // The expected value comes from the C library, independent of both readers. For a text that is
    // no number it is not used.
    const double value = std::strtod(number.constData(), nullptr);
    // The shortest points shift the number by one byte each.
    for (int before = 0; before < 80; ++before) {
        for (const bool as_x : {true, false}) {
            const QByteArray point = as_x ? "[" + number + ",3]" : "[3," + number + "]";
            QByteArray list;
            for (int i = 0; i < before; ++i)
                list += "[1,2],";
            list += point;
            // Far from the end, near it, and at it.
            const QByteArray lists[] = {list + "," + points(0, 40), list + "," + points(0, 2), list};
            for (const QByteArray& l : lists) {
                const QByteArray text = recipe(l);
                compare_readings(text);
                if (QTest::currentTestFailed())
                    return;
                const std::optional<Look> look = parse_look(text);
                // Rows with malformed numbers leave here; that both readers refuse them has been
                // established by compare_readings.
                if (!look)
                    continue;
                // Read exactly, and written back byte for byte.
                const QPointF p = recipe_look(*look).marks(S("face")).first().points().at(before);
                // The point was taken at index `before`, as that many [1,2] points stand ahead of
                // it.
                QCOMPARE(as_x ? p.x() : p.y(), value);
                if (canonical)
                    QCOMPARE(json_text(*look), text);
            }
        }
    }
}

void TestJson::utf8_check_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ASCII, longer than a word") << QByteArray("abcdefghijklmnopqrstuvwxyz") << true;
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf{}") << true;
    QTest::newRow("two, three and four bytes") << QByteArray("\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80") << true;
    QTest::newRow("highest code point") << QByteArray("\xf4\x8f\xbf\xbf") << true;
    // U+FFFE is a noncharacter but still a scalar value, so its encoding is valid. The next row is
    // U+110000, the first value past the end of Unicode.
    QTest::newRow("noncharacter") << QByteArray("\xef\xbf\xbe") << true;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    QTest::newRow("overlong two bytes") << QByteArray("\xc0\xaf") << false;
    QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << false;
    // F0 8F BF BF spells U+FFFF in four bytes, though three are enough.
    QTest::newRow("overlong four bytes") << QByteArray("\xf0\x8f\xbf\xbf") << false;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
    QTest::newRow("lone continuation") << QByteArray("abcdefgh\x80") << false;
    QTest::newRow("cut at the end") << QByteArray("abcdefghij\xe4\xb8") << false;
    // The literal is split because `a` is a hex digit and would otherwise be taken into the escape
    // before it.
    QTest::newRow("cut in the middle") << QByteArray("\xe4\xb8" "abcdefgh") << false;
    QTest::newRow("five bytes") << QByteArray("\xf8\x88\x80\x80\x80") << false;
    // Eight plain bytes come first, so the bad one is met after a full group of eight ASCII bytes,
    // as with the lone continuation byte above.
    QTest::newRow("0xff after eight ASCII bytes") << QByteArray("12345678\xff") << false;
}

void TestJson::repeated_keys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("repeated");
    // Keys count as repeated within one map. The same key in a nested map or in neighbouring maps
    // of a list is no repeat.
    QTest::newRow("none") << QByteArray(R"({"a":1,"b":{"a":2},"c":[{"a":3},{"a":4}]})") << false;
    QTest::newRow("at the top") << QByteArray(R"({"a":1,"b":2,"a":3})") << true;
    QTest::newRow("in a nested map") << QByteArray(R"({"x":[{"k":1,"k":1}]})") << true;
    QTest::newRow("the same text as a value") << QByteArray(R"({"a":"a","b":["a","a"]})") << false;
    QTest::newRow("spelt with an escape") << QByteArray(R"({"é":1,"\u00e9":2})") << true;
    QTest::newRow("outside the BMP, escaped") << QByteArray(R"({"😀":1,"\ud83d\ude00":2})") << true;
    // The first two keys decode to a"} and a"], which differ in the last character. Their escaped
    // quotes and brackets must not be taken for structure.
    QTest::newRow("quotes and brackets in keys") << QByteArray(R"({"a\"}":1,"a\"]":2,"{":3})") << false;
    QTest::newRow("a list") << QByteArray(R"([{"a":1},{"a":1}])") << false;
}

void TestJson::repeated_keys()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, repeated);
    // Repeated keys do not make a text invalid: the parser accepts each row, and has_repeated_keys
    // is what reports them.
    QVERIFY(parse_json(text));
    QCOMPARE(has_repeated_keys(text), repeated);
}

void TestJson::utf8_check()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    // The length is passed separately, so the empty row is checked as zero bytes.
    QCOMPARE(valid_utf8(text.constData(), size_t(text.size())), valid);
}

namespace {

// UTF-8 by its definition, one code point at a time: the lead byte gives the
// length, the code point must need that length and be a scalar value.
bool utf8_by_definition(const QByteArray& text)
{
    for (qsizetype i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The leading bits give the length: 110 means two bytes, 1110 three, 11110 four. A
        // continuation byte such as 0x80 or a lead such as 0xF8 matches none and gives 0. The
        // check on the next line also keeps the loop below within the text.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for two, three or four
        // bytes. For E4 B8 AD this gives 4, then 0x138, then 0x4E2D.
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c >> 6) != 2)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Indexed by length: the smallest code point that needs that many bytes. C0 AF decodes to
        // 0x2F, below the 0x80 for two bytes, and is refused as overlong. Entry 0 just fills the
        // place, since length 0 has returned already.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace

void TestJson::utf8_check_agrees_with_definition()
{
    QRandomGenerator rng(8);
    // Mixes ASCII runs with sequences of two, three and four bytes. It is 35 bytes long, so two
    // removals cannot empty it and bounded() below gets a positive range.
    const QByteArray seed = "ab\xc3\xa9" "cdefgh\xe4\xb8\xad ijklmnop \xf0\x9f\x98\x80qrst\xf4\x8f\xbf\xbf";
    int invalid = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray text = seed;
        for (int e = 0; e < 2; ++e) {
            const int at = int(rng.bounded(int(text.size())));
            // Overwriting tends to create wrong bytes, while removing one cuts sequences short or,
            // in an ASCII run, leaves the text valid.
            if (rng.bounded(2))
                text[at] = char(rng.bounded(256));
            else
                text.remove(at, 1);
        }
        const bool expected = utf8_by_definition(text);
        invalid += !expected;
        QVERIFY2(valid_utf8(text.constData(), size_t(text.size())) == expected, text.toPercentEncoding().constData());
    }
    // Both answers are well represented.
    QVERIFY(invalid > 2000 && invalid < 18000);
}

// Runs with a QCoreApplication and so without a display, which is enough for QProcess. The class
// with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included here,
// after the class.
QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
