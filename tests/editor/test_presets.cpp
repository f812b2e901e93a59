/*
 * Drives the editor window through its preset buttons and compares three things after each step:
 * the look, the records held in memory and the bytes of "parts.json". A save adds or replaces a
 * record at once and the file follows beside the interface, so tests wait for writing() to turn
 * false, mostly through stored(), before they read the disk. Records of all categories share one
 * list, and active_preset is an index into it, with -1 for none. Tests that need a prepared file
 * write it before the window is made, since the window may read it from then on.
 */
#include "editor_fixture.h"
#include "editor/part_presets.h"

#include "editor/contour_mode.h"
#include "recipe/catalogue.h"
#include "render/portrait_view.h"
#include "recipe/look.h"

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QLabel>

namespace {

// Everything but tool, points and mirroring is fixed, so marks made here differ only in what a
// test passes.
Mark mark(const QString& tool, QList<QPointF> points, bool mirror = false)
{
    Mark m;
    m.set_tool(tool);
    m.set_color(u"#e686a3ff"_s);
    m.set_radius(4);
    m.set_mosaic(1);
    m.set_feather(0);
    m.set_mirror(mirror);
    m.set_points(std::move(points));
    return m;
}

// A triangle moved right by shift: lasso(2) has its corners at (152, 100), (192, 100) and (172,
// 140). Different shifts keep the marks of one category distinct.
Mark lasso(int shift = 0)
{
    return mark(u"套索"_s, {QPointF(150 + shift, 100), QPointF(190 + shift, 100), QPointF(170 + shift, 140)});
}

// The file as the saves asked for so far leave it: they land beside the
// interface.
QJsonArray stored(const EditorWindow& w)
{
    // A write still running after ten seconds gives an empty list, as does a file that is missing
    // or not a list. A caller that expects records then fails on the count.
    if (!QTest::qWaitFor([&] { return !w.writing(); }, 10000))
        return {};
    // The path is asked for each time because a test may have moved it with set_file().
    const auto parsed = parse_json(read_all(w.part_presets()->file()));
    return parsed && parsed->isArray() ? parsed->toArray() : QJsonArray();
}

// A "parts.json" too large to be read at once: one face record named "大"
// whose extra member holds 6 MiB.
void write_large_presets(const DataDir& data)
{
    // 6 << 20 is 6291456 bytes of padding in a member the presets don't use, so the file is large
    // while its record stays simple.
    const QByteArray big = R"({"group":"face","name":"大","variant":"round","params":{},"marks":[],"warp":{},"x":")" +
                           QByteArray(6 << 20, 'a') + R"("})";
    write_all(data.path(u"parts.json"_s), "[" + big + "]");
}

// The preset buttons of the panel shown now, in order.
QStringList preset_buttons(EditorWindow& w)
{
    QStringList names;
    // Matched by object name, so the panel's other buttons, such as the save buttons, are left
    // out.
    for (const QAbstractButton* b : panel(w)->findChildren<QAbstractButton*>(u"preset"_s))
        names << b->text();
    return names;
}

// The background is appended to the catalogue's keys, so loops over this list reach it last.
QStringList category_keys()
{
    return catalogue_keys() << BG_KEY;
}

} // namespace

class TestPresets : public QObject {
    Q_OBJECT
private slots:
    void save_overwrite_and_restore_after_restart();
    void every_category_keeps_its_own_marks();
    void names_count_the_whole_file();
    void restore_data();
    void restore();
    void damaged_record_is_refused_whole();
    void malformed_file_data();
    void malformed_file();
    void failed_write_reports_and_takes_the_record_back();
    void a_save_past_what_the_file_reads_is_refused();
    void save_in_custom_mode_leaves_it();
    void front_hair_outlines_survive_save_and_restore();
    void other_records_written_back_as_read();
    void large_file_is_read_beside_and_saves_wait_for_it();
    void closing_keeps_saves_waiting_for_the_file();
};

void TestPresets::save_overwrite_and_restore_after_restart()
{
    // Declared ahead of the window here and in the other tests, so the folder is still there while
    // the window is torn down.
    DataDir data;
    {
        EditorWindow w;
        w.choose_group(u"accessory"_s);
        w.document().edit([&](LookEdit& l) { l.append_mark(u"accessory"_s, lasso()); });
        // One number is changed and accX is left alone, to show that a record stores the
        // category's untouched sliders too.
        w.document().edit([&](LookEdit& l) { l.insert(u"accSize"_s, 93); });
        QVERIFY(press(&w, u"保存为新预设"_s));
        QCOMPARE(w.feedback_label()->text(), u"预设已加入前饰图库"_s);
        QJsonArray list = stored(w);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0][u"name"_s].toString(), u"预设 1"_s);
        QCOMPARE(list[0][u"group"_s].toString(), u"accessory"_s);
        QCOMPARE(list[0][u"variant"_s].toString(), u"none"_s);
        QCOMPARE(list[0][u"marks"_s].toArray().size(), 1);
        QCOMPARE(list[0][u"params"_s][u"accSize"_s].toDouble(), 93.0);
        QCOMPARE(list[0][u"params"_s][u"accX"_s].toDouble(), 0.0); // the slider default
        QCOMPARE(w.part_presets()->active_preset, 0);
        QCOMPARE(preset_buttons(w), QStringList{u"预设 1"_s});

        // A second mark makes the overwrite visible: the record count stays 1 and the name stays,
        // while the marks go from 1 to 2.
        w.document().edit([&](LookEdit& l) { l.append_mark(u"accessory"_s, mark(u"画笔"_s, {QPointF(10, 10), QPointF(30, 12)})); });
        QVERIFY(press(&w, u"保存当前预设"_s));
        QCOMPARE(w.feedback_label()->text(), u"当前预设已更新"_s);
        list = stored(w);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0][u"name"_s].toString(), u"预设 1"_s);
        QCOMPARE(list[0][u"marks"_s].toArray().size(), 2);

        // Saving as new works with a preset active as well: it appends, and the name comes from
        // the new count, 2.
        QVERIFY(press(&w, u"保存为新预设"_s));
        QCOMPARE(stored(w).size(), 2);
        QCOMPARE(preset_buttons(w), (QStringList{u"预设 1"_s, u"预设 2"_s}));
    }
    // The first window is gone by now, so what this one knows of the presets comes from the file.
    EditorWindow w;
    w.choose_group(u"accessory"_s);
    // No marks before the press, so the two found afterwards can only come from the preset.
    QVERIFY(w.look().marks(u"accessory"_s).isEmpty());
    const qsizetype history = w.document().history().size();
    QVERIFY(press(&w, u"预设 1"_s));
    // Variant, marks and numbers come back as one history entry, so a single undo would take the
    // whole preset away.
    QCOMPARE(w.document().history().size(), history + 1);
    QCOMPARE(w.part_presets()->active_preset, 0);
    const QJsonArray marks = stored(w)[0][u"marks"_s].toArray();
    QCOMPARE(w.look().marks(u"accessory"_s).size(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(w.look().marks(u"accessory"_s)[i], Mark::from_json(marks[i]));
    // Restored numbers were read from the file.
    QVERIFY(w.look().is_real(u"accSize"_s));
    QCOMPARE(look_number(w.look(), u"accSize"_s, 0), 93.0);
    // Choosing a category clears the active preset.
    w.choose_group(u"face"_s);
    QCOMPARE(w.part_presets()->active_preset, -1);
}

void TestPresets::every_category_keeps_its_own_marks()
{
    DataDir data;
    EditorWindow w;
    const QStringList keys = category_keys();
    for (int i = 0; i < keys.size(); ++i) {
        w.choose_group(keys[i]);
        // The category at index i gets i + 1 marks: one for the first, three for the third. A
        // record restored into the wrong category would show by its count.
        for (int k = 0; k <= i; ++k)
            w.document().edit([&](LookEdit& l) { l.append_mark(keys[i], lasso(k)); });
        QVERIFY(press(&w, u"保存为新预设"_s));
    }
    QCOMPARE(stored(w).size(), keys.size());
    // Clears the marks just drawn; otherwise the counts below would hold without any restore.
    w.reset_look();
    for (int i = 0; i < keys.size(); ++i) {
        w.choose_group(keys[i]);
        // Names are numbered across the file, but a panel shows only its own category's records.
        // With one save per category, index 4 shows just "预设 5".
        const QString name = u"预设 %1"_s.arg(i + 1);
        QCOMPARE(preset_buttons(w), QStringList{name});
        QVERIFY(press(&w, name));
        QCOMPARE(w.look().marks(keys[i]).size(), i + 1);
    }
    // Checked again after the last restore, since a later one could have wiped an earlier
    // category's marks.
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(w.look().marks(keys[i]).size(), i + 1);
    QVERIFY(valid(recipe(w.look())));
}

void TestPresets::names_count_the_whole_file()
{
    DataDir data;
    EditorWindow w;
    for (const QString& key : {u"style"_s, u"face"_s, u"mouth"_s}) {
        w.choose_group(key);
        QVERIFY(press(&w, u"保存为新预设"_s));
    }
    // The mouth category has a single preset, yet it is number 3, as two records of other
    // categories stand before it.
    QCOMPARE(preset_buttons(w), QStringList{u"预设 3"_s});
    QCOMPARE(w.feedback_label()->text(), u"预设已加入嘴巴图库"_s);
    w.choose_group(BG_KEY);
    QVERIFY(press(&w, u"保存为新预设"_s));
    QCOMPARE(w.feedback_label()->text(), u"预设已加入背景图库"_s);
}

// A record written into the file by hand, then chosen in its category.
void TestPresets::restore_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("record");
    // The full JSON text of the look expected after the restore, with sorted keys. A preset's
    // empty marks and warp still leave their entries, such as "ink":{"style":[]}.
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("null variant leaves the variant")
        << u"style"_s << QByteArray(R"({"style":"curl"})")
        << QByteArray(R"({"group":"style","name":"预设 1","variant":null,"params":{},"marks":[],"warp":{}})")
        << QByteArray(R"({"ink":{"style":[]},"style":"curl","warp":{"style":{}}})");
    // The record hides only the face, which is not its category, so the face stays visible. It
    // says nothing of the style, and that counts as not hidden: true becomes false.
    QTest::newRow("only the category's hidden flag is restored")
        << u"style"_s << QByteArray(R"({"hidden":{"face":false,"style":true}})")
        << QByteArray(R"({"group":"style","name":"预设 1","variant":"bob","params":{"hidden":{"face":true}},"marks":[],"warp":{}})")
        << QByteArray(R"({"hidden":{"face":false,"style":false},"ink":{"style":[]},"style":"bob","warp":{"style":{}}})");
    // Point "1" of the fringe is gone afterwards, so the category's warp is replaced as a whole
    // and not merged with the record's "3".
    QTest::newRow("warp replaced, other layers' warp kept")
        << u"fringe"_s << QByteArray(R"({"warp":{"fringe":{"1":[1,1]},"style":{"2":[3,4]}}})")
        << QByteArray(R"({"group":"fringe","name":"预设 1","variant":"side","params":{"frontY":-4},"marks":[],"warp":{"3":[21,-13]}})")
        << QByteArray(R"({"fringe":"side","frontY":-4,"ink":{"fringe":[]},"warp":{"fringe":{"3":[21,-13]},"style":{"2":[3,4]}}})");
    // The background has no shape to choose, so its variant goes into "bg" as a colour.
    QTest::newRow("background colour as the variant")
        << u"bg"_s << QByteArray(R"({})")
        << QByteArray(R"({"group":"bg","name":"预设 1","variant":"#3a4354","params":{"bgTexture":"dots"},"marks":[],"warp":{}})")
        << QByteArray(R"({"bg":"#3a4354","bgTexture":"dots","ink":{"bg":[]},"warp":{"bg":{}}})");
}

void TestPresets::restore()
{
    QFETCH(QString, category);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, after);
    DataDir data;
    write_all(data.path(u"parts.json"_s), "[" + record + "]");
    EditorWindow w;
    // Loaded over the window's starting look, so each row begins from exactly the keys it names.
    w.document().load(look_from(before.constData()));
    w.choose_group(category);
    QVERIFY(press(&w, u"预设 1"_s));
    // Comparing the whole text also catches a key that the restore should not have touched or
    // added.
    QCOMPARE(json(w.look()), QString::fromUtf8(after));
}

void TestPresets::damaged_record_is_refused_whole()
{
    DataDir data;
    // The only mark holds a point and nothing else, while variant and params are readable. A
    // restore that applied fields one by one would change the face shape before it met the mark.
    write_all(data.path(u"parts.json"_s),
              R"([{"group":"face","name":"预设 1","variant":"round","params":{},"marks":[{"points":[[1,2]]}],"warp":{}}])");
    EditorWindow w;
    w.choose_group(u"face"_s);
    const Look before = w.look();
    const qsizetype history = w.document().history().size();
    // The button is there and can be pressed: the damage is reported on restoring, not when the
    // list is shown.
    QVERIFY(press(&w, u"预设 1"_s));
    QCOMPARE(w.look(), before);
    QCOMPARE(w.document().history().size(), history);
    QCOMPARE(w.feedback_label()->text(), u"预设已损坏，无法恢复"_s);
}

void TestPresets::malformed_file_data()
{
    QTest::addColumn<QByteArray>("text");
    // How many records the window holds after reading. They count for the next name even if they
    // have no button.
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("kept_aside");
    QTest::newRow("not JSON") << QByteArray("[{\"group\":") << 0 << true;
    QTest::newRow("not a list") << QByteArray(R"({"group":"face","name":"预设 1"})") << 0 << true;
    // A well-formed list is kept entry by entry, however odd the entries are, so nothing is lost
    // by writing it back and no copy is made.
    QTest::newRow("entries of the wrong shape") << QByteArray(R"([1,"face",{"group":5},{"name":"x"}])") << 4 << false;
    // One record is read, but a JSON object in memory holds one value per key. Writing it back
    // would lose the other "group", so the original is copied.
    QTest::newRow("a key written twice") << QByteArray(R"([{"group":"face","group":5}])") << 1 << true;
}

// Read as no presets (or as records without a button), never rewritten by
// merely starting and looking; the next save starts from what was read,
// and a file that could not be read is first copied aside, whole.
void TestPresets::malformed_file()
{
    QFETCH(QByteArray, text);
    QFETCH(int, entries);
    QFETCH(bool, kept_aside);
    DataDir data;
    const QString path = data.path(u"parts.json"_s);
    write_all(path, text);
    EditorWindow w;
    for (const QString& key : category_keys()) {
        w.choose_group(key);
        QVERIFY(preset_buttons(w).isEmpty());
    }
    // Compared before the first save, after every category has been shown once.
    QCOMPARE(read_all(path), text);
    QCOMPARE(w.part_presets()->records().size(), entries);
    w.choose_group(u"face"_s);
    QVERIFY(press(&w, u"保存为新预设"_s));
    QCOMPARE(stored(w).size(), entries + 1);
    // Odd records are counted as well: after the four of the wrong shape the new preset is "预设 5".
    QCOMPARE(preset_buttons(w), QStringList{u"预设 %1"_s.arg(entries + 1)});
    const QStringList copies = QDir(data.dir.path()).entryList({u"parts.json.*.unreadable"_s}, QDir::Files);
    QCOMPARE(copies.size(), kept_aside ? 1 : 0);
    if (kept_aside) {
        QCOMPARE(read_all(data.path(copies.first())), text);
        QCOMPARE(w.feedback_label()->text(), u"预设已加入脸型图库；原来无法完整读取的预设文件已另存为 "_s + copies.first());
        // Only the first save makes a copy.
        QVERIFY(press(&w, u"保存为新预设"_s));
        QCOMPARE(stored(w).size(), entries + 2);
        // The same list of names as before, so the second save neither added a copy nor renamed
        // the first.
        QCOMPARE(QDir(data.dir.path()).entryList({u"parts.json.*.unreadable"_s}, QDir::Files), copies);
    }
}

// The save is told at once; the write that fails beside the interface
// takes the record back out, and nothing points at it.
void TestPresets::failed_write_reports_and_takes_the_record_back()
{
    DataDir data;
    // A plain file stands where the path below needs a folder, so the write fails whatever rights
    // the user has.
    write_all(data.path(u"blocker"_s), "a file, not a folder");
    EditorWindow w;
    w.part_presets()->set_file(data.path(u"blocker/parts.json"_s));
    w.choose_group(u"face"_s);
    QVERIFY(press(&w, u"保存为新预设"_s));
    // Two saves are asked for before any failure is reported, and both records have to be taken
    // back.
    QVERIFY(press(&w, u"保存为新预设"_s));
    QTRY_COMPARE(w.feedback_label()->text(), u"预设保存失败"_s);
    QTRY_VERIFY(!w.writing());
    QCOMPARE(w.part_presets()->records().size(), 0);
    QCOMPARE(w.part_presets()->active_preset, -1);
    // Overwriting needs an active preset. With the record gone there is none, so the button has to
    // go as well.
    QVERIFY(!find_button(&w, u"保存当前预设"_s));
    QVERIFY(preset_buttons(w).isEmpty());
    // The window stays usable: a save to a place that takes it lands.
    w.part_presets()->set_file(data.path(u"parts.json"_s));
    QVERIFY(press(&w, u"保存为新预设"_s));
    QCOMPARE(stored(w).size(), 1);
    // The numbering starts again at 1, as the records taken back no longer count.
    QCOMPARE(preset_buttons(w), QStringList{u"预设 1"_s});
}

void TestPresets::a_save_past_what_the_file_reads_is_refused()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"face"_s);
    QVERIFY(press(&w, u"保存为新预设"_s));
    QCOMPARE(stored(w).size(), 1);
    const QByteArray file = read_all(w.part_presets()->file());
    // Room for the one record there is, not for a second.
    w.part_presets()->max_file = file.size() + 16;
    QVERIFY(press(&w, u"保存为新预设"_s));
    // The limit is checked beside the interface, so the refusal arrives later and is waited for.
    // Its text says 1 GiB whatever max_file is set to.
    QTRY_COMPARE(w.feedback_label()->text(), u"预设文件已接近 1 GiB 的上限，这个预设没有保存"_s);
    QTRY_VERIFY(!w.writing());
    QCOMPARE(w.part_presets()->records().size(), 1);
    // The file must be the same byte for byte: a refused save may not shorten or rewrite it.
    QCOMPARE(read_all(w.part_presets()->file()), file);
    QCOMPARE(preset_buttons(w), QStringList{u"预设 1"_s});
}

void TestPresets::save_in_custom_mode_leaves_it()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"fringe"_s);
    QVERIFY(press(&w, u"＋ 自定义"_s));
    QVERIFY(w.contour_mode()->on);
    QVERIFY(press(&w, u"保存为新预设"_s));
    QVERIFY(!w.contour_mode()->on);
    QCOMPARE(w.state().category(), u"fringe"_s);
    // The panel is the category's usual one again, with its button for entering the mode.
    QVERIFY(find_button(panel(w), u"＋ 自定义"_s));
    // Leaving the mode is a category choice: no preset stays active.
    QCOMPARE(w.part_presets()->active_preset, -1);
    QCOMPARE(preset_buttons(w), QStringList{u"预设 1"_s});
}

// Seeds, a drawn outline and a pattern stroke, all made through the preview.
void TestPresets::front_hair_outlines_survive_save_and_restore()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"fringe"_s);
    QVERIFY(press(&w, u"＋ 自定义"_s));
    // QTransform products apply the left side first: from the part's coordinates to the
    // portrait's, then to the widget's pixels. Outlines are given in part coordinates so that the
    // test doesn't depend on the window's size.
    const QTransform part = w.portrait()->part_transform(u"fringe"_s) * w.portrait()->base_transform(w.portrait()->size());
    const QList<QPointF> loop = {{125, 128}, {107, 96}, {112, 75}, {145, 98}, {148, 120}};
    w.on_draw_input(EditorWindow::Pointer::Press, part.map(loop.first()), Qt::LeftButton);
    for (const QPointF& p : loop.mid(1))
        w.on_draw_input(EditorWindow::Pointer::Move, part.map(p), Qt::NoButton);
    // The release repeats the last point, as a real pointer lets go where it last moved.
    w.on_draw_input(EditorWindow::Pointer::Release, part.map(loop.last()), Qt::LeftButton);
    QVERIFY(press(&w, u"图案"_s));
    // Pattern strokes are placed with the layer's transform, not the part's. Mapped with the one
    // above, the stroke could land elsewhere.
    const QTransform layer = w.portrait()->layer_transform(u"fringe"_s) * w.portrait()->base_transform(w.portrait()->size());
    const QList<QPointF> stroke = {{170, 90}, {185, 96}, {200, 99}};
    w.on_draw_input(EditorWindow::Pointer::Press, layer.map(stroke.first()), Qt::LeftButton);
    for (const QPointF& p : stroke.mid(1))
        w.on_draw_input(EditorWindow::Pointer::Move, layer.map(p), Qt::NoButton);
    w.on_draw_input(EditorWindow::Pointer::Release, layer.map(stroke.last()), Qt::LeftButton);

    // A copy, because the look is reset below before the restored marks are compared with it.
    const QList<Mark> drawn = w.look().marks(u"fringe"_s);
    QVERIFY(drawn.size() >= 3); // at least one seed, the loop, the stroke
    // Order tells the marks apart: seeds come first, as edges without mirroring; the drawn loop is
    // last but one, a mirrored edge; the pattern stroke is last and no edge.
    QVERIFY(drawn.first().edge() && !drawn.first().mirror());
    QVERIFY(drawn.at(drawn.size() - 2).edge() && drawn.at(drawn.size() - 2).mirror());
    QVERIFY(!drawn.last().edge());

    QVERIFY(press(&w, u"保存为新预设"_s));
    QVERIFY(!w.contour_mode()->on);
    QCOMPARE(w.state().category(), u"fringe"_s);
    QVERIFY(find_button(panel(w), u"预设 1"_s));

    // Empties the fringe, so the marks compared below have to come from the preset.
    w.reset_look();
    w.choose_group(u"fringe"_s);
    QVERIFY(press(&w, u"预设 1"_s));
    const QList<Mark>& restored = w.look().marks(u"fringe"_s);
    QCOMPARE(restored.size(), drawn.size());
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        QCOMPARE(restored[i].tool(), drawn[i].tool());
        QCOMPARE(restored[i].mirror(), drawn[i].mirror());
        QCOMPARE(restored[i].edge(), drawn[i].edge());
        // Shortest round-trip numbers: the positions come back exactly.
        QCOMPARE(restored[i].points(), drawn[i].points());
    }
}

// Saving over one record writes every other record back as the file's
// conventions write what was read (keys sorted, numbers as read, unknown
// fields and odd marks kept); the overwritten record keeps its lack of a
// name.
void TestPresets::other_records_written_back_as_read()
{
    DataDir data;
    // Each oddity is something a rewrite could drop or tidy up: 12.50 and 3e0 as numbers, a mark
    // that is just 7, points that are a string, unknown members at three levels.
    const QByteArray kept =
        R"({"name":"手写","group":"style","params":{"hue":12.50,"hidden":{"style":true},"zz":[1,{"b":2,"a":1}]},)"
        R"("marks":[7,{"tool":"画笔","points":[[1,2.0],[3e0,4]],"x-note":"留着"},{"points":"none"}],)"
        R"("variant":null,"warp":{"3":[1,2]},"extra":{"k":[true,null]}})";
    const QByteArray nameless = R"({"group":"face","params":{},"marks":[],"variant":"round","warp":{}})";
    write_all(data.path(u"parts.json"_s), "[" + kept + "," + nameless + "]");
    EditorWindow w;
    w.choose_group(u"face"_s);
    // Chosen by index because a record without a name has no button to press.
    w.part_presets()->select_preset(1);
    QCOMPARE(w.part_presets()->active_preset, 1);
    QVERIFY(press(&w, u"保存当前预设"_s));
    QTRY_VERIFY(!w.writing());
    const QByteArray text = read_all(w.part_presets()->file());
    // Raw bytes are compared, since a parsed list would hide changes in number format or key
    // order. The comma after the record shows that it still stands first.
    QVERIFY2(text.startsWith("[" + json_text(*parse_json(kept)) + ","), text.constData());
    const QJsonArray list = stored(w);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[1][u"group"_s].toString(), u"face"_s);
    // Overwriting must not make up a name for a record that had none.
    QVERIFY(!list[1].toObject().contains(u"name"_s));
    QCOMPARE(list[1][u"variant"_s].toString(), u"round"_s);
}

// A file too large to read in a frame or two is read beside the interface:
// the row says so meanwhile, and a save asked for then is made from the look
// of that moment and added after the records read.
void TestPresets::large_file_is_read_beside_and_saves_wait_for_it()
{
    DataDir data;
    write_large_presets(data);
    EditorWindow w;
    w.choose_group(u"face"_s);
    // The event loop has not run since the window was made, so the result of the read cannot have
    // been delivered yet.
    QVERIFY(w.part_presets()->loading());
    const QList<QLabel*> labels = panel(w)->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel* l) { return l->text() == u"正在读取…"_s; }));
    QVERIFY(preset_buttons(w).isEmpty());
    QVERIFY(press(&w, u"保存为新预设"_s));
    // The save is only noted for now; that it was added is told once the records are in.
    QCOMPARE(w.feedback_label()->text(), u"正在读取…"_s);
    // Connected before wait() lets events run, or the signal could pass unseen.
    QSignalSpy loaded(w.part_presets(), &PartPresets::loaded);
    QVERIFY(loaded.wait(10000));
    // The new name is chosen after the read: one record was there, so the save becomes number 2.
    // Numbered at the press, it would have been 1.
    QCOMPARE(preset_buttons(w), (QStringList{u"大"_s, u"预设 2"_s}));
    QCOMPARE(w.feedback_label()->text(), u"预设已加入脸型图库"_s);
    QCOMPARE(w.part_presets()->active_preset, 1);
    const QJsonArray list = stored(w);
    QCOMPARE(list.size(), 2);
    // The padding must come back at full length, as the save rewrites the file with the large
    // record in it.
    QCOMPARE(list[0][u"x"_s].toString().size(), 6 << 20);
    QCOMPARE(list[1][u"name"_s].toString(), u"预设 2"_s);
}

// A save asked for while a large file is still read is not yet a write, and
// a close at once neither drops it nor ends the process before it is
// written: the window stays until it is on disk, then closes.
void TestPresets::closing_keeps_saves_waiting_for_the_file()
{
    DataDir data;
    write_large_presets(data);
    {
        EditorWindow w;
        w.show();
        w.choose_group(u"face"_s);
        QVERIFY(w.part_presets()->loading());
        // Reading alone does not count as writing; the save below changes that while the read
        // still goes on.
        QVERIFY(!w.writing());
        QVERIFY(press(&w, u"保存为新预设"_s));
        QVERIFY(w.writing());
        // close() gives false because the window refused the close event. It remembers the wish
        // and needs no second call.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(w.feedback_label()->text(), u"正在保存，完成后关闭窗口…"_s);
        // The longer limit covers the rest of the read, the delayed save and the write of over 6
        // MiB.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 20000);
        QVERIFY(!w.writing());
    }
    // The window is gone, so the path is taken from the data folder. One read without waiting is
    // enough: the window may close only once the file is complete.
    const auto parsed = parse_json(read_all(data.path(u"parts.json"_s)));
    QVERIFY(parsed && parsed->isArray());
    const QJsonArray list = parsed->toArray();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0][u"name"_s].toString(), u"大"_s);
    QCOMPARE(list[1][u"name"_s].toString(), u"预设 2"_s);
    QCOMPARE(list[1][u"group"_s].toString(), u"face"_s);
}

QTEST_MAIN(TestPresets)
#include "test_presets.moc"
