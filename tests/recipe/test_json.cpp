#include "recipe/json.h"
#include "recipe/look.h"

#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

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
    void independent_reader_agrees();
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

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
