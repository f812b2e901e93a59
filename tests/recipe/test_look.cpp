/*
 * Checks how recipes are judged, read, edited and written, and holds the compact look to the text
 * a plain Qt JSON tree would give. Small builders make valid marks, and the table rows then break
 * one rule at a time. The reference writer turns Qt's parsed tree into expected bytes, which the
 * look's own writer must equal after parsing, copying, a round trip through Qt objects and
 * embedding in PNG files. Later tests edit marks in place and confirm that looks sharing data do
 * not see one another's changes. Tests taking QFETCH values run once per row of the matching _data
 * slot.
 */
#include "../../bench/bench_fixtures.h"
#include "recipe/catalogue.h"
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/recipe_png.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <charconv>

// Defined after the includes, because a one-letter macro would also replace that name inside any
// header that follows it.
#define S QStringLiteral

namespace {

// Gives n copies of the same point, since the rows using it test only how many points there are or
// whether a coordinate is in range. The defaults 10 and 20 are accepted, so a refusal comes from
// the count or from the values passed in.
QJsonArray points(int n, double x = 10, double y = 20)
{
    QJsonArray list;
    for (int i = 0; i < n; ++i)
        list.append(QJsonArray{x, y});
    return list;
}

// A mark that passes the check as it stands, with no mirror and no edge. The rows change or drop
// one field of it, so it must stay valid or the refusals would prove nothing.
QJsonObject brush(int n_points = 2)
{
    return QJsonObject{{S("tool"), S("画笔")}, {S("color"), S("#e686a3ff")},
                       {S("radius"), 4},       {S("points"), points(n_points)}};
}

// The smallest outline that passes: edge is true, mirror is a bool and there are three points.
// With one point fewer it is refused, as the row with two points shows.
QJsonObject edge_mark()
{
    return QJsonObject{{S("tool"), S("套索")}, {S("color"), S("#ffffff")}, {S("radius"), 1},
                       {S("edge"), true},      {S("mirror"), false},       {S("points"), points(3)}};
}

// Takes the object by value, so the caller's stays as it was and calls can be nested. A key
// already present gets the new value.
QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& v)
{
    o.insert(key, v);
    return o;
}

// Works on its own copy too. Dropping a key differs from setting it to null, which the look check
// treats as present.
QJsonObject without(QJsonObject o, const QString& key)
{
    o.remove(key);
    return o;
}

// Builds a whole look whose only entry is the ink map with one layer. To merge it into another
// look, take its inner "ink" value first.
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

// The file text as it was written before looks were held compactly: Qt's
// reader, then the sorted writer with std::to_chars for every number. Kept
// here as the reference the compact look must match byte for byte.
void reference_write(QByteArray& out, const QJsonValue& v)
{
    // Qt has one type for all JSON numbers, so whole numbers and reals share the Double case.
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out += "null"; return;
    case QJsonValue::Bool: out += v.toBool() ? "true" : "false"; return;
    case QJsonValue::Double: {
        char buf[32];
        // to_chars without a precision gives the shortest text that reads back as the same double:
        // 1.0 becomes 1 and -0.125 stays -0.125. It adds no terminating zero, so the length comes
        // from the returned end pointer. The longest such text of a double has 24 characters and
        // fits in the buffer.
        out.append(buf, std::to_chars(buf, buf + sizeof buf, v.toDouble()).ptr - buf);
        return;
    }
    case QJsonValue::String: {
        static const char hex[] = "0123456789abcdef";
        out += '"';
        for (const char c : v.toString().toUtf8()) {
            // Where char is signed, the bytes of non-ASCII UTF-8 are negative and would pass the
            // test for control characters below. As unsigned values they are 0x80 or more and are
            // copied unchanged.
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
        return;
    }
    case QJsonValue::Array: {
        out += '[';
        const QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (i)
                out += ',';
            reference_write(out, a.at(i));
        }
        out += ']';
        return;
    }
    case QJsonValue::Object: {
        // Iterated, as the old writer did: lookups by key go wrong in Qt's maps
        // for some keys outside the BMP.
        const QJsonObject o = v.toObject();
        // The iterators point into o, which is const and outlives the list, so they stay valid
        // through the sort and the writing.
        QList<QPair<QByteArray, QJsonObject::const_iterator>> keys;
        for (auto it = o.begin(); it != o.end(); ++it)
            keys.append({it.key().toUtf8(), it});
        // Sorting goes by UTF-8 bytes, which is not the order of Qt's UTF-16 strings outside the
        // BMP. U+FF01 starts with byte EF and so comes before an emoji starting with F0, while in
        // UTF-16 the emoji's surrogate D83D is less than FF01.
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        out += '{';
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i)
                out += ',';
            // The key becomes a string value here, so it gets the same quotes and escapes as any
            // other text.
            reference_write(out, keys[i].second.key());
            out += ':';
            reference_write(out, keys[i].second.value());
        }
        out += '}';
        return;
    }
    }
}

// Goes through Qt's own parser and not the one under test, so an error in the compact reader
// cannot show up in the expected text as well.
QByteArray reference_text(const QByteArray& file)
{
    QByteArray out;
    reference_write(out, QJsonDocument::fromJson(file).object());
    return out;
}

// Hand-made looks with every kind of content a look can carry.
const QByteArray EVERY_MARK_FIELD = R"({"color":"#11223344","edge":false,"feather":30,"fill":"#35323a",)"
                                    R"("mirror":true,"mosaic":4,"points":[[1,2],[3.25,-4.5],[2048,-2048]],)"
                                    R"("radius":-7.5,"tool":"画笔"})";

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself: it fills the table for the slot named before the suffix.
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
    void written_as_before_data();
    void written_as_before();
    void pngsuite_recipes_written_as_before();
    void marks_read_typed();
    void marks_edited();
    void copies_stay_independent_data();
    void copies_stay_independent();
    void numbers_from_files_are_reals();
};

void TestLook::catalogue_order()
{
    // Pins the order as well as the names, so a key that is moved, added or dropped fails here.
    // The next check counts 14 defaults against these 15 keys, as visual has none.
    QCOMPARE(catalogue_keys(),
             (QStringList{S("visual"), S("body"), S("legs"), S("bottom"), S("rear"), S("style"),
                          S("fringe"), S("face"), S("expr"), S("lashes"), S("mouth"), S("ears"),
                          S("cloth"), S("hands"), S("accessory")}));
    QCOMPARE(DEFAULTS.size(), 14);
    QVERIFY(!has_default(S("visual")) && !has_default(S("bg")));
    // Every default is one of its category's variants.
    for (const DefaultVariant& d : DEFAULTS)
        QVERIFY2(!variant_label(d.key, d.variant).isEmpty(), qPrintable(d.key));
    // The last() and at(2) checks pin the position within a list, so adding a variant or parameter
    // at the end means changing the expected key here too.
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
    // The key exists with a null value, so it is judged like any other value and refused. Only
    // leaving the key out counts as no choice.
    QTest::newRow("null variant counts as present") << QJsonObject{{S("face"), QJsonValue()}} << false;
    QTest::newRow("value under visual") << QJsonObject{{S("visual"), S("none")}} << false;
    // The upper bound is inclusive, and the next row shows that fractions are not rounded before
    // the comparison: 150.5 is refused.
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
    // The leading hash is optional and the hex digits may be of either case.
    QTest::newRow("bg six digits no hash") << QJsonObject{{S("bg"), S("f5f5ED")}} << true;
    QTest::newRow("bg three digits") << QJsonObject{{S("bg"), S("#abc")}} << true;
    QTest::newRow("bg five digits") << QJsonObject{{S("bg"), S("#abcde")}} << false;
    QTest::newRow("bg non-hex") << QJsonObject{{S("bg"), S("#abcdeg")}} << false;
    QTest::newRow("rearColor as number") << QJsonObject{{S("rearColor"), 42}} << false;
    // The look check does not judge the values under these keys, so a number, text, null, list or
    // bool passes.
    QTest::newRow("free keys hold anything")
        << QJsonObject{{S("bgTexture"), 3}, {S("outline"), S("x")}, {S("shade"), QJsonValue()},
                       {S("hairLinked"), 1}, {S("blush"), QJsonArray()}, {S("lashFront"), S("no")},
                       {S("outlineScope"), false}}
        << true;
    // Only the shape counts: a map of maps whose values are lists of exactly two numbers. The
    // layer name "any" and the point name "x" pass without being looked up.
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
    // Only the outer value must be a map; what stands under a layer name is not checked.
    QTest::newRow("hidden map of anything")
        << QJsonObject{{S("hidden"), QJsonObject{{S("face"), S("yes")}}}} << true;
    QTest::newRow("hidden not a map") << QJsonObject{{S("hidden"), true}} << false;

    QTest::newRow("ink not a map") << QJsonObject{{S("ink"), QJsonArray()}} << false;
    QTest::newRow("ink under visual") << ink(S("visual"), {brush()}) << true;
    QTest::newRow("ink under bg") << ink(S("bg"), {brush()}) << true;
    // A key that is valid in the look itself is not thereby an ink layer. Layers are the catalogue
    // keys and bg, which the row with marks on every layer covers in full.
    QTest::newRow("ink under zoom") << ink(S("zoom"), {brush()}) << false;
    QTest::newRow("ink layer not a list")
        << QJsonObject{{S("ink"), QJsonObject{{S("face"), brush()}}}} << false;
    // The limits are inclusive: 1000 marks in a layer pass and 1001 fail, and below, 8192 points
    // in a mark pass and 8193 fail.
    QTest::newRow("1000 marks") << ink(S("face"), repeat(brush(), 1000)) << true;
    QTest::newRow("1001 marks") << ink(S("face"), repeat(brush(), 1001)) << false;
    QTest::newRow("8192 points") << ink(S("face"), {brush(8192)}) << true;
    QTest::newRow("8193 points") << ink(S("face"), {brush(8193)}) << false;
    // One point tests both ends of the range at once, with x at -2048 and y at 2048.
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
    // The sign is allowed and the bound applies to the size: -32 passes while 32.5 fails.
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
    // Without an edge the mirror field is not judged, so even a number passes. On an edge mark it
    // must be present and a bool, as the rows below show.
    QTest::newRow("brush with odd mirror") << ink(S("face"), {with(brush(), S("mirror"), 3)}) << true;
    QTest::newRow("edge mark") << ink(S("fringe"), {edge_mark()}) << true;
    QTest::newRow("edge hole") << ink(S("fringe"), {with(edge_mark(), S("tool"), S("挖孔"))}) << true;
    QTest::newRow("edge two points")
        << ink(S("fringe"), {with(edge_mark(), S("points"), points(2))}) << false;
    // An edge needs one of the outline tools; the same fields that pass with 套索 or 挖孔 are refused
    // with 画笔.
    QTest::newRow("edge brush") << ink(S("fringe"), {with(edge_mark(), S("tool"), S("画笔"))}) << false;
    QTest::newRow("edge without mirror")
        << ink(S("fringe"), {without(edge_mark(), S("mirror"))}) << false;
    QTest::newRow("edge mirror not bool")
        << ink(S("fringe"), {with(edge_mark(), S("mirror"), 1)}) << false;
    {
        QJsonObject every;
        // Taking the layers from the catalogue means a new category is tested without a new row.
        // Three kinds of mark go on each layer: a brush stroke, an outline and an eraser stroke.
        for (const QString& key : catalogue_keys() + QStringList{BG_KEY})
            every.insert(key, QJsonArray{brush(), edge_mark(), with(brush(), S("tool"), S("擦除"))});
        QTest::newRow("marks and outlines on every layer")
            << QJsonObject{{S("ink"), every}, {S("style"), S("curl")}} << true;
    }
    // Only the bool true turns on the outline rules. With the text "true" this is an ordinary
    // mark, so a single point is enough.
    QTest::newRow("edge text true is no edge")
        << ink(S("fringe"), {with(with(edge_mark(), S("edge"), S("true")), S("points"), points(1))})
        << true;
}

void TestLook::valid_looks()
{
    QFETCH(QJsonObject, look);
    QFETCH(bool, ok);
    // recipe() puts the bare look in its envelope, which valid() expects. The two parsers below
    // must return a value even for the refused rows, as reading settles only the JSON and valid()
    // judges the content.
    QCOMPARE(valid(recipe(look)), ok);
    // Going through the file text (numbers read back as reals) changes nothing.
    QCOMPARE(valid(*parse_json(json_text(recipe(look)))), ok);
    QCOMPARE(valid(*parse_look(json_text(recipe(look)))), ok);
}

void TestLook::envelope_data()
{
    // The column holds a plain JSON value because some rows pass a list or a text where the
    // envelope should be.
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<bool>("ok");
    // The starting point for the rows: each refused map differs from this envelope in one entry,
    // so that entry alone explains the result.
    const QJsonObject good = recipe(QJsonObject()).to_json();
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
    // A backWidth of 999 is far above the limit of 150, so the look is refused. The text compared
    // before and after would show any clamping or dropped key.
    QJsonObject look{{S("style"), S("curl")}, {S("backWidth"), 999}};
    // ink() returns a whole look, so its inner map is taken out; inserting the result itself would
    // nest one "ink" in another.
    look.insert(S("ink"), ink(S("face"), {brush()}).value(S("ink")));
    const Look r = recipe(look);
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
    // The leading :: is needed because the slot of the same name hides the free function inside
    // the class.
    QCOMPARE(::is_number(value), number);
}

void TestLook::written_as_before_data()
{
    QTest::addColumn<QByteArray>("file");
    // Wraps the entries as the avatar of an envelope. The row text need not be sorted, since the
    // expected text is made by the reference writer.
    const auto look = [](const QByteArray& entries) {
        return "{\"avatar\":{" + entries + "},\"format\":\"oc-vessa\",\"version\":1}";
    };
    QTest::newRow("empty look") << look("");
    QTest::newRow("unknown keys of every kind")
        << look(R"("zz":{"b":[1,{"y":null,"x":"t"}],"a":{}},"title":"小花🌸","n":-0.125,"f":false,"nul":null,)"
                R"("list":[[0],[0],[0.5]],"style":"bob","backWidth":125,"zoom":1.08)");
    // The escaped surrogate pair must be joined into one character and written as plain UTF-8. By
    // bytes the order becomes a, ！, 🌸, 😀, which differs from the order in the text.
    QTest::newRow("keys outside the BMP, unsorted")
        << look("\"😀\":1,\"！\":{\"𝄞\":2,\"é\":3},\"a\":[\"𠀀\"],\"\\ud83c\\udf38\":4");
    QTest::newRow("every mark field") << look("\"ink\":{\"face\":[" + EVERY_MARK_FIELD + "]}");
    // The extra keys fall between the known ones: aaa sorts before color, colour after it, p
    // before points and points2 after. The writer therefore has to merge kept fields with typed
    // ones, not add them at the end.
    QTest::newRow("mark fields of other types and other keys")
        << look(R"("ink":{"bg":[{"tool":7,"color":null,"radius":"4","mirror":1,"mosaic":true,)"
                R"("feather":[1],"edge":"true","fill":{"a":1},"points":[[1,2,3]],"aaa":1,"colour":2,)"
                R"("p":3,"points2":4,"zzz":{"q":[]},"😀":5}]})");
    // Apart from the empty list, these are not lists of number pairs, so they cannot be held as
    // points and must come back exactly as read. In the last one a good pair is followed by null.
    QTest::newRow("points of other shapes")
        << look(R"("ink":{"a":[{"points":[]},{"points":[[1,"2"]]},{"points":[1,2]},{"points":{}},)"
                R"({"points":[[1]]},{"points":[[1,2],null]}]})");
    QTest::newRow("marks that are not maps and layers that are not lists")
        << look(R"("ink":{"face":[1,"x",null,[[1,2]],{}],"bg":{"a":1},"zoom":7,"hands":[]})");
    QTest::newRow("ink that is not a map") << look(R"("ink":[{"tool":"画笔"}])");
    // A later entry replaces the earlier one entirely: a ends as 2, and the second face list,
    // being empty, leaves none of the first one's marks.
    QTest::newRow("duplicate keys, last counts")
        << look(R"("a":1,"a":2,"ink":{"face":[{"radius":1,"radius":2,"tool":"x","tool":"画笔"}],"face":[]})");
    QTest::newRow("hidden and warp")
        << look(R"("hidden":{"face":true,"style":1},"warp":{"style":{"3":[1.5,-2],"0":[0,0]}},"bg":"#fff")");
    // The inner "avatar" and its "ink" are ordinary content one level down, and the version 1.0
    // must be written as 1.
    QTest::newRow("an envelope with more in it")
        << QByteArray(R"({"version":1.0,"format":"oc-vessa","extra":[1],"avatar":{"avatar":{"ink":{"x":[]}}}})");
    // Reading must not insist on the envelope: here ink stands at the top level and avatar is a
    // number.
    QTest::newRow("not an envelope") << QByteArray(R"({"ink":{"face":[{"points":[[1,2]]}]},"avatar":7})");
    QTest::newRow("benchmark fixture, whole numbers")
        << ink_recipe_text({"face", "fringe"}, 30, 40, 2, false, R"("hidden":{"face":true},)");
    QTest::newRow("benchmark fixture, reals") << ink_recipe_text({"bg", "visual"}, 20, 30, 3, true);
    // Heavy enough to be written by several threads, with an empty layer among them.
    QTest::newRow("heavy ink") << ink_recipe_text({"bg", "face", "fringe"}, 120, 800, 9, false,
                                                  R"("hidden":{},"ink2":[],)")
                                      .replace("\"fringe\":[", "\"hands\":[],\"fringe\":[");
}

void TestLook::written_as_before()
{
    QFETCH(QByteArray, file);
    const QByteArray expected = reference_text(file);
    QVERIFY(!expected.isEmpty());
    const auto look = parse_look(file);
    QVERIFY(look);
    QCOMPARE(json_text(*look), expected);
    // The same through a Qt tree, through copies, and once more from the text.
    QCOMPARE(json_text(Look::from_json(QJsonDocument::fromJson(file).object())), expected);
    QCOMPARE(json_text(Look::from_json(look->to_json())), expected);
    const Look copy = *look;
    QCOMPARE(json_text(copy), expected);
    // The written text must be a fixed point: reading it gives an equal look, and writing that
    // gives the same bytes.
    const auto again = parse_look(expected);
    QVERIFY(again);
    QCOMPARE(*again, *look);
    QCOMPARE(json_text(*again), expected);
}

void TestLook::pngsuite_recipes_written_as_before()
{
    // The directory macro has to be a string literal, as it is joined to the rest of the path at
    // compile time.
    const QDir suite(QStringLiteral(PINBLOOM_TESTDATA_DIR "/pngsuite"));
    const QByteArray text = ink_recipe_text({"face"}, 5, 20, 4, true, "\"title\":\"月光𝄞🌙\",");
    const QByteArray expected = reference_text(text);
    const Look r = *parse_look(text);
    int encoded = 0;
    for (const QString& name : suite.entryList({S("*.png")})) {
        QFile f(suite.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const recipe_png::EncodeResult e = recipe_png::encode(f.readAll(), r);
        // Files the encoder refuses are passed over, and the count after the loop keeps this from
        // hiding a general failure.
        if (!e.ok)
            continue;
        ++encoded;
        const recipe_png::Inspection info = recipe_png::_inspect(e.data);
        // A PNG chunk opens with a four-byte length and a four-byte type, so its data starts 8
        // bytes past info.found. A chunk directly after the signature (8 bytes) and IHDR (25
        // bytes) would start at 33 and have its data at 41.
        QCOMPARE(e.data.mid(info.found + 8, info.length), expected);
    }
    // With a missing directory the loop would run zero times and pass, so a minimum number of
    // encoded images is required.
    QVERIFY(encoded > 100);
}

void TestLook::marks_read_typed()
{
    const Look look = *parse_look("{\"ink\":{\"face\":[" + EVERY_MARK_FIELD +
                                  R"(,{"tool":7,"radius":"4","mirror":1,"edge":"true","points":[[1,2,3]]},5]}})");
    QCOMPARE(look.ink_layers(), QStringList{S("face")});
    // The reference points into the look, which is const here and so keeps the list in place for
    // the whole test.
    const QList<Mark>& marks = look.marks(S("face"));
    QCOMPARE(marks.size(), 3);
    const Mark& m = marks[0];
    QCOMPARE(m.tool(), S("画笔"));
    QCOMPARE(m.color(), S("#11223344"));
    QCOMPARE(m.radius(), -7.5);
    QVERIFY(m.mirror());
    QCOMPARE(m.mosaic(), 4.0);
    QCOMPARE(m.feather(), 30.0);
    // has() tells a field that is present and false from one that is absent; edge() alone returns
    // false for both.
    QVERIFY(m.has(Mark::Edge) && !m.edge());
    QCOMPARE(m.fill(), S("#35323a"));
    QCOMPARE(m.points(), (QList<QPointF>{{1, 2}, {3.25, -4.5}, {2048, -2048}}));
    // Fields of another type read as absent and are kept as written.
    const Mark& odd = marks[1];
    QVERIFY(!odd.has(Mark::Tool) && !odd.has(Mark::Radius) && !odd.has(Mark::Points));
    // The argument is the fallback for an absent field. The radius here is the text "4", which
    // has() does not count as a radius.
    QCOMPARE(odd.radius(4), 4.0);
    QVERIFY(!odd.mirror() && !odd.edge());
    QVERIFY(odd.points().isEmpty());
    QCOMPARE(odd.field(S("radius")), QJsonValue(S("4")));
    QCOMPARE(odd.field(S("points")), QJsonValue(QJsonArray{QJsonArray{1, 2, 3}}));
    // keys() comes back sorted and includes the fields that the typed getters treat as absent, so
    // nothing kept from the file is missed.
    QCOMPARE(odd.keys(), (QStringList{S("edge"), S("mirror"), S("points"), S("radius"), S("tool")}));
    // A list entry that is not a map still takes its place as a mark, so the positions match the
    // file and the value 5 can be written back.
    QVERIFY(!marks[2].is_map());
    QCOMPARE(marks[2].to_json(), QJsonValue(5));
    QVERIFY(look.marks(S("fringe")).isEmpty());
    QVERIFY(!look.has_marks(S("fringe")));
}

void TestLook::marks_edited()
{
    Look look{{S("style"), S("bob")}};
    // edit_marks() returns null for a layer that does not exist and does not create it.
    // append_mark() below creates the layer.
    QVERIFY(!look.edit_marks(S("face")));
    Mark m;
    m.set_tool(S("画笔"));
    m.set_color(S("#112233ff"));
    m.set_radius(6);
    m.set_mirror(false);
    m.set_mosaic(1);
    // A value that was set is written even if it is zero or false: feather 0 and mirror false both
    // appear in the text below. Only remove() takes the field out.
    m.set_feather(0);
    m.append_point({120, 80});
    look.append_mark(S("face"), m);
    look.edit_marks(S("face"))->last().append_point({121.5, 81});
    QCOMPARE(json_text(look), QByteArray(R"({"ink":{"face":[{"color":"#112233ff","feather":0,"mirror":false,)"
                                         R"("mosaic":1,"points":[[120,80],[121.5,81]],"radius":6,"tool":"画笔"}]},"style":"bob"})"));
    // A field of another type is replaced by a typed write; a typed one is
    // replaced by a verbatim one.
    Mark& stored = (*look.edit_marks(S("face")))[0];
    stored.set_field(S("radius"), S("big"));
    QVERIFY(!stored.has(Mark::Radius));
    stored.set_field(S("zz"), QJsonArray{1});
    stored.edit_points()[0] = QPointF(1, 2);
    stored.remove(Mark::Feather);
    QCOMPARE(json_text(look), QByteArray(R"({"ink":{"face":[{"color":"#112233ff","mirror":false,"mosaic":1,)"
                                         R"("points":[[1,2],[121.5,81]],"radius":"big","tool":"画笔","zz":[1]}]},"style":"bob"})"));
    // The typed write takes the place of the text "big", leaving a single radius field.
    stored.set_radius(3);
    QCOMPARE(stored.field(S("radius")), QJsonValue(3));
    QCOMPARE(stored, Mark::from_json(stored.to_json()));
    // Removing the last layer keeps an empty "ink", as removing a key from the map did.
    look.remove_marks(S("face"));
    QCOMPARE(json_text(look), QByteArray(R"({"ink":{},"style":"bob"})"));
    // m still has radius 6 and its single point, although the stored mark was changed to radius 3
    // and other points: append_mark() kept a mark of its own.
    look.set_marks(S("bg"), {m, m});
    QCOMPARE(look.marks(S("bg")).size(), 2);
    QCOMPARE(look.value(S("ink")).toObject().value(S("bg")).toArray().at(1).toObject().value(S("radius")),
             QJsonValue(6));
}

// Each value is one way to change a copy. A new one needs a row in the table and a case in the
// switch; it travels as an int, which Qt Test can hold without registering a type.
enum class Change { Scalar, Map, Remove, AppendMark, AppendPoint, Points, Colour, RemoveLayer, Assign };

void TestLook::copies_stay_independent_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("scalar") << int(Change::Scalar);
    QTest::newRow("map") << int(Change::Map);
    QTest::newRow("remove key") << int(Change::Remove);
    QTest::newRow("append mark") << int(Change::AppendMark);
    QTest::newRow("append point") << int(Change::AppendPoint);
    QTest::newRow("replace points") << int(Change::Points);
    QTest::newRow("mark colour") << int(Change::Colour);
    QTest::newRow("remove layer") << int(Change::RemoveLayer);
    QTest::newRow("assign over") << int(Change::Assign);
}

void TestLook::copies_stay_independent()
{
    QFETCH(int, change);
    const QByteArray text = ink_recipe_text({"face", "hands"}, 3, 4, 5, false, R"("hidden":{"face":true},)");
    // recipe_look() takes the look out of the envelope, so the edits below address its layers
    // directly.
    const Look original = recipe_look(*parse_look(text));
    const QByteArray before = json_text(original);
    Look copy = original;
    Look other = copy; // a third holder: the copies share until one changes
    switch (Change(change)) {
    case Change::Scalar: copy.insert(S("backWidth"), 126); break;
    case Change::Map: copy.insert(S("hidden"), QJsonObject{{S("face"), false}}); break;
    case Change::Remove: copy.remove(S("hidden")); break;
    case Change::AppendMark: copy.append_mark(S("face"), Mark()); break;
    // This change and the next two reach inside a stored mark, so the list, the mark and its
    // points must all stop being shared before the write.
    case Change::AppendPoint: copy.edit_marks(S("face"))->last().append_point({1, 1}); break;
    case Change::Points: (*copy.edit_marks(S("hands")))[1].edit_points()[0] = QPointF(9, 9); break;
    case Change::Colour: copy.edit_marks(S("face"))->first().set_color(S("#000")); break;
    case Change::RemoveLayer: copy.remove_marks(S("hands")); break;
    case Change::Assign: copy = Look{{S("style"), S("curl")}}; break;
    }
    // Proves that the edit took effect; without it a change that did nothing would pass the checks
    // on the other two holders.
    QVERIFY(json_text(copy) != before);
    QCOMPARE(json_text(original), before);
    QCOMPARE(json_text(other), before);
    QCOMPARE(other, original);
    QVERIFY(copy != original);
}

void TestLook::numbers_from_files_are_reals()
{
    const Look read = recipe_look(*parse_look(R"({"avatar":{"backSize":93,"hue":40.5,"style":"bob"}})"));
    // A number read from a file counts as real even if it is whole, like 93. Text and missing keys
    // do not, as the check on style and absent shows.
    QVERIFY(read.is_real(S("backSize")));
    QVERIFY(read.is_real(S("hue")));
    QVERIFY(!read.is_real(S("style")) && !read.is_real(S("absent")));
    Look edited = read;
    // Inserting the int 93 clears the real mark but not the value, so equality and the written
    // text stay the same.
    edited.insert(S("backSize"), 93);
    QVERIFY(!edited.is_real(S("backSize")));
    // Equal by value all the same.
    QCOMPARE(edited, read);
    QCOMPARE(json_text(edited), json_text(read));
    Look copied;
    // Copying a key between looks carries the real mark along, which passing the bare value
    // through insert() would not do for a whole number.
    copied.copy_from(read, S("backSize"));
    QVERIFY(copied.is_real(S("backSize")));
    // from_json() goes by the value, so a whole 93 is not real, while from_read_json() treats the
    // numbers as read from a file. The last two checks show the same rule for values set in code:
    // 1.0 is not real and 1.08 is.
    QVERIFY(!Look::from_json(read.to_json()).is_real(S("backSize")));
    QVERIFY(Look::from_read_json(read.to_json()).is_real(S("backSize")));
    QVERIFY(!(Look{{S("zoom"), 1.0}}.is_real(S("zoom"))));
    QVERIFY((Look{{S("zoom"), 1.08}}.is_real(S("zoom"))));
}

// Gives a main() with a core application only, so the tests run without a display. The moc output
// is included after it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestLook)
#include "test_look.moc"
