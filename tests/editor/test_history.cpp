/*
 * Drives a whole EditorWindow through its history: looks are changed by button presses or directly
 * on the document, then undone, redone or reset. Most checks compare complete Look values, so a
 * key that is lost or left behind shows up as well as a wrong one. The look is what undo restores;
 * category, tool and brush settings live in the window's state and have to survive it. The later
 * tests cover what a refresh derives from both: the status text, the button tints and the fields
 * handed to the portrait.
 */
#include "editor_fixture.h"
#include "editor/contour_mode.h"

#include "render/portrait_view.h"

#include <QJsonArray>
#include <QLabel>

// QtTest runs the private slots one by one in this order. A slot ending in _data is not a test of
// its own: it fills the table for the slot of the same name, which then runs once per row.
class TestHistory : public QObject {
    Q_OBJECT
private slots:
    // The limit is probed with one change more than fits, so that exactly the first look must be
    // dropped.
    void keeps_thirty_two_steps();
    void new_change_after_undo_drops_redo();
    void undo_and_redo_keep_the_editing_state();
    void change_drops_only_the_layers_outline();
    void reset_part_clears_exactly_the_part_data();
    void reset_part_clears_exactly_the_part();
    void reset_look_keeps_category_and_can_be_undone();
    void status_label_names_tool_and_variant_data();
    void status_label_names_tool_and_variant();
    void refresh_tints_current_tool_and_variant();
};

void TestHistory::keeps_thirty_two_steps()
{
    // Declared before the window, so it is set up first and torn down only after the window is
    // gone.
    DataDir data;
    EditorWindow w;
    QList<Look> seen;
    // seen[i] is the look before change i, so seen[0] has no backWidth yet and seen[32] has 91.
    // The 33rd change, to 92, pushes seen[0] out of the 32 places.
    for (int i = 0; i < 33; ++i) {
        seen.append(w.look());
        w.document().change(QStringLiteral("backWidth"), 60 + i);
    }
    QCOMPARE(w.document().history().size(), 32);
    for (int i = 0; i < 32; ++i) {
        // Undo walks back from the newest: i = 0 gives seen[32] with width 91, i = 31 gives
        // seen[1] with width 60.
        w.undo();
        QCOMPARE(w.look(), seen.at(32 - i));
    }
    // The first look fell out of the history.
    const Look oldest = w.look();
    // A 33rd undo finds the history empty. It must leave the look alone and add nothing to the
    // redo list, which stays at the 32 looks taken back above.
    w.undo();
    QCOMPARE(w.look(), oldest);
    QCOMPARE(w.look().value(QStringLiteral("backWidth")).toInt(), 60);
    QCOMPARE(w.document().redo_history().size(), 32);
}

// Goes through the buttons rather than the document, so the wiring of undo and redo is covered
// too. The undone step to "curl" must be out of reach once another variant is chosen on top of
// "bob".
void TestHistory::new_change_after_undo_drops_redo()
{
    DataDir data;
    EditorWindow w;
    QVERIFY(press(&w, QStringLiteral("短发")));
    QVERIFY(press(&w, QStringLiteral("卷双尾")));
    QVERIFY(press(&w, QStringLiteral("撤销")));
    QCOMPARE(w.look().value(QStringLiteral("style")).toString(), QStringLiteral("bob"));
    QVERIFY(press(&w, QStringLiteral("重做")));
    QCOMPARE(w.look().value(QStringLiteral("style")).toString(), QStringLiteral("curl"));
    QVERIFY(press(&w, QStringLiteral("撤销")));
    QVERIFY(press(&w, QStringLiteral("高双马尾")));
    QVERIFY(w.document().redo_history().isEmpty());
    // Redo is pressed with an empty redo list; comparing with this copy shows that the press has
    // no effect.
    const Look now = w.look();
    QVERIFY(press(&w, QStringLiteral("重做")));
    QCOMPARE(w.look(), now);
    // Undo with nothing left changes nothing.
    w.undo();
    // Two steps are left here, the first press and the last one, so the first two undos reach the
    // empty look and the third is the surplus one.
    w.undo();
    w.undo();
    QCOMPARE(w.look(), Look());
}

// Only the variant press counts as a step. Choosing a category or tool and changing mirror or
// radius are not recorded, which is why a single undo already gives the empty look.
void TestHistory::undo_and_redo_keep_the_editing_state()
{
    DataDir data;
    EditorWindow w;
    QVERIFY(press(&w, QStringLiteral("短发")));
    QVERIFY(press(&w, QStringLiteral("前饰")));
    QVERIFY(press(&w, QStringLiteral("画笔")));
    w.state().set_mirror(true);
    w.state().set_brush_radius(9);
    QVERIFY(press(&w, QStringLiteral("撤销")));
    QCOMPARE(w.look(), Look());
    QCOMPARE(w.state().category(), QStringLiteral("accessory"));
    QCOMPARE(w.state().edit_tool(), ToolId::Brush);
    QVERIFY(w.state().brush().mirror);
    // The rebuilt panel shows the kept brush setting.
    QCOMPARE(slider(w, QStringLiteral("radius"))->value(), 9);
    QCOMPARE(tint_of(tool_button(w, QStringLiteral("画笔"))), SELECTED_TINT);
}

// Outlines are marks with "edge" set, drawn to fit one variant. Choosing another variant removes
// them from that layer, while the strokes around them keep their order.
void TestHistory::change_drops_only_the_layers_outline()
{
    DataDir data;
    EditorWindow w;
    w.document().load(look_from(R"({"ink":{
        "fringe":[{"tool":"画笔","color":"#ff0000ff","radius":4,"points":[[1,2]]},
                  {"edge":true,"tool":"套索","mirror":true,"radius":1,"color":"#ffffff","points":[[0,0],[9,0],[0,9]]},
                  {"tool":"擦除","color":"#ffffffff","radius":4,"points":[[3,4]]}],
        "bg":[{"edge":true,"tool":"套索","mirror":false,"radius":1,"color":"#ffffff","points":[[0,0],[9,0],[0,9]]}]}})"));
    // Variant buttons belong to the chosen group, so the group has to be set before the press.
    w.choose_group(QStringLiteral("fringe"));
    QVERIFY(press(&w, QStringLiteral("斜刘海")));
    const QJsonArray fringe = w.look()[QStringLiteral("ink")][QStringLiteral("fringe")].toArray();
    // Of three marks the middle one was the outline: the brush stroke moves from index 0 to 0 and
    // the eraser stroke from 2 to 1.
    QCOMPARE(fringe.size(), 2);
    QCOMPARE(fringe.at(0)[QStringLiteral("tool")].toString(), QStringLiteral("画笔"));
    QCOMPARE(fringe.at(1)[QStringLiteral("tool")].toString(), QStringLiteral("擦除"));
    // "bg" holds a colour, not a variant: its outline stays.
    w.choose_group(QStringLiteral("bg"));
    QVERIFY(press(&w, QStringLiteral("雾蓝")));
    QCOMPARE(w.look()[QStringLiteral("ink")][QStringLiteral("bg")].toArray().size(), 1);
    QCOMPARE(w.look().value(QStringLiteral("bg")).toString(), QStringLiteral("#c9dfed"));
}

// Expected looks are compared as text, so a row has to match the serialised form exactly: keys in
// sorted order, as QJsonObject keeps them, and no blanks between them.
void TestHistory::reset_part_clears_exactly_the_part_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("expected");
    // One look touching every kind of key; each row lists what survives.
    QTest::newRow("fringe: variant, sizes, shared hue, hidden, warp, marks")
        << QStringLiteral("fringe")
        << QStringLiteral(R"({"backSize":90,"bg":"#3a4354","bgTexture":"dots","blush":false,"fringeHue":20,"hairSat":40,"hairValue":70,"hidden":{"style":true},"ink":{"bg":[{"color":"#ff0000ff","points":[[1,1]],"radius":2,"tool":"画笔"}],"style":[{"color":"#ff0000ff","points":[[1,1]],"radius":2,"tool":"画笔"}]},"outline":false,"outlineScope":"whole","style":"bob","warp":{"style":{"0":[1,1]}},"zoom":1.2})");
    QTest::newRow("bg: colour and marks, pattern and zoom stay")
        << QStringLiteral("bg")
        << QStringLiteral(R"({"backSize":90,"bgTexture":"dots","blush":false,"fringe":"side","fringeHue":20,"frontSize":80,"frontWidth":120,"frontY":-5,"hairSat":40,"hairValue":70,"hidden":{"fringe":true,"style":true},"hue":200,"ink":{"fringe":[{"color":"#ff0000ff","points":[[1,1]],"radius":2,"tool":"画笔"},{"color":"#ffffff","edge":true,"mirror":true,"points":[[0,0],[9,0],[0,9]],"radius":1,"tool":"套索"}],"style":[{"color":"#ff0000ff","points":[[1,1]],"radius":2,"tool":"画笔"}]},"outline":false,"outlineScope":"whole","style":"bob","warp":{"fringe":{"3":[2,-1]},"style":{"0":[1,1]}},"zoom":1.2})");
    QTest::newRow("face: blush goes too")
        << QStringLiteral("face")
        << QStringLiteral(R"({"backSize":90,"bg":"#3a4354","bgTexture":"dots","fringe":"side","fringeHue":20,"frontSize":80,"frontWidth":120,"frontY":-5,"hairSat":40,"hairValue":70,"hidden":{"fringe":true,"style":true},"hue":200,"ink":{"bg":[{"color":"#ff0000ff","points":[[1,1]],"radius":2,"tool":"画笔"}],"fringe":[{"color":"#ff0000ff","points":[[1,1]],"radius":2,"tool":"画笔"},{"color":"#ffffff","edge":true,"mirror":true,"points":[[0,0],[9,0],[0,9]],"radius":1,"tool":"套索"}],"style":[{"color":"#ff0000ff","points":[[1,1]],"radius":2,"tool":"画笔"}]},"outline":false,"outlineScope":"whole","style":"bob","warp":{"fringe":{"3":[2,-1]},"style":{"0":[1,1]}},"zoom":1.2})");
    QTest::newRow("visual: hair outline switches go, scope stays")
        << QStringLiteral("visual")
        << QStringLiteral(R"({"backSize":90,"bg":"#3a4354","bgTexture":"dots","blush":false,"fringe":"side","fringeHue":20,"frontSize":80,"frontWidth":120,"frontY":-5,"hairSat":40,"hairValue":70,"hidden":{"fringe":true,"style":true},"hue":200,"ink":{"bg":[{"color":"#ff0000ff","points":[[1,1]],"radius":2,"tool":"画笔"}],"fringe":[{"color":"#ff0000ff","points":[[1,1]],"radius":2,"tool":"画笔"},{"color":"#ffffff","edge":true,"mirror":true,"points":[[0,0],[9,0],[0,9]],"radius":1,"tool":"套索"}],"style":[{"color":"#ff0000ff","points":[[1,1]],"radius":2,"tool":"画笔"}]},"outlineScope":"whole","style":"bob","warp":{"fringe":{"3":[2,-1]},"style":{"0":[1,1]}},"zoom":1.2})");
}

// Loads the same full look for every row, resets one category and compares everything that is
// left. A key cleared by mistake fails the row just as a forgotten one does.
void TestHistory::reset_part_clears_exactly_the_part()
{
    QFETCH(QString, category);
    QFETCH(QString, expected);
    DataDir data;
    EditorWindow w;
    const Look start = look_from(R"({"backSize":90,"bg":"#3a4354","bgTexture":"dots","blush":false,
        "fringe":"side","fringeHue":20,"frontSize":80,"frontWidth":120,"frontY":-5,"hairSat":40,
        "hairValue":70,"hidden":{"fringe":true,"style":true},"hue":200,
        "ink":{"bg":[{"color":"#ff0000ff","points":[[1,1]],"radius":2,"tool":"画笔"}],
               "fringe":[{"color":"#ff0000ff","points":[[1,1]],"radius":2,"tool":"画笔"},
                         {"color":"#ffffff","edge":true,"mirror":true,"points":[[0,0],[9,0],[0,9]],"radius":1,"tool":"套索"}],
               "style":[{"color":"#ff0000ff","points":[[1,1]],"radius":2,"tool":"画笔"}]},
        "outline":false,"outlineScope":"whole","style":"bob",
        "warp":{"fringe":{"3":[2,-1]},"style":{"0":[1,1]}},"zoom":1.2})");
    // With an empty start there would be nothing to clear and the comparison below would say
    // little.
    QVERIFY(!start.isEmpty());
    w.document().load(start);
    w.choose_group(category);
    QVERIFY(press(&w, QStringLiteral("恢复部件")));
    QCOMPARE(json(w.look()), expected);
    QCOMPARE(w.state().category(), category);
    // One undo brings back every cleared key, so the reset is a single step however many keys it
    // touches.
    w.undo();
    QCOMPARE(w.look(), start);
}

// Sets up one thing of each kind first: a variant, a tool, mirror and the contour mode. The reset
// clears the look, returns to the select tool and leaves the contour mode, but keeps category and
// mirror.
void TestHistory::reset_look_keeps_category_and_can_be_undone()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(QStringLiteral("face"));
    QVERIFY(press(&w, QStringLiteral("心形脸")));
    QVERIFY(press(&w, QStringLiteral("套索")));
    w.state().set_mirror(true);
    w.contour_mode()->on = true;
    const Look before = w.look();
    QVERIFY(press(&w, QStringLiteral("重置")));
    QCOMPARE(w.look(), Look());
    QCOMPARE(w.state().category(), QStringLiteral("face"));
    QCOMPARE(w.state().edit_tool(), ToolId::Select);
    QVERIFY(!w.contour_mode()->on);
    QVERIFY(w.state().brush().mirror);
    // With the stored variant gone, the label falls back to the default face, no longer the one
    // pressed above.
    QCOMPARE(status_label(w)->text(), QStringLiteral("选择 · 软方脸"));
    QVERIFY(press(&w, QStringLiteral("撤销")));
    QCOMPARE(w.look(), before);
}

// An empty look makes the label name the default variant. "bg" gives no text at all even with a
// colour stored, and "visual" has no variant to name after the separator.
void TestHistory::status_label_names_tool_and_variant_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("text");
    QTest::newRow("back hair default") << u"style"_s << u"画笔"_s << u"{}"_s << u"画笔 · 高双马尾"_s;
    QTest::newRow("fringe default") << u"fringe"_s << u"选择"_s << u"{}"_s << u"选择 · 碎刘海"_s;
    QTest::newRow("stored variant") << u"cloth"_s << u"擦除"_s << uR"({"cloth":"coat"})"_s << u"擦除 · 外套"_s;
    QTest::newRow("background is empty") << u"bg"_s << u"画笔"_s << uR"({"bg":"#efb09e"})"_s << u""_s;
    QTest::newRow("visual ends with the separator") << u"visual"_s << u"选择"_s << u"{}"_s << u"选择 · "_s;
}

void TestHistory::status_label_names_tool_and_variant()
{
    QFETCH(QString, category);
    QFETCH(QString, tool);
    QFETCH(QString, look);
    QFETCH(QString, text);
    DataDir data;
    EditorWindow w;
    w.document().load(look_from(look.toUtf8().constData()));
    w.choose_group(category);
    // The result is dereferenced unchecked, so the tool column has to hold the label of an
    // existing tool.
    w.set_tool(*tools::by_label(tool));
    QCOMPARE(status_label(w)->text(), text);
}

// The variant map is keyed by the stored value ("curl" for the button pressed here), the tool map
// by the button's label; hence the two different keys in the loops.
void TestHistory::refresh_tints_current_tool_and_variant()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(QStringLiteral("fringe"));
    QVERIFY(press(&w, QStringLiteral("呆毛")));
    QVERIFY(press(&w, QStringLiteral("控制点")));
    QCOMPARE(w.portrait()->nodes_for, QStringLiteral("fringe"));
    QCOMPARE(w.portrait()->custom_key, QStringLiteral("fringe"));
    const auto variants = variants_of(w);
    // Without this the loop would pass on an empty map.
    QVERIFY(!variants.isEmpty());
    for (auto it = variants.begin(); it != variants.end(); ++it)
        QCOMPARE(tint_of(it.value()), it.key() == QStringLiteral("curl") ? SELECTED_TINT : NO_TINT);
    const auto tools = tools_of(w);
    QVERIFY(!tools.isEmpty());
    for (auto it = tools.begin(); it != tools.end(); ++it)
        QCOMPARE(tint_of(it.value()), it.key() == QStringLiteral("控制点") ? SELECTED_TINT : NO_TINT);
    // The local contour tools are chosen but never shown as chosen.
    QVERIFY(press(&w, QStringLiteral("局部圆滑")));
    QCOMPARE(w.state().edit_tool(), ToolId::Round);
    // nodes_for names the layer whose handles are shown, so it is emptied as soon as another tool
    // replaces the control points.
    QCOMPARE(w.portrait()->nodes_for, QString());
    for (Button* b : tools_of(w))
        QCOMPARE(tint_of(b), NO_TINT);
}

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included here, after
// the definition.
QTEST_MAIN(TestHistory)
#include "test_history.moc"
