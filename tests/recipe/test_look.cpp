#include "recipe/catalogue.h"
#include "recipe/json.h"
#include "recipe/look.h"

#include <QJsonArray>
#include <QtTest>

#define S QStringLiteral

namespace {

QJsonArray points(int n, double x = 10, double y = 20)
{
    QJsonArray list;
    for (int i = 0; i < n; ++i)
        list.append(QJsonArray{x, y});
    return list;
}

QJsonObject brush(int n_points = 2)
{
    return QJsonObject{{S("tool"), S("画笔")}, {S("color"), S("#e686a3ff")},
                       {S("radius"), 4},       {S("points"), points(n_points)}};
}

QJsonObject edge_mark()
{
    return QJsonObject{{S("tool"), S("套索")}, {S("color"), S("#ffffff")}, {S("radius"), 1},
                       {S("edge"), true},      {S("mirror"), false},       {S("points"), points(3)}};
}

QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& v)
{
    o.insert(key, v);
    return o;
}

QJsonObject without(QJsonObject o, const QString& key)
{
    o.remove(key);
    return o;
}

QJsonObject ink(const QString& layer, const QJsonArray& marks)
{
    return QJsonObject{{S("ink"), QJsonObject{{layer, marks}}}};
}

QJsonArray repeat(const QJsonObject& mark, int n)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(mark);
    return a;
}

} // namespace

class TestLook : public QObject {
    Q_OBJECT
private slots:
    void catalogue_order();
    void valid_looks_data();
    void valid_looks();
    void envelope_data();
    void envelope();
    void valid_never_changes_input();
    void is_number_data();
    void is_number();
};

void TestLook::catalogue_order()
{
    QCOMPARE(catalogue_keys(),
             (QStringList{S("visual"), S("body"), S("legs"), S("bottom"), S("rear"), S("style"),
                          S("fringe"), S("face"), S("expr"), S("lashes"), S("mouth"), S("ears"),
                          S("cloth"), S("hands"), S("accessory")}));
    QCOMPARE(DEFAULTS.size(), 14);
    QVERIFY(!has_default(S("visual")) && !has_default(S("bg")));
    // Every default is one of its category's variants.
    for (const DefaultVariant& d : DEFAULTS)
        QVERIFY2(!variant_label(d.key, d.variant).isEmpty(), qPrintable(d.key));
    QCOMPARE(find_group(S("accessory"))->variants.last().key, S("hat"));
    QCOMPARE(params_for(S("hands")).last().key, S("handThickness"));
    QCOMPARE(params_for(S("fringe")).at(2).label, S("左右宽度 · 横向拉伸"));
    QVERIFY(params_for(S("cloth")).isEmpty());
    // Parameter defaults lie within their range.
    for (const CategoryParams& c : PARAMS)
        for (const Param& p : c.params)
            QVERIFY2(p.min <= p.def && p.def <= p.max, qPrintable(p.key));
}

void TestLook::valid_looks_data()
{
    QTest::addColumn<QJsonObject>("look");
    QTest::addColumn<bool>("ok");

    QTest::newRow("empty look") << QJsonObject() << true;
    QTest::newRow("bob, width 125, emoji title")
        << QJsonObject{{S("style"), S("bob")}, {S("backWidth"), 125}, {S("title"), S("小花🌸😀")}}
        << true;
    QTest::newRow("unknown variant") << QJsonObject{{S("style"), S("mohawk")}} << false;
    QTest::newRow("variant as number") << QJsonObject{{S("face"), 1}} << false;
    QTest::newRow("null variant counts as present") << QJsonObject{{S("face"), QJsonValue()}} << false;
    QTest::newRow("value under visual") << QJsonObject{{S("visual"), S("none")}} << false;
    QTest::newRow("backWidth at max 150") << QJsonObject{{S("backWidth"), 150}} << true;
    QTest::newRow("backWidth 150.5") << QJsonObject{{S("backWidth"), 150.5}} << false;
    QTest::newRow("param as bool") << QJsonObject{{S("earGap"), true}} << false;
    QTest::newRow("param as text") << QJsonObject{{S("earGap"), S("3")}} << false;
    QTest::newRow("negative minimum") << QJsonObject{{S("rearX"), -30}} << true;
    QTest::newRow("zoom 0.5") << QJsonObject{{S("zoom"), 0.5}} << true;
    QTest::newRow("zoom 2") << QJsonObject{{S("zoom"), 2}} << true;
    QTest::newRow("zoom 0.49") << QJsonObject{{S("zoom"), 0.49}} << false;
    QTest::newRow("hue 360") << QJsonObject{{S("hue"), 360}} << true;
    QTest::newRow("fringeHue 361") << QJsonObject{{S("fringeHue"), 361}} << false;
    QTest::newRow("hairSat 101") << QJsonObject{{S("hairSat"), 101}} << false;
    QTest::newRow("fringeValue 0") << QJsonObject{{S("fringeValue"), 0}} << true;
    QTest::newRow("bg six digits no hash") << QJsonObject{{S("bg"), S("f5f5ED")}} << true;
    QTest::newRow("bg three digits") << QJsonObject{{S("bg"), S("#abc")}} << true;
    QTest::newRow("bg five digits") << QJsonObject{{S("bg"), S("#abcde")}} << false;
    QTest::newRow("bg non-hex") << QJsonObject{{S("bg"), S("#abcdeg")}} << false;
    QTest::newRow("rearColor as number") << QJsonObject{{S("rearColor"), 42}} << false;
    QTest::newRow("free keys hold anything")
        << QJsonObject{{S("bgTexture"), 3}, {S("outline"), S("x")}, {S("shade"), QJsonValue()},
                       {S("hairLinked"), 1}, {S("blush"), QJsonArray()}, {S("lashFront"), S("no")},
                       {S("outlineScope"), false}}
        << true;
    QTest::newRow("warp any keys")
        << QJsonObject{{S("warp"), QJsonObject{{S("style"), QJsonObject{{S("3"), QJsonArray{1.5, -2}}}},
                                               {S("any"), QJsonObject{{S("x"), QJsonArray{0, 0}}}}}}}
        << true;
    QTest::newRow("warp not a map") << QJsonObject{{S("warp"), QJsonArray()}} << false;
    QTest::newRow("warp layer not a map")
        << QJsonObject{{S("warp"), QJsonObject{{S("style"), 1}}}} << false;
    QTest::newRow("warp pair of three")
        << QJsonObject{{S("warp"), QJsonObject{{S("style"), QJsonObject{{S("0"), QJsonArray{1, 2, 3}}}}}}}
        << false;
    QTest::newRow("warp pair with text")
        << QJsonObject{{S("warp"), QJsonObject{{S("style"), QJsonObject{{S("0"), QJsonArray{1, S("2")}}}}}}}
        << false;
    QTest::newRow("hidden map of anything")
        << QJsonObject{{S("hidden"), QJsonObject{{S("face"), S("yes")}}}} << true;
    QTest::newRow("hidden not a map") << QJsonObject{{S("hidden"), true}} << false;

    QTest::newRow("ink not a map") << QJsonObject{{S("ink"), QJsonArray()}} << false;
    QTest::newRow("ink under visual") << ink(S("visual"), {brush()}) << true;
    QTest::newRow("ink under bg") << ink(S("bg"), {brush()}) << true;
    QTest::newRow("ink under zoom") << ink(S("zoom"), {brush()}) << false;
    QTest::newRow("ink layer not a list")
        << QJsonObject{{S("ink"), QJsonObject{{S("face"), brush()}}}} << false;
    QTest::newRow("1000 marks") << ink(S("face"), repeat(brush(), 1000)) << true;
    QTest::newRow("1001 marks") << ink(S("face"), repeat(brush(), 1001)) << false;
    QTest::newRow("8192 points") << ink(S("face"), {brush(8192)}) << true;
    QTest::newRow("8193 points") << ink(S("face"), {brush(8193)}) << false;
    QTest::newRow("point -2048")
        << ink(S("face"), {with(brush(), S("points"), points(1, -2048, 2048))}) << true;
    QTest::newRow("point 2048.5")
        << ink(S("face"), {with(brush(), S("points"), points(1, 2048.5, 0))}) << false;
    QTest::newRow("point of three numbers")
        << ink(S("face"), {with(brush(), S("points"), QJsonArray{QJsonArray{1, 2, 3}})}) << false;
    QTest::newRow("point not a list")
        << ink(S("face"), {with(brush(), S("points"), QJsonArray{5})}) << false;
    QTest::newRow("no points") << ink(S("face"), {without(brush(), S("points"))}) << false;
    QTest::newRow("mark not a map") << ink(S("face"), {QJsonArray{1}}) << false;
    QTest::newRow("radius -32") << ink(S("face"), {with(brush(), S("radius"), -32)}) << true;
    QTest::newRow("radius 32.5") << ink(S("face"), {with(brush(), S("radius"), 32.5)}) << false;
    QTest::newRow("radius absent") << ink(S("face"), {without(brush(), S("radius"))}) << false;
    QTest::newRow("radius as bool") << ink(S("face"), {with(brush(), S("radius"), true)}) << false;
    QTest::newRow("unknown tool") << ink(S("face"), {with(brush(), S("tool"), S("选择"))}) << false;
    QTest::newRow("colour eight digits") << ink(S("face"), {brush()}) << true;
    QTest::newRow("colour five digits")
        << ink(S("face"), {with(brush(), S("color"), S("#12345"))}) << false;
    QTest::newRow("colour absent") << ink(S("face"), {without(brush(), S("color"))}) << false;
    QTest::newRow("brush without mirror") << ink(S("face"), {brush()}) << true;
    QTest::newRow("brush with odd mirror") << ink(S("face"), {with(brush(), S("mirror"), 3)}) << true;
    QTest::newRow("edge mark") << ink(S("fringe"), {edge_mark()}) << true;
    QTest::newRow("edge hole") << ink(S("fringe"), {with(edge_mark(), S("tool"), S("挖孔"))}) << true;
    QTest::newRow("edge two points")
        << ink(S("fringe"), {with(edge_mark(), S("points"), points(2))}) << false;
    QTest::newRow("edge brush") << ink(S("fringe"), {with(edge_mark(), S("tool"), S("画笔"))}) << false;
    QTest::newRow("edge without mirror")
        << ink(S("fringe"), {without(edge_mark(), S("mirror"))}) << false;
    QTest::newRow("edge mirror not bool")
        << ink(S("fringe"), {with(edge_mark(), S("mirror"), 1)}) << false;
    {
        QJsonObject every;
        for (const QString& key : catalogue_keys() + QStringList{BG_KEY})
            every.insert(key, QJsonArray{brush(), edge_mark(), with(brush(), S("tool"), S("擦除"))});
        QTest::newRow("marks and outlines on every layer")
            << QJsonObject{{S("ink"), every}, {S("style"), S("curl")}} << true;
    }
    QTest::newRow("edge text true is no edge")
        << ink(S("fringe"), {with(with(edge_mark(), S("edge"), S("true")), S("points"), points(1))})
        << true;
}

void TestLook::valid_looks()
{
    QFETCH(QJsonObject, look);
    QFETCH(bool, ok);
    QCOMPARE(valid(recipe(look)), ok);
    // Going through the file text (numbers read back as reals) changes nothing.
    QCOMPARE(valid(*parse_json(json_text(recipe(look)))), ok);
}

void TestLook::envelope_data()
{
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<bool>("ok");
    const QJsonObject good = recipe(QJsonObject());
    QTest::newRow("recipe of empty look") << QJsonValue(good) << true;
    QTest::newRow("version 1.0") << QJsonValue(with(good, S("version"), 1.0)) << true;
    QTest::newRow("version 2") << QJsonValue(with(good, S("version"), 2)) << false;
    QTest::newRow("version as text") << QJsonValue(with(good, S("version"), S("1"))) << false;
    QTest::newRow("version true") << QJsonValue(with(good, S("version"), true)) << false;
    QTest::newRow("other format") << QJsonValue(with(good, S("format"), S("oc-other"))) << false;
    QTest::newRow("avatar not a map") << QJsonValue(with(good, S("avatar"), QJsonArray())) << false;
    QTest::newRow("no avatar") << QJsonValue(without(good, S("avatar"))) << false;
    QTest::newRow("a list") << QJsonValue(QJsonArray{good}) << false;
    QTest::newRow("text") << QJsonValue(S("oc-vessa")) << false;
}

void TestLook::envelope()
{
    QFETCH(QJsonValue, data);
    QFETCH(bool, ok);
    QCOMPARE(valid(data), ok);
}

void TestLook::valid_never_changes_input()
{
    QJsonObject look{{S("style"), S("curl")}, {S("backWidth"), 999}};
    look.insert(S("ink"), ink(S("face"), {brush()}).value(S("ink")));
    const QJsonObject r = recipe(look);
    const QByteArray before = json_text(r);
    QVERIFY(!valid(r));
    QCOMPARE(json_text(r), before);
}

void TestLook::is_number_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("number");
    QTest::newRow("integer") << QJsonValue(3) << true;
    QTest::newRow("real") << QJsonValue(-2.5) << true;
    QTest::newRow("true") << QJsonValue(true) << false;
    QTest::newRow("false") << QJsonValue(false) << false;
    QTest::newRow("digit text") << QJsonValue(S("1")) << false;
    QTest::newRow("null") << QJsonValue() << false;
}

void TestLook::is_number()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, number);
    QCOMPARE(::is_number(value), number);
}

QTEST_GUILESS_MAIN(TestLook)
#include "test_look.moc"
