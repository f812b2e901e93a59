#include "recipe/json.h"
#include "recipe/look.h"

#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <QRandomGenerator>
#include <algorithm>
#include <limits>
#include <map>

#define S QStringLiteral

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
};

void TestJson::keys_in_code_point_order()
{
    // U+FF01 sorts before U+1F600 by code point, after it by UTF-16 units.
    const QJsonObject o{{S("😀"), 1}, {S("！"), 2}, {S("b"), 3}, {S("B"), 4}, {S("é"), 5}};
    QCOMPARE(json_text(o), QByteArray("{\"B\":4,\"b\":3,\"é\":5,\"！\":2,\"😀\":1}"));
    const QJsonObject nested{{S("z"), QJsonObject{{S("y"), 1}, {S("x"), 2}}}, {S("a"), QJsonArray{QJsonObject{{S("d"), 1}, {S("c"), 2}}}}};
    QCOMPARE(json_text(nested), QByteArray("{\"a\":[{\"c\":2,\"d\":1}],\"z\":{\"x\":2,\"y\":1}}"));
}

void TestJson::text_forms_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QByteArray>("text");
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
    QFETCH(QJsonValue, value);
    QFETCH(QByteArray, text);
    QCOMPARE(json_text(value), text);
}

void TestJson::reals_read_back_exactly()
{
    const double values[] = {0.1 + 0.2, 1.0 / 3.0, 1e-300, 5e-324, 1.7976931348623157e308,
                             123456789.123456789, -2048.0000000001, 9007199254740993.0};
    for (double d : values) {
        const auto back = parse_json(json_text(QJsonArray{d}));
        QVERIFY(back);
        QCOMPARE(back->toArray().at(0).toDouble(), d);
    }
}

void TestJson::numbers_read_back_as_reals()
{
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
    QTest::newRow("above the real range") << QByteArray("1e400");
    QTest::newRow("below the real range") << QByteArray("-1.8e308");
    QTest::newRow("long integer above the range") << QByteArray("1" + QByteArray(400, '0'));
    QTest::newRow("lone high surrogate") << QByteArray(R"("\ud83d")");
    QTest::newRow("lone low surrogate") << QByteArray(R"("\ude00")");
    QTest::newRow("high surrogate then letter") << QByteArray(R"("\ud83d\u0041")");
    QTest::newRow("lone surrogate in a key") << QByteArray(R"({"\ud800":1})");
    QTest::newRow("invalid UTF-8") << QByteArray("\"\xff\"");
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
    const QByteArray text = "{\"a\":" + value + "}";
    QVERIFY(!parse_json(text));
    QVERIFY(!parse_look(text));
    QVERIFY(!parse_json("[" + value + "]"));
}

void TestJson::reads_and_writes_back_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("written");
    const auto same = [](const char* name, const QByteArray& text) {
        QTest::newRow(name) << text << text;
    };
    same("nesting at the limit",
         "{\"a\":" + QByteArray(JSON_MAX_DEPTH - 1, '[') + QByteArray(JSON_MAX_DEPTH - 1, ']') + "}");
    same("largest real", R"({"a":1.7976931348623157e+308,"b":-1.7976931348623157e+308})");
    same("smallest reals", R"({"a":5e-324,"b":2.2250738585072014e-308})");
    same("reals", R"({"a":[0.1,0.30000000000000004,-2048.0000000001,123456.789,1e+21,1e+05]})");
    same("escapes", R"({"a":"q\"b\\n\nr\rt\tb\bf\f\u0000\u001f/"})");
    same("keys outside the BMP", "{\"a\":1,\"é\":2,\"！\":3,\"𝄞\":{\"𠀀\":[]},\"😀\":4}");
    same("text starting with U+FEFF", "{\"\xef\xbb\xbfk\":\"\xef\xbb\xbf\xef\xbb\xbfv\"}");
    same("every kind", R"({"a":[null,true,false,"",{},[]],"b":{"c":{"d":[1,[2,[3]]]}}})");
    QTest::newRow("surrogate pair escapes")
        << QByteArray(R"({"\ud83d\ude00":"\ud834\udd1e","\uff01":2})")
        << QByteArray("{\"！\":2,\"😀\":\"𝄞\"}");
    QTest::newRow("escaped solidus and letters")
        << QByteArray(R"({"a":"\/\u0041\u00e9"})") << QByteArray("{\"a\":\"/Aé\"}");
    QTest::newRow("last of equal keys") << QByteArray(R"({"b":1,"a":2,"b":3})")
                                        << QByteArray(R"({"a":2,"b":3})");
    QTest::newRow("white space and byte order mark")
        << QByteArray("\xef\xbb\xbf \t\r\n{ \"a\" : [ 1 , 2 ] }\n") << QByteArray(R"({"a":[1,2]})");
    QTest::newRow("exponent forms") << QByteArray(R"({"a":[1E2,1e+2,100e-2,0.5e1]})")
                                    << QByteArray(R"({"a":[100,100,1,5]})");
    // Zero compares equal to minus zero and has always been written plainly.
    QTest::newRow("minus zero") << QByteArray(R"({"a":[-0,-0.0,-0e5]})") << QByteArray(R"({"a":[0,0,0]})");
    QTest::newRow("integers beyond 64 bits")
        << QByteArray(R"({"a":[18446744073709551616,-9223372036854775809,123456789012345678901234567890]})")
        << QByteArray(R"({"a":[18446744073709551616,-9223372036854775808,1.2345678901234568e+29]})");
    QTest::newRow("integer beyond 64 bits in a string stays")
        << QByteArray(R"({"a":"18446744073709551616","b":1.5e1})") << QByteArray(R"({"a":"18446744073709551616","b":15})");
    QTest::newRow("underflow reads as zero") << QByteArray(R"({"a":1e-400})") << QByteArray(R"({"a":0})");
}

void TestJson::reads_and_writes_back()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, written);
    const auto look = parse_look(text);
    QVERIFY(look);
    QCOMPARE(json_text(*look), written);
    const auto tree = parse_json(text);
    QVERIFY(tree);
    QCOMPARE(json_text(*tree), written);
}

void TestJson::independent_reader_agrees()
{
    const QString python = QStandardPaths::findExecutable(S("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QJsonObject look{{S("style"), S("curl")}, {S("backWidth"), 125}, {S("zoom"), 1.08},
                     {S("title"), S("露娜🌙！Ｚ")}, {S("😀"), 1}, {S("！"), 2}, {S("a"), QJsonArray{0.1, -3, true}}};
    const QByteArray text = json_text(recipe(look));
    // Python's sorted compact output is our reference for both values and key order.
    QProcess p;
    p.start(python, {S("-c"),
                     S("import json,sys; d=json.loads(sys.stdin.buffer.read().decode('utf-8'));"
                       "sys.stdout.buffer.write(json.dumps(d,sort_keys=True,separators=(',',':'),"
                       "ensure_ascii=False).encode('utf-8'))")});
    p.write(text);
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
    QStringList many;
    for (int i = 0; i < 3000; ++i)
        many << S("k%1").arg(i, 5, 10, QLatin1Char('0'));
    QStringList reversed = many;
    std::reverse(reversed.begin(), reversed.end());
    QStringList shuffled = many;
    std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
    QStringList repeated = shuffled.mid(0, 1000) + many.mid(500, 1000) + reversed.mid(0, 700);
    std::shuffle(repeated.begin(), repeated.end(), *QRandomGenerator::global());
    QTest::newRow("sorted") << many;
    QTest::newRow("reversed") << reversed;
    QTest::newRow("shuffled") << shuffled;
    QTest::newRow("equal keys, shuffled") << repeated;
    QTest::newRow("equal keys next to each other") << QStringList{S("b"), S("b"), S("a"), S("a"), S("b")};
    // Code-point order and UTF-16 order differ here.
    QTest::newRow("outside the BMP and U+E000..U+FFFF")
        << QStringList{S("！"), S("😀"), S("\ue000"), S("𝄞"), S("！"), S("a"), S("\uffff"), S("😀")};
    QTest::newRow("empty key and prefixes") << QStringList{S("ab"), S(""), S("a"), S("ab"), S("a b"), S("")};
    QTest::newRow("one key") << QStringList{S("x")};
    QTest::newRow("no key") << QStringList{};
}

void TestJson::maps_in_any_key_order()
{
    QFETCH(QStringList, keys);
    QByteArray text = "{";
    std::map<QString, int> last;
    for (int i = 0; i < keys.size(); ++i) {
        text += (i ? ",\"" : "\"") + keys[i].toUtf8() + "\":" + QByteArray::number(i);
        last[keys[i]] = i;
    }
    text += "}";
    QJsonObject expected;
    for (const auto& [key, value] : last)
        expected.insert(key, value);
    const auto tree = parse_json(text);
    QVERIFY(tree);
    const QJsonObject o = tree->toObject();
    QCOMPARE(o.size(), qsizetype(last.size()));
    QCOMPARE(o, expected);
    for (const auto& [key, value] : last)
        QCOMPARE(o.value(key).toInt(-1), value);
    // The same map nested, and read as a look, writes the same text.
    const auto nested = parse_json("{\"m\":[" + text + "]}");
    QVERIFY(nested);
    QCOMPARE(nested->toObject().value(S("m")).toArray().first().toObject(), expected);
    const QByteArray written = json_text(expected);
    QCOMPARE(json_text(*tree), written);
    QCOMPARE(json_text(*parse_look(text)), written);
    QCOMPARE(json_text(parse_look(text)->to_json()), written);
}

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
