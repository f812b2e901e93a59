/*
 * These tests drive a real EditorWindow through the panel of a chosen category and check what each
 * action leaves in the look, the undo history, the brush state and the preview. A test creates its
 * DataDir before the window, so the window starts from that folder and is destroyed before the
 * folder goes. Controls are found by object name or by shown text. A category change, an undo and
 * some switches rebuild the panel, so pointers into it must be looked up afresh afterwards.
 * Functions ending in _data supply the rows for the test of the same name.
 */
#include "editor_fixture.h"
#include "editor/contour_mode.h"

#include <QScrollBar>

#include "editor/color_button.h"
#include "render/portrait_view.h"

#include <QColorDialog>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QStyleOptionSlider>

namespace {

// The prefix is cut by length without being checked, so a slider with a differently formed name
// shows up as a wrong key and fails the comparison. The keys keep the order of findChildren, which
// makes the expected lists sensitive to order as well.
QStringList slider_keys(EditorWindow& w)
{
    QStringList keys;
    for (const QSlider* s : panel(w)->findChildren<QSlider*>())
        keys << s->objectName().mid(QStringLiteral("slider_").size());
    return keys;
}

// Switch texts are listed in child order, so a missing, extra or moved switch changes the result.
QStringList switch_texts(EditorWindow& w)
{
    QStringList texts;
    for (const Switch* s : panel(w)->findChildren<Switch*>())
        texts << s->text();
    return texts;
}

// Captions carry their value behind the name, as in "横向宽度   100", so the search matches the start
// of the text. The first match wins and null means no such caption; callers that read the text
// straight away rely on it being there.
QLabel* caption_of(EditorWindow& w, const QString& start)
{
    for (QLabel* l : panel(w)->findChildren<QLabel*>())
        if (l->text().startsWith(start))
            return l;
    return nullptr;
}

// Needs the whole text to match and returns null when the panel has no such switch. The pointer
// lasts no longer than the panel it came from.
Switch* find_switch(EditorWindow& w, const QString& text)
{
    for (Switch* s : panel(w)->findChildren<Switch*>())
        if (s->text() == text)
            return s;
    return nullptr;
}

} // namespace

// Each slot builds its own data folder and window, so a test can run alone or in another order. A
// new test needs its slot declared here, and a _data slot beside it if it takes rows.
class TestCategoryPanel : public QObject {
    Q_OBJECT
private slots:
    void rebuild_keeps_column_scroll();
    void tab_strip_lists_sixteen_categories();
    void tab_strip_shows_whole_tabs_data();
    void tool_buttons_say_what_they_do();
    void tab_strip_shows_whole_tabs();
    void category_shows_its_controls_data();
    void category_shows_its_controls();
    void choices_store_their_values_data();
    void choices_store_their_values();
    void plain_pattern_after_dots_looks_as_before();
    void zoom_slider_stores_a_fraction_and_shows_percent();
    void slider_stores_whole_numbers_once_per_drag();
    void captions_show_reals_read_from_the_file();
    void rail_click_jumps_to_the_value_data();
    void rail_click_jumps_to_the_value();
    void brush_settings_leave_the_look_alone();
    void unlinking_hair_copies_the_shared_colour();
    void ornament_colour_recolours_painted_marks();
    void background_picker_follows_the_swatches();
    void hide_switch_flips_and_undoes();
    void choosing_a_category_leaves_custom_mode();
    void tint_multiplies_button_colours();
    void variant_icons_follow_artwork_names();
    void trays_are_all_pictures_or_all_text_data();
    void trays_are_all_pictures_or_all_text();
};

void TestCategoryPanel::tab_strip_lists_sixteen_categories()
{
    // The folder must exist before the window is built, and being declared first it also outlives
    // the window.
    DataDir data;
    EditorWindow w;
    const QStringList expected = {
        QStringLiteral("样式"), QStringLiteral("身体"), QStringLiteral("腿"),
        QStringLiteral("下装"), QStringLiteral("后饰"), QStringLiteral("后发"),
        QStringLiteral("前发"), QStringLiteral("脸型"), QStringLiteral("眼睛"),
        QStringLiteral("睫毛"), QStringLiteral("嘴巴"), QStringLiteral("耳朵"),
        QStringLiteral("衣服"), QStringLiteral("手"),   QStringLiteral("前饰"),
        QStringLiteral("背景")};
    // Checked first because the next lines dereference the strip without a test of their own.
    QVERIFY(part<QScrollArea>(w, u"tab_strip"_s));
    QCOMPARE(button_texts(part<QScrollArea>(w, u"tab_strip"_s)->widget()), expected);
    // A new window starts on the key "style", which is the back hair tab 后发. The tab labelled 样式
    // has the key "visual", so label and key must not be mixed up here.
    QCOMPARE(tint_of(part<QScrollArea>(w, u"tab_strip"_s)->findChild<QAbstractButton*>(QStringLiteral("tab_style"))),
             SELECTED_TINT);

    QVERIFY(press(&w, QStringLiteral("腿")));
    QCOMPARE(w.state().category(), QStringLiteral("legs"));
    QCOMPARE(button_texts(part<QScrollArea>(w, u"tab_strip"_s)->widget()), expected);
    // Checking all the tabs, not just the chosen one, proves that the earlier tab lost its tint
    // when 腿 gained it.
    for (QAbstractButton* tab : part<QScrollArea>(w, u"tab_strip"_s)->widget()->findChildren<QAbstractButton*>())
        QCOMPARE(tint_of(tab), tab->text() == QStringLiteral("腿") ? SELECTED_TINT : NO_TINT);
}

void TestCategoryPanel::tool_buttons_say_what_they_do()
{
    DataDir data;
    EditorWindow w;
    // The row of tools exists only in categories that can be painted on, and this is one of them.
    w.choose_group(u"style"_s);
    QWidget* tools = part(w, u"tool_row"_s);
    QVERIFY(tools);
    QStringList seen;
    for (QAbstractButton* b : tools->findChildren<QAbstractButton*>()) {
        const QString tip = b->toolTip();
        // A short sentence of its own for each, read out with the button.
        QVERIFY2(tip.endsWith(u'。') && tip.size() <= 24, qPrintable(b->text() + u": "_s + tip));
        // A tip copied from one tool to another would pass the length check, so the tips already
        // seen are kept and compared.
        QVERIFY2(!seen.contains(tip), qPrintable(b->text()));
        seen << tip;
        // Without an explicit description Qt's accessibility falls back to the tool tip; a
        // different explicit description would break this equality.
        QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Description), tip);
    }
    // Without the count, an empty or shortened tool row would pass the loop above. Nine is also
    // the length of the tool list in category_shows_its_controls.
    QCOMPARE(seen.size(), 9);
    // The outline mode's tools say what they do to the outline.
    QVERIFY(press(&w, u"＋ 自定义"_s));
    // The normal tool row has buttons with these same texts, so finding them is not enough: the
    // word 轮廓 in the tip is what tells the outline tools apart.
    for (const QString& tool : {u"画笔"_s, u"控制点"_s, u"擦除"_s}) {
        QAbstractButton* b = find_button(part(w, u"params"_s), tool);
        QVERIFY2(b && b->toolTip().contains(u"轮廓"_s), qPrintable(tool));
    }
}

void TestCategoryPanel::tab_strip_shows_whole_tabs_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("scroll");
    // The first window on a laptop and on a full-HD screen, categories at the
    // start, in the middle and at the end of the strip, and a strip scrolled
    // by the wheel to a place that cuts tabs.
    QTest::newRow("1256 style") << 1256 << u"style"_s << 0;
    // "style" is the sixth of the sixteen tabs, "visual" the first, "bg" the last and "hands" the
    // fourteenth, so the rows cover both ends of the strip and places between them.
    QTest::newRow("1766 style") << 1766 << u"style"_s << 0;
    QTest::newRow("1256 visual") << 1256 << u"visual"_s << 0;
    QTest::newRow("1256 bg") << 1256 << u"bg"_s << 0;
    QTest::newRow("960 hands") << 960 << u"hands"_s << 0;
    // The scroll column is added to the position the strip has after the category was chosen; 0
    // leaves that position alone.
    QTest::newRow("1256 scrolled") << 1256 << u"style"_s << 37;
}

void TestCategoryPanel::tab_strip_shows_whole_tabs()
{
    QFETCH(int, width);
    QFETCH(QString, category);
    QFETCH(int, scroll);
    DataDir data;
    EditorWindow w;
    w.resize(width, 700);
    w.show();
    // Geometry, scroll range and mask are meaningful only once the window is shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.choose_group(category);
    auto* strip = part<QScrollArea>(w, u"tab_strip"_s);
    QTRY_VERIFY(strip->viewport()->width() > 0);
    QApplication::processEvents();
    // Moving the bar directly stands in for the wheel. The offset is relative because choosing a
    // category may already have scrolled the strip.
    if (scroll)
        strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->value() + scroll);
    // left and right bound the visible part in the strip's own coordinates. With a scroll of 37
    // and a viewport 600 wide, it runs from 37 up to but not including 637.
    const int left = strip->horizontalScrollBar()->value();
    const int right = left + strip->viewport()->width();
    // An empty region means that no mask is set and the whole viewport is painted, which is why
    // both checks below test isEmpty first.
    const QRegion mask = strip->viewport()->mask();
    int whole = 0;
    for (QAbstractButton* tab : strip->widget()->findChildren<QAbstractButton*>()) {
        const QRect r = tab->geometry();
        // QRect::right() is the last pixel inside the rectangle. With right at 637, a tab whose
        // last pixel is 636 still counts as whole, and one ending at 637 is cut.
        const bool inside = r.left() >= left && r.right() < right;
        // A cut tab overlaps the viewport without fitting in it. Tabs wholly outside are neither
        // inside nor cut and need no check.
        const bool cut = !inside && r.right() >= left && r.left() < right;
        // The mask is in viewport coordinates, so the tab is moved by the scroll offset before the
        // two are compared.
        const QRect on_screen = r.translated(-left, 0);
        // A tab is either wholly shown or not shown at all.
        if (inside) {
            ++whole;
            QVERIFY2(mask.isEmpty() || mask.contains(on_screen.center()), qPrintable(tab->text()));
        } else if (cut) {
            // The tab is clipped to the viewport first, since only its visible part has to be
            // masked away. An empty mask fails, because it would let the partial tab show.
            QVERIFY2(!mask.isEmpty() && !mask.intersects(on_screen.intersected(strip->viewport()->rect())),
                     qPrintable(tab->text()));
        }
        // The current category starts wholly in view.
        if (tab->objectName() == u"tab_"_s + category && !scroll)
            QVERIFY2(inside, qPrintable(tab->text()));
    }
    // A mask that hid a whole tab already fails above; this also fails a strip so narrow or so
    // wrongly placed that hardly any tab fits.
    QVERIFY(whole >= 4);
}

// The lists hold the exact texts and keys in display order, so adding, renaming or moving a
// control means editing its row here.
void TestCategoryPanel::category_shows_its_controls_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("tray");
    QTest::addColumn<QStringList>("sliders");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("tools");
    const QString plus = QStringLiteral("＋ 自定义");
    // Categories with the tool row end their slider list with these three brush settings.
    const QStringList brush = {u"radius"_s, u"mosaic"_s, u"feather"_s};
    // Painted categories offer both mirroring and hiding; those without tools have the hide switch
    // alone, except "visual", which has neither.
    const QStringList drawn = {u"左右对称"_s, u"隐藏本层"_s};
    const QStringList hidden = {u"隐藏本层"_s};
    QTest::newRow("visual") << u"visual"_s << u"样式"_s
                            << QStringList{plus, u"关闭叠加描边"_s, u"每层描边"_s, u"全图描边"_s}
                            << QStringList{} << QStringList{u"发丝描边"_s, u"发丝内阴影"_s} << false;
    QTest::newRow("body") << u"body"_s << u"身体"_s << QStringList{plus, u"标准"_s, u"小巧"_s}
                          << QStringList{u"bodySize"_s, u"bodyAngle"_s, u"bodyWidth"_s, u"bodyX"_s, u"bodyY"_s}
                          << hidden << false;
    QTest::newRow("legs") << u"legs"_s << u"腿"_s << QStringList{plus, u"无"_s, u"短腿"_s, u"长腿"_s}
                          << QStringList{u"legLength"_s, u"legSize"_s, u"legX"_s, u"legY"_s, u"legAngle"_s,
                                         u"legWidth"_s, u"legHeight"_s}
                          << hidden << false;
    QTest::newRow("bottom") << u"bottom"_s << u"下装"_s << QStringList{plus, u"无"_s, u"短裤"_s, u"长裤"_s, u"裙摆"_s}
                            << QStringList{u"bottomSize"_s, u"bottomX"_s, u"bottomY"_s, u"bottomAngle"_s,
                                           u"bottomWidth"_s, u"bottomHeight"_s}
                            << hidden << false;
    QTest::newRow("rear") << u"rear"_s << u"后饰"_s << QStringList{plus, u"无"_s, u"双侧叶饰"_s, u"饰品颜色"_s}
                          << QStringList{u"rearSize"_s, u"rearX"_s, u"rearY"_s, u"zoomPercent"_s} + brush
                          << drawn << true;
    QTest::newRow("style") << u"style"_s << u"后发"_s << QStringList{plus, u"高双马尾"_s, u"短发"_s, u"卷双尾"_s}
                           << QStringList{u"backSize"_s, u"backY"_s, u"backWidth"_s, u"backHeight"_s, u"hue"_s,
                                          u"hairSat"_s, u"hairValue"_s} + brush
                           << QStringList{u"前后发同色"_s} + drawn << true;
    QTest::newRow("fringe") << u"fringe"_s << u"前发"_s
                            << QStringList{plus, u"碎刘海"_s, u"斜刘海"_s, u"呆毛"_s, u"隐藏"_s}
                            << QStringList{u"frontSize"_s, u"frontY"_s, u"frontWidth"_s, u"frontHeight"_s,
                                           u"hue"_s, u"hairSat"_s, u"hairValue"_s} + brush
                            << QStringList{u"前后发同色"_s} + drawn << true;
    QTest::newRow("face") << u"face"_s << u"脸型"_s
                          << QStringList{plus, u"软方脸"_s, u"圆脸"_s, u"心形脸"_s, u"腮红开关"_s}
                          << QStringList{u"faceWidth"_s, u"faceHeight"_s, u"faceX"_s, u"faceY"_s, u"faceAngle"_s} + brush
                          << drawn << true;
    QTest::newRow("expr") << u"expr"_s << u"眼睛"_s << QStringList{plus, u"闭眼"_s, u"睁眼"_s}
                          << QStringList{u"eyeSize"_s, u"eyeGap"_s, u"eyeY"_s} << hidden << false;
    QTest::newRow("lashes") << u"lashes"_s << u"睫毛"_s
                            << QStringList{plus, u"隐藏"_s, u"单束"_s, u"扇形"_s, u"允许睫毛遮挡眼睛"_s}
                            << QStringList{u"lashSize"_s, u"lashGap"_s, u"lashY"_s} + brush << drawn << true;
    QTest::newRow("mouth") << u"mouth"_s << u"嘴巴"_s << QStringList{plus, u"浅笑"_s, u"开心"_s, u"隐藏"_s}
                           << QStringList{} << hidden << false;
    QTest::newRow("ears") << u"ears"_s << u"耳朵"_s << QStringList{plus, u"圆耳"_s, u"尖耳"_s, u"隐藏"_s}
                          << QStringList{u"earSize"_s, u"earGap"_s, u"earY"_s} << hidden << false;
    QTest::newRow("cloth") << u"cloth"_s << u"衣服"_s << QStringList{plus, u"制服"_s, u"外套"_s, u"裙装"_s, u"素体"_s}
                           << brush << drawn << true;
    QTest::newRow("hands") << u"hands"_s << u"手"_s << QStringList{plus, u"露手"_s, u"隐藏"_s}
                           << QStringList{u"handSize"_s, u"handX"_s, u"handY"_s, u"handAngle"_s, u"handWidth"_s,
                                          u"handHeight"_s, u"handThickness"_s}
                           << hidden << false;
    QTest::newRow("accessory") << u"accessory"_s << u"前饰"_s
                               << QStringList{plus, u"无"_s, u"方框眼镜"_s, u"星星"_s, u"蝴蝶结"_s, u"花朵"_s,
                                              u"爱心"_s, u"礼帽"_s, u"饰品颜色"_s}
                               << QStringList{u"accSize"_s, u"accX"_s, u"accY"_s, u"zoomPercent"_s} + brush
                               << drawn << true;
    // The background can be painted on and mirrored but has no switch to hide its layer, so it
    // cannot use the shared list "drawn".
    QTest::newRow("bg") << u"bg"_s << u"背景"_s
                        << QStringList{plus, u"画纸"_s, u"蜜桃"_s, u"雾蓝"_s, u"夜色"_s, u"纯色"_s, u"点阵"_s,
                                       u"纸纹"_s, u"格纹"_s, u"调色"_s}
                        << QStringList{u"zoomPercent"_s} + brush << QStringList{u"左右对称"_s} << true;
}

void TestCategoryPanel::category_shows_its_controls()
{
    QFETCH(QString, category);
    QFETCH(QString, heading);
    QFETCH(QStringList, tray);
    QFETCH(QStringList, sliders);
    QFETCH(QStringList, switches);
    QFETCH(bool, tools);
    DataDir data;
    EditorWindow w;
    w.choose_group(category);
    QCOMPARE(w.part_name(), heading);
    QVERIFY(caption_of(w, heading));
    QCOMPARE(button_texts(panel(w)->findChild<QWidget*>(QStringLiteral("tray"))), tray);
    QCOMPARE(slider_keys(w), sliders);
    // sliders_of keys its hash by name, so two sliders with the same key collapse into one and
    // make this count fall short of the list.
    QCOMPARE(sliders_of(w).size(), sliders.size());
    QCOMPARE(switch_texts(w), switches);
    const QStringList tool_row = {u"选择"_s, u"画笔"_s, u"套索"_s, u"擦除"_s, u"挖孔"_s, u"控制点"_s,
                                  u"局部圆滑"_s, u"局部拉直"_s, u"整体平滑"_s};
    // button_texts returns an empty list for a null holder, so a category without tools passes
    // whether its row is absent or merely empty.
    QCOMPARE(button_texts(panel(w)->findChild<QWidget*>(QStringLiteral("tool_row"))),
             tools ? tool_row : QStringList{});
    // The brush colour button must come and go together with the tools.
    QCOMPARE(panel(w)->findChild<QWidget*>(QStringLiteral("brush_color")) != nullptr, tools);
    QCOMPARE(button_texts(panel(w)->findChild<QWidget*>(QStringLiteral("preset_row"))),
             QStringList{QStringLiteral("保存为新预设")});
    // The variants are the tray less the custom button, and less one more where the tray ends in a
    // colour button or a toggle. For "accessory" that is 9 - 1 - 1 = 7, for "body" 3 - 1 = 2. The
    // trays of "visual" and "bg" have no variant_ buttons at all.
    QCOMPARE(variants_of(w).size(), category == u"visual"_s || category == u"bg"_s ? 0 : tray.size() - 1 -
             (category == u"rear"_s || category == u"accessory"_s || category == u"face"_s || category == u"lashes"_s));
}

void TestCategoryPanel::choices_store_their_values_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The value column holds JSON text, so strings keep their quotes and cannot be confused with a
    // bare false.
    QTest::newRow("peach background") << u"bg"_s << u"蜜桃"_s << u"bg"_s << uR"("#efb09e")"_s;
    QTest::newRow("dotted pattern") << u"bg"_s << u"点阵"_s << u"bgTexture"_s << uR"("dots")"_s;
    QTest::newRow("long legs") << u"legs"_s << u"长腿"_s << u"legs"_s << uR"("long")"_s;
    QTest::newRow("skirt") << u"bottom"_s << u"裙摆"_s << u"bottom"_s << uR"("skirt")"_s;
    QTest::newRow("glasses") << u"accessory"_s << u"方框眼镜"_s << u"accessory"_s << uR"("glasses")"_s;
    QTest::newRow("whole outline") << u"visual"_s << u"全图描边"_s << u"outlineScope"_s << uR"("whole")"_s;
    // This button and the blush one below are toggles that start on, so a single press stores
    // false.
    QTest::newRow("lashes behind the eyes") << u"lashes"_s << u"允许睫毛遮挡眼睛"_s << u"lashFront"_s << u"false"_s;
    QTest::newRow("blush off") << u"face"_s << u"腮红开关"_s << u"blush"_s << u"false"_s;
}

void TestCategoryPanel::choices_store_their_values()
{
    QFETCH(QString, category);
    QFETCH(QString, button);
    QFETCH(QString, key);
    QFETCH(QString, value);
    DataDir data;
    EditorWindow w;
    w.choose_group(category);
    QVERIFY(press(&w, button));
    // Comparing the JSON text checks the type as well as the value, with one column serving
    // strings and booleans.
    QCOMPARE(QString::fromUtf8(json_text(w.look().value(key))), value);
    QCOMPARE(w.document().history().size(), 1);
    // The history holds the looks from before each step, so after one press its first entry is the
    // empty look the window started with.
    QCOMPARE(w.document().history().first(), Look());
    // The preview holds a look of its own, which has to be brought up to date with the stored one.
    QCOMPARE(w.portrait()->look, w.look());
}

void TestCategoryPanel::plain_pattern_after_dots_looks_as_before()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(QStringLiteral("bg"));
    const QSize size(400, 330);
    // Both pictures are rendered at the same fixed size, so they can be compared pixel by pixel
    // whatever the window measures.
    const QImage before = w.portrait()->render_image(size);
    QVERIFY(press(&w, QStringLiteral("点阵")));
    QVERIFY(press(&w, QStringLiteral("纯色")));
    // The look now differs from the starting one, since it names "plain" where it had no key at
    // all. The picture must be the same all the same.
    QCOMPARE(w.look().value(QStringLiteral("bgTexture")).toString(), QStringLiteral("plain"));
    QCOMPARE(w.portrait()->render_image(size), before);
}

void TestCategoryPanel::zoom_slider_stores_a_fraction_and_shows_percent()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(QStringLiteral("bg"));
    QCOMPARE(slider(w, QStringLiteral("zoomPercent"))->value(), 100);
    slider(w, QStringLiteral("zoomPercent"))->setValue(108);
    // The slider works in percent while the look keeps a factor: 108 becomes 1.08. QCOMPARE allows
    // for rounding when it compares doubles.
    QCOMPARE(w.look().value(QStringLiteral("zoom")).toDouble(), 1.08);
    QVERIFY(caption_of(w, QStringLiteral("画布缩放")));
    QCOMPARE(caption_of(w, QStringLiteral("画布缩放"))->text(), QStringLiteral("画布缩放   108"));
    // Going through another category rebuilds the panel, so the slider has to get back from the
    // stored 1.08 to 108. It is read in "accessory" to show that the zoom is shared between
    // categories.
    w.choose_group(QStringLiteral("face"));
    w.choose_group(QStringLiteral("accessory"));
    QCOMPARE(slider(w, QStringLiteral("zoomPercent"))->value(), 108);
    QCOMPARE(caption_of(w, QStringLiteral("画布缩放"))->text(), QStringLiteral("画布缩放   108"));

    // Held down, the preview scales its last picture; released, or rebuilt
    // away under the drag, it paints exactly again.
    slider(w, QStringLiteral("zoomPercent"))->setSliderDown(true);
    QVERIFY(w.portrait()->quick_zoom);
    slider(w, QStringLiteral("zoomPercent"))->setSliderDown(false);
    QVERIFY(!w.portrait()->quick_zoom);
    // The slider is left pressed on purpose: the category change removes it before any release can
    // arrive, and quick_zoom must not stay on.
    slider(w, QStringLiteral("zoomPercent"))->setSliderDown(true);
    w.choose_group(QStringLiteral("face"));
    // Retried rather than checked once, because the old slider may be dealt with only when the
    // event loop runs.
    QTRY_VERIFY(!w.portrait()->quick_zoom);
}

void TestCategoryPanel::slider_stores_whole_numbers_once_per_drag()
{
    DataDir data;
    EditorWindow w;
    // No category is chosen here because a new window already shows the back hair.
    QSlider* width = slider(w, QStringLiteral("backWidth"));
    QVERIFY(width);
    QCOMPARE(caption_of(w, QStringLiteral("横向宽度"))->text(), QStringLiteral("横向宽度   100"));
    // A drag: press, many values, release.
    width->setSliderDown(true);
    // Twenty-six values pass through while the slider is held, and they must make a single history
    // entry.
    for (int v = 101; v <= 126; ++v)
        width->setSliderPosition(v);
    width->setSliderDown(false);
    QCoreApplication::processEvents();
    QCOMPARE(w.document().history().size(), 1);
    QCOMPARE(w.document().history().first(), Look());
    // Comparing the whole look proves that the drag stored an integer and wrote no other key, not
    // even a default.
    QCOMPARE(json(w.look()), QStringLiteral(R"({"backWidth":126})"));
    QCOMPARE(caption_of(w, QStringLiteral("横向宽度"))->text(), QStringLiteral("横向宽度   126"));
    QCOMPARE(w.portrait()->look, w.look());
    // A change without a drag (a key, a click on the rail) is a step of its own.
    width->setValue(130);
    // Running the events after each change keeps 130 and 131 apart in time, as two key presses
    // would be.
    QCoreApplication::processEvents();
    width->setValue(131);
    QCoreApplication::processEvents();
    // One entry from the drag and one from each of the two single changes make three.
    QCOMPARE(w.document().history().size(), 3);
    w.undo();
    QCOMPARE(w.look().value(QStringLiteral("backWidth")).toInt(), 130);
    // The rebuilt panel shows the value it was given back.
    QCOMPARE(slider(w, QStringLiteral("backWidth"))->value(), 130);
    QCOMPARE(caption_of(w, QStringLiteral("横向宽度"))->text(), QStringLiteral("横向宽度   130"));
}

void TestCategoryPanel::captions_show_reals_read_from_the_file()
{
    DataDir data;
    // The file has to be in place before the window is built, because that is when the saved look
    // is read.
    write_all(data.path(QStringLiteral("oc-look.json")),
              QByteArray(R"({"avatar":{"backSize":93,"backY":-2.5},"format":"oc-vessa","version":1})"));
    EditorWindow w;
    // The file says 93, yet the caption reads 93.0: numbers read from a file are shown as reals,
    // while those a slider stores are shown as whole numbers.
    QCOMPARE(caption_of(w, QStringLiteral("后发大小"))->text(), QStringLiteral("后发大小   93.0"));
    QCOMPARE(caption_of(w, QStringLiteral("上下位置"))->text(), QStringLiteral("上下位置   -2.5"));
    // Defaults and what a slider stores are whole numbers.
    QCOMPARE(caption_of(w, QStringLiteral("横向宽度"))->text(), QStringLiteral("横向宽度   100"));
    slider(w, QStringLiteral("backSize"))->setValue(94);
    QCOMPARE(caption_of(w, QStringLiteral("后发大小"))->text(), QStringLiteral("后发大小   94"));
    // Leaving and returning rebuilds the caption from the look, which shows that 94 is still a
    // whole number there and not just in the label.
    w.choose_group(QStringLiteral("fringe"));
    w.choose_group(QStringLiteral("style"));
    QCOMPARE(caption_of(w, QStringLiteral("后发大小"))->text(), QStringLiteral("后发大小   94"));
    // Undo brings back the value as read.
    w.undo();
    QCOMPARE(caption_of(w, QStringLiteral("后发大小"))->text(), QStringLiteral("后发大小   93.0"));
}

void TestCategoryPanel::rail_click_jumps_to_the_value_data()
{
    QTest::addColumn<double>("along");
    // "along" is the place of the click as a fraction of the rail. "drag_to" is a sideways move in
    // pixels after the press, with 0 for no move.
    QTest::addColumn<int>("drag_to");
    QTest::newRow("near the start") << 0.1 << 0;
    QTest::newRow("three quarters") << 0.75 << 0;
    QTest::newRow("the end, then a drag back") << 1.0 << -60;
}

void TestCategoryPanel::rail_click_jumps_to_the_value()
{
    QFETCH(double, along);
    QFETCH(int, drag_to);
    DataDir data;
    EditorWindow w;
    w.resize(1280, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSlider* size = slider(w, u"backSize"_s); // 60 to 150
    QVERIFY(size);
    // The option is filled in by hand because QSlider's own initStyleOption is protected. The
    // style needs range, position and orientation to say where the groove lies.
    QStyleOptionSlider opt;
    opt.initFrom(size);
    opt.orientation = Qt::Horizontal;
    opt.minimum = size->minimum();
    opt.maximum = size->maximum();
    opt.sliderPosition = size->value();
    const QRect groove = size->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, size);
    QVERIFY(groove.width() > 100);
    // The width less one keeps a click at 1.0 on the last pixel of the groove instead of just past
    // it.
    const QPoint at(groove.left() + int(along * (groove.width() - 1)), groove.center().y());
    QTest::mousePress(size, Qt::LeftButton, {}, at);
    // The slider spans 90 steps from 60, so 0.1 gives 69, 0.75 gives 60 + 68 = 128 (67.5 rounded
    // up) and 1.0 gives 150.
    const int expected = 60 + int(std::lround(along * 90));
    // Three steps of leeway cover pixel rounding and the way the style maps the rail to values.
    QVERIFY2(std::abs(size->value() - expected) <= 3, qPrintable(QString::number(size->value())));
    if (drag_to) {
        // The drag must carry on from the press: starting near 150 and going 60 pixels left, the
        // value has to fall below 145.
        QTest::mouseMove(size, at + QPoint(drag_to, 0));
        QVERIFY(size->value() < expected - 5);
    }
    QTest::mouseRelease(size, Qt::LeftButton, {}, at + QPoint(drag_to, 0));
    QCoreApplication::processEvents();
    // One entry for the click and any drag that follows it.
    QCOMPARE(w.document().history().size(), 1);
    // Compared with the slider and not with "expected", since the value may be a few steps off or
    // changed by the drag.
    QCOMPARE(w.look().value(u"backSize"_s).toInt(), size->value());
    w.undo();
    // An empty look after one undo proves that press, drag and release left nothing else behind.
    QCOMPARE(w.look(), Look());
}

void TestCategoryPanel::brush_settings_leave_the_look_alone()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(QStringLiteral("cloth"));
    slider(w, QStringLiteral("radius"))->setValue(11);
    slider(w, QStringLiteral("mosaic"))->setValue(6);
    slider(w, QStringLiteral("feather"))->setValue(80);
    find_switch(w, QStringLiteral("左右对称"))->click();
    auto* color = panel(w)->findChild<ColorButton*>(QStringLiteral("brush_color"));
    QVERIFY(color);
    color->pick(QColor(10, 20, 30, 128));
    // Brush settings live in the window's state, so they are read from there and not from the
    // look.
    QCOMPARE(w.state().brush().radius, 11);
    QCOMPARE(w.state().brush().mosaic, 6);
    QCOMPARE(w.state().brush().feather, 80);
    QVERIFY(w.state().brush().mirror);
    QCOMPARE(w.state().brush().color, QColor(10, 20, 30, 128));
    // Nothing was stored in the look, so these settings cannot turn up in a saved file of it.
    QCOMPARE(w.look(), Look());
    // A category switch in the normal mode keeps all of it.
    w.choose_group(QStringLiteral("face"));
    // Compare choosing_a_category_leaves_custom_mode, where the same step does clear the mirror
    // because the outline mode was on.
    QVERIFY(w.state().brush().mirror);
    QCOMPARE(slider(w, QStringLiteral("radius"))->value(), 11);
    QCOMPARE(caption_of(w, QStringLiteral("马赛克程度"))->text(), QStringLiteral("马赛克程度   6"));
}

void TestCategoryPanel::unlinking_hair_copies_the_shared_colour()
{
    DataDir data;
    EditorWindow w;
    // hairValue is left out on purpose, to see what the copy does with a channel that is not
    // stored.
    w.document().load(look_from(R"({"hue":200,"hairSat":40})"));
    w.choose_group(QStringLiteral("fringe"));
    QVERIFY(slider(w, QStringLiteral("hue")));
    find_switch(w, QStringLiteral("前后发同色"))->click();
    // The switch is clicked directly and not through press(), so the replaced panel has to be
    // freed here before controls are looked up again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Stored channels are copied as they are, 200 and 40, and the missing one is filled with its
    // default of 100. The shared keys stay, because the back hair still uses them.
    QCOMPARE(json(w.look()), QStringLiteral(
        R"({"fringeHue":200,"fringeSat":40,"fringeValue":100,"hairLinked":false,"hairSat":40,"hue":200})"));
    // The three copied channels and the link flag make one step together, so one undo takes them
    // all back.
    QCOMPARE(w.document().history().size(), 1);
    // The rebuilt palette now drives the fringe's own channels.
    QVERIFY(!slider(w, QStringLiteral("hue")));
    QCOMPARE(slider(w, QStringLiteral("fringeHue"))->value(), 200);
    // The fringe's slider must change fringeHue alone; the shared hue stays at 200.
    slider(w, QStringLiteral("fringeHue"))->setValue(328);
    QCOMPARE(w.look().value(QStringLiteral("fringeHue")).toInt(), 328);
    QCOMPARE(w.look().value(QStringLiteral("hue")).toInt(), 200);
    QVERIFY(caption_of(w, QStringLiteral("色相")));
    QCOMPARE(caption_of(w, QStringLiteral("色相"))->text(), QStringLiteral("色相  328°"));
    // The back hair keeps driving the shared channels.
    w.choose_group(QStringLiteral("style"));
    QVERIFY(slider(w, QStringLiteral("hue")));
    QVERIFY(!slider(w, QStringLiteral("fringeHue")));
}

void TestCategoryPanel::ornament_colour_recolours_painted_marks()
{
    DataDir data;
    EditorWindow w;
    // The four accessory marks use one tool each, and the rear mark matches the first one exactly,
    // so a recolouring that reached the wrong tool or layer would show.
    w.document().load(look_from(R"({"ink":{"accessory":[
        {"tool":"画笔","color":"#ff0000ff","radius":4,"points":[[1,2]]},
        {"tool":"擦除","color":"#00ff00ff","radius":4,"points":[[1,2]]},
        {"tool":"套索","color":"#ff0000ff","radius":4,"points":[[1,2],[3,4],[5,1]]},
        {"tool":"挖孔","color":"#0000ffff","radius":4,"points":[[1,2],[3,4],[5,1]]}],
        "rear":[{"tool":"画笔","color":"#ff0000ff","radius":4,"points":[[1,2]]}]}})"));
    w.choose_group(QStringLiteral("accessory"));
    auto* picker = qobject_cast<ColorButton*>(find_button(&w, QStringLiteral("饰品颜色")));
    QVERIFY(picker);
    // With no accessoryColor in the look the picker shows the default colour.
    QCOMPARE(picker->color(), QColor(0x427a65));
    picker->pick(QColor(0x12, 0x34, 0xab));
    QCOMPARE(w.look().value(QStringLiteral("accessoryColor")).toString(), QStringLiteral("#1234ab"));
    QStringList colors;
    for (const QJsonValue& m : w.look()[QStringLiteral("ink")][QStringLiteral("accessory")].toArray())
        colors << m[QStringLiteral("color")].toString();
    // Brush (画笔) and lasso (套索) marks take the new colour; eraser (擦除) and hole (挖孔) marks keep
    // theirs. The order of the marks must not change.
    QCOMPARE(colors, (QStringList{u"#1234ab"_s, u"#00ff00ff"_s, u"#1234ab"_s, u"#0000ffff"_s}));
    QCOMPARE(w.look()[QStringLiteral("ink")][QStringLiteral("rear")][0][QStringLiteral("color")].toString(),
             QStringLiteral("#ff0000ff"));
    // The colour key and the recoloured marks are a single step.
    QCOMPARE(w.document().history().size(), 1);
    w.undo();
    // Undo must remove the key altogether; storing the default colour instead would not compare
    // equal to Undefined.
    QCOMPARE(w.look().value(QStringLiteral("accessoryColor")), QJsonValue(QJsonValue::Undefined));
}

void TestCategoryPanel::background_picker_follows_the_swatches()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(QStringLiteral("bg"));
    auto* picker = qobject_cast<ColorButton*>(find_button(&w, QStringLiteral("调色")));
    QVERIFY(picker);
    // The picker found above is used again after this press, so choosing a swatch has to update
    // the button in place rather than replace it.
    QVERIFY(press(&w, QStringLiteral("夜色")));
    QCOMPARE(picker->color(), QColor(0x3a4354));
    // Trying a colour in the dialog and cancelling goes back to the swatch chosen.
    picker->click();
    // The dialog is a child of the picker and does not block, since click() returns while it is
    // still open.
    auto* dialog = picker->findChild<QColorDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->currentColor(), QColor(0x3a4354));
    // Counted with the dialog open, so the later comparison covers just what happens inside it.
    const qsizetype entries = w.document().history().size();
    dialog->setCurrentColor(QColor(0xaaaa7f));
    // The colour under trial reaches the look at once, before the dialog is accepted, which is why
    // cancelling has to put the old one back.
    QCOMPARE(w.look().value(QStringLiteral("bg")).toString(), QStringLiteral("#aaaa7f"));
    dialog->reject();
    QCOMPARE(w.look().value(QStringLiteral("bg")).toString(), QStringLiteral("#3a4354"));
    // The cancelled session left no step: undo takes back the swatch.
    QCOMPARE(w.document().history().size(), entries);
    w.undo();
    // The key is gone rather than reset to a default, as in a look where no background was ever
    // chosen.
    QVERIFY(!w.look().contains(QStringLiteral("bg")));
}

void TestCategoryPanel::hide_switch_flips_and_undoes()
{
    DataDir data;
    EditorWindow w;
    // Another layer is hidden beforehand to show that the switch changes its own entry and leaves
    // its neighbours alone.
    w.document().load(look_from(R"({"hidden":{"face":true}})"));
    w.choose_group(QStringLiteral("ears"));
    Switch* hide = find_switch(w, QStringLiteral("隐藏本层"));
    QVERIFY(hide && !hide->isChecked());
    hide->click();
    QCOMPARE(json(w.look()), QStringLiteral(R"({"hidden":{"ears":true,"face":true}})"));
    hide->click();
    // Showing the layer again stores false instead of removing the key, so "ears" stays in the
    // object.
    QCOMPARE(json(w.look()), QStringLiteral(R"({"hidden":{"ears":false,"face":true}})"));
    QCOMPARE(w.document().history().size(), 2);
    w.undo();
    // The switch is looked up again because undo rebuilds the panel and "hide" may point to a
    // freed widget.
    QVERIFY(find_switch(w, QStringLiteral("隐藏本层"))->isChecked());
    w.undo();
    QCOMPARE(json(w.look()), QStringLiteral(R"({"hidden":{"face":true}})"));
}

void TestCategoryPanel::choosing_a_category_leaves_custom_mode()
{
    DataDir data;
    EditorWindow w;
    // The state is set field by field instead of through the buttons, so everything the category
    // change must reset is known to differ from its resting value beforehand.
    w.contour_mode()->on = true;
    w.state().set_mirror(true);
    w.state().set_sampling_hair(true);
    w.part_presets()->active_preset = 2;
    w.contour_mode()->node_selection = {{0, 1}};
    w.set_tool(ToolId::Brush);
    w.choose_group(QStringLiteral("fringe"));
    QVERIFY(!w.contour_mode()->on);
    QVERIFY(!w.state().brush().mirror);
    QVERIFY(!w.state().sampling_hair());
    // -1 stands for no active preset; 0 could not, being a valid index.
    QCOMPARE(w.part_presets()->active_preset, -1);
    QVERIFY(w.contour_mode()->node_selection.isEmpty());
    QCOMPARE(w.state().edit_tool(), ToolId::Select);
    // The preview is told the new category too, not just cleared of the old one.
    QCOMPARE(w.portrait()->custom_key, QStringLiteral("fringe"));
    QVERIFY(!w.portrait()->custom_axis);
}

void TestCategoryPanel::tint_multiplies_button_colours()
{
    DataDir data;
    EditorWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // "twin" is the back hair chosen in an empty look and "bob" is not, so the pair shows one
    // tinted and one plain button.
    Button* chosen = variant(w, QStringLiteral("twin"));
    Button* plain = variant(w, QStringLiteral("bob"));
    QVERIFY(chosen && plain);
    const QImage a = chosen->grab().toImage();
    const QImage b = plain->grab().toImage();
    // Four pixels in from the left edge at half height, to sample the button's ground and not its
    // border or text.
    const QPoint inside(4, a.height() / 2);
    QCOMPARE(b.pixelColor(inside).name(), QStringLiteral("#f8f8f4"));
    // name() leaves out the alpha channel, so just the painted colour is compared.
    QCOMPARE(a.pixelColor(inside).name(), multiply(QColor(0xf8f8f4), SELECTED_TINT).name());
    // The result is pinned as a number as well: the check above would still pass if the tint
    // itself were changed, because it uses the same constant.
    QCOMPARE(multiply(QColor(0xf8f8f4), SELECTED_TINT), QColor(0x9fe6d0));
}

void TestCategoryPanel::variant_icons_follow_artwork_names()
{
    DataDir data;
    QTemporaryDir assets;
    QVERIFY(QDir(assets.path()).mkdir(QStringLiteral("assets")));
    // A small drawing on a big transparent canvas, as the layer artwork is.
    QImage art(800, 660, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    // The painter is a temporary and ends with this statement, so the image is free to be saved on
    // the next line.
    QPainter(&art).fillRect(300, 100, 200, 100, Qt::red);
    QVERIFY(art.save(assets.filePath(QStringLiteral("assets/twin.png"))));
    QVERIFY(art.save(assets.filePath(QStringLiteral("assets/fringe-side.png"))));
    // Named like a back hair file but for the fringe: must not be used.
    QVERIFY(art.save(assets.filePath(QStringLiteral("assets/classic.png"))));
    // Set before the window is built, because its first panel already needs the icons.
    set_asset_dir(assets.path());
    EditorWindow w;
    const Button* twin = variant(w, QStringLiteral("twin"));
    QVERIFY(!twin->icon().isNull());
    QCOMPARE(twin->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // Cropped to the drawing: 200 x 100 fills the 42 wide box, 21 high and
    // centred, instead of a small patch in the middle of the canvas.
    QCOMPARE(twin->iconSize(), QSize(42, 36));
    const QImage icon = twin->icon().pixmap(QSize(42, 36)).toImage();
    // Scaled to 42 x 21, the drawing covers roughly rows 8 to 28 of 36 and all the columns.
    // Uncropped, the 800 wide canvas would put the red between about columns 16 and 26, and the
    // edge pixels here would be clear.
    QCOMPARE(icon.pixelColor(0, 18), QColor(Qt::red));
    QCOMPARE(icon.pixelColor(41, 9), QColor(Qt::red));
    // Rows 3 and 32 lie above and below the drawing, so they must stay transparent; red here would
    // mean the picture was stretched to fill the box.
    QCOMPARE(icon.pixelColor(21, 3).alpha(), 0);
    QCOMPARE(icon.pixelColor(21, 32).alpha(), 0);
    // No file exists for "bob", so its button stays without an icon.
    QVERIFY(variant(w, QStringLiteral("bob"))->icon().isNull());
    w.choose_group(QStringLiteral("fringe"));
    QVERIFY(!variant(w, QStringLiteral("side"))->icon().isNull());
    QVERIFY(variant(w, QStringLiteral("classic"))->icon().isNull());
    set_asset_dir(QString());
}

void TestCategoryPanel::trays_are_all_pictures_or_all_text_data()
{
    QTest::addColumn<QString>("category");
    // "visual" and "bg" are left out below because their trays have no variant buttons to check.
    QTest::addColumn<bool>("pictured");
    // With the shipped artwork every variant shows a picture: its layer's,
    // or a tray picture of its own ("none", the small body, the parts drawn
    // in code). Without any, every tray is text.
    for (const char* key : {"body", "legs", "bottom", "style", "fringe", "face", "expr", "mouth", "ears", "cloth",
                            "hands", "rear", "lashes", "accessory"})
        QTest::newRow(key) << QString::fromLatin1(key) << true;
    for (const char* key : {"style", "hands", "accessory"})
        QTest::addRow("%s without artwork", key) << QString::fromLatin1(key) << false;
}

void TestCategoryPanel::trays_are_all_pictures_or_all_text()
{
    QFETCH(QString, category);
    QFETCH(bool, pictured);
    DataDir data;
    QTemporaryDir no_artwork;
    // Kept so that the guard can put back the folder in force before this row, whichever one it
    // was.
    const QString shipped = asset_dir();
    if (!pictured)
        set_asset_dir(no_artwork.path());
    // A failing check returns from the function at once, so a guard is used where a last line
    // could be skipped. It runs after the window is destroyed, and before the empty folder is.
    const auto restore = qScopeGuard([&] { set_asset_dir(shipped); });
    EditorWindow w;
    w.choose_group(category);
    const auto variants = variants_of(w);
    QVERIFY(!variants.isEmpty());
    const QAbstractButton* custom = find_button(&w, u"＋ 自定义"_s);
    QVERIFY(custom);
    // The taller of the hint and the minimum is used, since a button can get its height from
    // either one.
    const auto height = [](const QWidget* b) { return std::max(b->sizeHint().height(), b->minimumHeight()); };
    QList<QImage> icons;
    for (const QToolButton* b : variants) {
        // Passes when exactly one of the two is true: a picture is wanted and there, or unwanted
        // and absent.
        QVERIFY2(b->icon().isNull() != pictured, qPrintable(b->text()));
        // One even row: all alike, and text-only ones not stretched.
        QCOMPARE(height(b), height(*variants.cbegin()));
        // Without pictures the variants must be as high as the custom button, which is text in the
        // same tray.
        if (!pictured)
            QCOMPARE(height(b), height(custom));
        else
            icons << b->icon().pixmap(b->iconSize()).toImage();
    }
    // Each picture tells its variant apart (the small body is not the body).
    for (qsizetype i = 0; i < icons.size(); ++i)
        for (qsizetype j = i + 1; j < icons.size(); ++j)
            QVERIFY(icons[i] != icons[j]);
}

void TestCategoryPanel::rebuild_keeps_column_scroll()
{
    DataDir data;
    EditorWindow w;
    w.resize(1000, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.choose_group(u"fringe"_s);
    // The bar belongs to the scroll area and not to the panel in it, so this pointer stays good
    // through the rebuilds below.
    QScrollBar* bar = part<QScrollArea>(w, u"param_scroll"_s)->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 100);
    // Give the switch the focus, as a click does, then flip it from the far end of the column.
    bar->setValue(bar->maximum());
    // Read back after the move, so the test compares with the position really reached.
    const int offset = bar->value();
    QAbstractButton* linked = find_button(&w, u"前后发同色"_s);
    QVERIFY(linked);
    linked->setFocus();
    // Flipping this switch replaces the whole column, and its scroll range may shrink for a moment
    // while that happens; the old offset has to come back afterwards.
    QVERIFY(press(&w, u"前后发同色"_s));
    // The column regains its height over a few layout passes, later on a busy machine.
    QTRY_COMPARE(bar->value(), offset);
    w.undo();
    QTRY_COMPARE(bar->value(), offset);
    // Another category opens at its top.
    w.choose_group(u"face"_s);
    // A fixed wait on purpose: a retried check would pass at the first zero and miss an old offset
    // put back late.
    QTest::qWait(50);
    QCOMPARE(bar->value(), 0);
}

// Supplies main() with an application object and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestCategoryPanel)
#include "test_category_panel.moc"
