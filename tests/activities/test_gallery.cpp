/*
 * Drives the gallery page through its widgets and compares three things: the book the panel holds,
 * the status text it shows and the bytes of activities.json. Most tests use a PanelFixture, which
 * holds a panel and a data folder; those about editing or closing put the panel into an
 * EditorWindow. A file prepared by hand has to be written before the panel opens, because that is
 * when it is read. Saves and removals finish later than the click, so tests settle or wait before
 * they look at the result.
 */
#include "activities_fixture.h"

#include "../recipe/store_fixture.h"

#include "core/look_limits.h"
#include "editor/editor_window.h"
#include "editor/part_presets.h"
#include "recipe/recipe_png.h"
#include "recipe/store_json.h"
#include "recipe/look_file.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

// A store of `count` light entries, "角色 1" newest, with ids "1", "2", ...
void write_gallery(const QString& path, int count)
{
    ActivitiesData data;
    // The hue is the index, so no two entries have equal looks: i = 0 gives id "1", "角色 1" and hue
    // 0. Later tests rely on id and number in the name being the same.
    for (int i = 0; i < count; ++i)
        data.book.append({QString::number(i + 1), u"角色 "_s + QString::number(i + 1), Look{{u"hue"_s, i}}});
    write_all(path, activities_json(data));
}

// The rows showing an entry, by the entry's name, and the widgets made for
// rows at all.
QStringList shown_names(QWidget* panel)
{
    QStringList names;
    // isVisibleTo() asks whether the label would show if the panel did, so this works for a panel
    // not on screen and leaves out row widgets that are hidden.
    for (QLabel* l : panel->findChildren<QLabel*>(u"entry_name"_s))
        if (l->isVisibleTo(panel))
            names << l->text();
    return names;
}

// Whether the widget lies wholly within the scroll area's view.

// A recipe whose look nests `depth` deep, its own map counting as one, down
// one of the ways a look holds values of any depth.
QByteArray deep_recipe(const QString& way, int depth)
{
    QByteArray look;
    // Each way spends part of the depth on fixed levels and fills up the rest. The free list has
    // one map and depth - 1 lists, so depth 3 gives {"deep":[[]]}. The hidden map has the look,
    // depth - 2 maps with "a" and an empty one inside. The mark field sits under four levels
    // (look, ink, face, mark), so it needs a depth of at least 5; with 4, "x" would have no value
    // and the text would not be JSON.
    if (way == u"free list"_s)
        look = "{\"deep\":" + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + "}";
    else if (way == u"hidden map"_s)
        look = "{\"hidden\":" + QByteArray("{\"a\":").repeated(depth - 2) + "{}" +
               QByteArray(depth - 1, '}');
    else if (way == u"mark field"_s)
        look = R"({"ink":{"face":[{"color":"#000000","points":[[1,2]],"radius":1,"tool":"画笔","x":)" +
               QByteArray(depth - 4, '[') + QByteArray(depth - 4, ']') + "}]}}";
    else // looks within the look
        look = QByteArray("{\"avatar\":").repeated(depth - 1) + "{}" + QByteArray(depth - 1, '}');
    // The recipe's own map is not counted in `depth`: the whole text nests one deeper than the
    // look.
    return R"({"avatar":)" + look + R"(,"format":"oc-vessa","version":1})";
}
} // namespace

class TestGallery : public QObject {
    Q_OBJECT
private slots:
    void two_saves_keep_the_first_look();
    void edit_hands_the_stored_look_to_the_editor();
    void an_entry_the_editor_may_not_hold_stays_in_the_gallery_data();
    void an_entry_the_editor_may_not_hold_stays_in_the_gallery();
    void a_new_panel_shows_what_was_stored();
    void removal_is_stored();
    void malformed_entries_are_dropped_data();
    void malformed_entries_are_dropped();
    void unreadable_store_is_left_alone_data();
    void unreadable_store_is_left_alone();
    void fifo_store_is_refused_at_once();
    void names_keep_32_characters_data();
    void names_keep_32_characters();
    void unnamed_entry_is_numbered_after_the_others_data();
    void unnamed_entry_is_numbered_after_the_others();
    void failed_saves_change_nothing();
    void full_disk_saves_change_nothing();
    void a_save_past_what_the_store_reads_is_refused();
    void looks_the_import_takes_survive_every_store_data();
    void looks_the_import_takes_survive_every_store();
    void tab_row_shows_every_page();
    void ids_come_from_the_random_source();
    void thumbnails_are_drawn_once_per_entry();
    void every_control_has_a_name_data();
    void every_control_has_a_name();
    void the_window_names_every_control_of_the_view();
    void pages_keep_to_a_centred_column_data();
    void pages_keep_to_a_centred_column();
    void rows_share_the_page_and_align_their_buttons_data();
    void rows_share_the_page_and_align_their_buttons();
    void a_large_gallery_builds_the_rows_in_view();
    void tab_walks_every_entry_into_view();
    void the_pages_wait_for_the_store();
    void closing_while_the_store_is_read_keeps_it();
    void closing_waits_for_the_gallery_write_data();
    void closing_waits_for_the_gallery_write();
};

void TestGallery::two_saves_keep_the_first_look()
{
    PanelFixture f;
    f.open();
    QVERIFY(f.panel->findChildren<QLabel*>().size() > 0);
    QCOMPARE(f.status(), QString());
    const Look first = look_with("style", "bob");
    const Look second = look_with("style", "curl");
    // The name is typed with spaces around it and has to be stored without them.
    f.save_as(first, u"  小葵 "_s);
    QCOMPARE(f.status(), u"已保存 小葵"_s);
    f.save_as(second, u"紫苑"_s);
    QCOMPARE(f.panel->gallery().book().size(), 2);
    // The newest entry comes first, so the second save is at index 0 and the first has moved to 1.
    QCOMPARE(f.panel->gallery().book()[0].name, u"紫苑"_s);
    QCOMPARE(f.panel->gallery().book()[0].look, second);
    QCOMPARE(f.panel->gallery().book()[1].name, u"小葵"_s);
    QCOMPARE(f.panel->gallery().book()[1].look, first);
    QVERIFY(f.panel->gallery().book()[0].id != f.panel->gallery().book()[1].id);
    // The page came back with an empty field and one row per entry.
    QCOMPARE(f.panel->findChild<QLineEdit*>()->text(), QString());
    QCOMPARE(f.panel->findChildren<QLabel*>(u"thumbnail"_s).size(), 2);
    const auto stored = read_activities(read_all(f.store()));
    QVERIFY(stored);
    QCOMPARE(stored->book, f.panel->gallery().book());
}

void TestGallery::edit_hands_the_stored_look_to_the_editor()
{
    DataDir data;
    EditorWindow w;
    ActivitiesPanel* panel = nullptr;
    // The window calls the factory itself; the lambda only notes the pointer. It stays null until
    // then, hence the check of `panel` before its use.
    w.set_activities_factory([&] { return panel = new ActivitiesPanel; });
    w.show();
    QVERIFY(press(&w, u"卷双尾"_s));
    QVERIFY(press(&w, u"作品与活动"_s));
    QVERIFY(panel && panel->isVisible());
    // While the store is being read the page offers nothing but its tabs, so the save button can
    // be pressed only after this.
    QVERIFY(store_read_in(panel));
    QVERIFY(press(panel, u"保存当前造型"_s));
    const Look stored = panel->gallery().book().first().look;
    QCOMPARE(stored.value(u"style"_s).toString(), u"curl"_s);
    QVERIFY(press(&w, u"捏脸"_s));
    QVERIFY(press(&w, u"短发"_s));
    // The editor has to hold another look by now, or the comparison after "编辑" would pass even if
    // nothing were loaded.
    QVERIFY(w.look() != stored);
    QVERIFY(press(&w, u"作品与活动"_s));
    QVERIFY(press(panel, u"编辑"_s));
    QCOMPARE(w.look(), stored);
    QVERIFY(!panel->isVisible());
    QVERIFY(part(w, u"editor_layout"_s)->isVisible());
    // The entry was saved without a name into an empty book and so is called "造型 1". The message
    // is kept by the panel although the editor has taken its place.
    QCOMPARE(panel->message(), u"已载入 造型 1"_s);
    QCOMPARE(panel->findChild<QLabel*>(u"status"_s)->text(), u"已载入 造型 1"_s);
}

void TestGallery::an_entry_the_editor_may_not_hold_stays_in_the_gallery_data()
{
    QTest::addColumn<QByteArray>("look");
    QTest::addColumn<QString>("message");
    // A hand-edited entry: parseable as a look, but a slider out of range.
    QTest::newRow("not valid") << QByteArray(R"({"backWidth":151})") << u"“坏”无法通过校验，不能载入编辑器"_s;
    // Valid, but its recipe is larger than the import takes.
    QTest::newRow("too large") << R"({"title":")" + QByteArray(look_limits::RECIPE_BYTES, 'x') + R"("})"
                               << u"“坏”的造型数据超过 16 MiB，太大，不能载入编辑器"_s;
}

void TestGallery::an_entry_the_editor_may_not_hold_stays_in_the_gallery()
{
    QFETCH(QByteArray, look);
    QFETCH(QString, message);
    DataDir data;
    // The entry is put into the file directly, since the test needs a look that the editor itself
    // would not hand over for saving.
    write_all(data.path(u"activities.json"_s),
              R"({"best":0,"book":[{"id":"9","look":)" + look + R"(,"name":"坏"}],"meetings":{},"relations":{}})");
    EditorWindow w;
    ActivitiesPanel* panel = nullptr;
    w.set_activities_factory([&] { return panel = new ActivitiesPanel; });
    w.show();
    QVERIFY(press(&w, u"卷双尾"_s));
    const Look before = w.look();
    QVERIFY(press(&w, u"作品与活动"_s));
    QVERIFY(panel && panel->gallery().book().size() == 1);
    QVERIFY(press(panel, u"编辑"_s));
    // The refusal has to come before the editor is touched: its look is unchanged and the panel
    // stays in front with the reason.
    QCOMPARE(w.look(), before);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->findChild<QLabel*>(u"status"_s)->text(), message);
    QVERIFY(press(&w, u"捏脸"_s));
    QVERIFY(press(&w, u"保存造型"_s));
    wait_for_files(w);
    // Saving from the editor afterwards writes the look from before, so nothing of the refused
    // entry has reached the document.
    QCOMPARE(recipe_look(read_saved_look(w.save_file()).recipe), before);
}

void TestGallery::a_new_panel_shows_what_was_stored()
{
    PanelFixture f;
    // Neither "77" nor "old" is in the book. The two saves below rewrite the whole file and must
    // carry these members along. The best score 12.7 reads as 12.
    write_all(f.store(), R"({"best":12.7,"book":[],"meetings":{"77":2,"old":1},)"
                         R"("relations":{"77":{"in":{"kind":"尴尬","line":"嗨"}}}})");
    f.open();
    f.save_as(look_with("face", "round"), u"甲"_s);
    f.save_as(look_with("face", "heart"), u"乙"_s);
    ActivitiesPanel& first = *f.panel;
    const QList<GalleryEntry> book = first.gallery().book();
    const QJsonObject meetings = first.room().meetings(), relations = first.room().relations();
    QCOMPARE(first.board().best(), 12);

    ActivitiesPanel again;
    again.setup([] { return Look(); }, [](const Look&) { return true; });
    // The test does not wait for `loaded` here: the accessors are expected to answer with the
    // stored data straight after setup().
    QCOMPARE(again.gallery().book(), book);
    QCOMPARE(again.board().best(), 12);
    QCOMPARE(again.room().meetings(), meetings);
    QCOMPARE(again.room().relations(), relations);
    QCOMPARE(again.room().meetings().value(u"old"_s).toDouble(), 1.0);
    QStringList names;
    for (QLabel* l : again.findChildren<QLabel*>(u"entry_name"_s))
        names << l->text();
    QCOMPARE(names, (QStringList{u"乙"_s, u"甲"_s}));
}

void TestGallery::removal_is_stored()
{
    PanelFixture f;
    f.open();
    f.save_as(look_with("style", "bob"), u"甲"_s);
    f.save_as(look_with("style", "curl"), u"乙"_s);
    // Index 1 is the older entry "甲"; the first "移除" button belongs to the newest, "乙", so it is
    // "甲" that has to remain.
    const QString kept = f.panel->gallery().book()[1].id;
    QVERIFY(nth_button(f.panel.get(), u"移除"_s, 0));
    nth_button(f.panel.get(), u"移除"_s, 0)->click();
    f.settle();
    QCOMPARE(f.panel->gallery().book().size(), 1);
    QCOMPARE(f.panel->gallery().book()[0].id, kept);
    QCOMPARE(f.status(), u"已移除作品。"_s);
    QCOMPARE(f.panel->findChildren<QLabel*>(u"thumbnail"_s).size(), 1);
    // A second panel reads the file afresh, which shows that the removal reached the store and not
    // just the first panel's memory.
    ActivitiesPanel again;
    again.setup([] { return Look(); }, [](const Look&) { return true; });
    QCOMPARE(again.gallery().book().size(), 1);
    QCOMPARE(again.gallery().book()[0].id, kept);
}

void TestGallery::malformed_entries_are_dropped_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("names");
    // True where reading loses or changes something in the text. In those rows the first save must
    // put the old text aside before it replaces the file.
    QTest::addColumn<bool>("kept_aside");
    const QByteArray good = R"({"id":"1","look":{"style":"bob"},"name":"好"})";
    QTest::newRow("a number in book") << QByteArray(R"({"book":[5,)" + good + "]}") << QStringList{u"好"_s} << true;
    QTest::newRow("an entry without name")
        << QByteArray(R"({"book":[{"id":"2","look":{}},)" + good + "]}") << QStringList{u"好"_s} << true;
    QTest::newRow("a numeric id")
        << QByteArray(R"({"book":[{"id":2,"look":{},"name":"坏"},)" + good + "]}") << QStringList{u"好"_s} << true;
    QTest::newRow("a look that is an array")
        << QByteArray(R"({"book":[)" + good + R"(,{"id":"2","look":[],"name":"坏"}]})")
        << QStringList{u"好"_s} << true;
    // Nothing of this book can be used, yet the file is still an object, so it opens as an empty
    // gallery without a complaint.
    QTest::newRow("book not a list") << QByteArray(R"({"book":"好"})") << QStringList{} << true;
    QTest::newRow("a member the store does not keep")
        << QByteArray(R"({"book":[)" + good + R"(],"notes":"mine"})") << QStringList{u"好"_s} << true;
    QTest::newRow("a best score that is no whole number")
        << QByteArray(R"({"best":2.5,"book":[)" + good + "]}") << QStringList{u"好"_s} << true;
    // The later of two equal keys wins, so "早" is lost; that counts as something dropped, although
    // each half is well formed.
    QTest::newRow("a key written twice")
        << QByteArray(R"({"book":[{"id":"2","look":{},"name":"早"}],"book":[)" + good + "]}") << QStringList{u"好"_s}
        << true;
    QTest::newRow("a look's key written twice")
        << QByteArray(R"({"book":[{"id":"1","look":{"style":"curl","style":"bob"},"name":"好"}]})")
        << QStringList{u"好"_s} << true;
    // Members that are missing get their defaults. Nothing is lost by that, so no copy is made.
    QTest::newRow("members missing, nothing dropped")
        << QByteArray(R"({"book":[)" + good + "]}") << QStringList{u"好"_s} << false;
}

void TestGallery::malformed_entries_are_dropped()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, names);
    QFETCH(bool, kept_aside);
    PanelFixture f;
    write_all(f.store(), text);
    f.open();
    QStringList got;
    for (const GalleryEntry& e : f.panel->gallery().book())
        got << e.name;
    QCOMPARE(got, names);
    QCOMPARE(f.status(), QString());
    // Opening writes nothing; the next save leaves the bad elements out.
    QCOMPARE(read_all(f.store()), text);
    f.save_as(Look(), u"新"_s);
    const auto stored = read_activities(read_all(f.store()));
    QVERIFY(stored);
    // One more than the entries that were read: the new one. The malformed ones are gone from the
    // file.
    QCOMPARE(stored->book.size(), names.size() + 1);
    // What reading dropped or changed is kept beside, whole, and named once.
    const auto copies = [&] { return QDir(f.data.dir.path()).entryList({u"activities.json.*.unreadable"_s}); };
    QCOMPARE(copies().size(), kept_aside ? 1 : 0);
    if (!kept_aside)
        return;
    // The copy has the old bytes unchanged, not a rewritten form of what could be read.
    QCOMPARE(read_all(f.data.path(copies().constFirst())), text);
    QCOMPARE(f.status(), u"原来无法完整读取的作品册文件已另存为 "_s + copies().constFirst());
    // The file is now one the panel wrote itself, so a further save makes no second copy and the
    // usual message returns.
    f.save_as(Look(), u"又"_s);
    QCOMPARE(copies().size(), 1);
    QCOMPARE(f.status(), u"已保存 又"_s);
}

// Here the text as a whole is refused, unlike the table before, where the object could be read and
// only parts of it were dropped.
void TestGallery::unreadable_store_is_left_alone_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("a JSON array") << QByteArray(R"([{"id":"1","look":{},"name":"甲"}])");
    QTest::newRow("text that is not JSON") << QByteArray("{\"book\":[{\"id\":\"1\",");
}

void TestGallery::unreadable_store_is_left_alone()
{
    QFETCH(QByteArray, text);
    PanelFixture f;
    write_all(f.store(), text);
    f.open();
    QCOMPARE(f.status(), u"作品册文件无法读取。"_s);
    QVERIFY(f.panel->gallery().book().isEmpty());
    // An unreadable store does not lock the page; saving is still offered.
    QVERIFY(find_button(f.panel.get(), u"保存当前造型"_s));
    // Moving between pages keeps the file as it was.
    QVERIFY(press(f.panel.get(), u"伙伴碰面"_s));
    QVERIFY(press(f.panel.get(), u"作品册"_s));
    QCOMPARE(read_all(f.store()), text);
    // No copy may exist yet: putting the text aside belongs to the first save, not to opening the
    // panel.
    QStringList copies = QDir(f.data.dir.path()).entryList({u"*.unreadable"_s});
    QVERIFY(copies.isEmpty());

    // The first save replaces the store and keeps the unreadable text beside it.
    f.save_as(Look(), u"甲"_s);
    QCOMPARE(read_activities(read_all(f.store()))->book.size(), 1);
    copies = QDir(f.data.dir.path()).entryList({u"*.unreadable"_s});
    QCOMPARE(copies.size(), 1);
    QCOMPARE(read_all(f.data.path(copies[0])), text);
    f.save_as(Look(), u"乙"_s);
    QCOMPARE(QDir(f.data.dir.path()).entryList({u"*.unreadable"_s}).size(), 1);
}

void TestGallery::fifo_store_is_refused_at_once()
{
    PanelFixture f;
    // Opening a FIFO for reading normally blocks until something opens it for writing, and here
    // nothing does, so the panel has to notice the kind of file before it opens it.
    QVERIFY(::mkfifo(QFile::encodeName(f.store()).constData(), 0600) == 0);
    {
        // Waiting on the FIFO would hang here; the guard notes it instead.
        const FifoGuard guard(f.store());
        f.open();
        QCOMPARE(f.status(), u"作品册文件无法读取。"_s);
        // Unreadable text is replaced by the first save, but something that is not a regular file
        // is not: the save fails and the book stays empty.
        f.save_as(Look(), u"甲"_s);
        QCOMPARE(f.status(), u"作品册保存失败。"_s);
        QVERIFY(f.panel->gallery().book().isEmpty());
        QVERIFY2(!guard.rescued(), "the panel opened the FIFO and waited on it");
    }
    // Left where it was, and nothing made of it.
    const QFileInfo kept(f.store());
    QVERIFY(kept.exists() && !kept.isFile() && !kept.isDir());
    QVERIFY(QDir(f.data.dir.path()).entryList({u"*.unreadable"_s}).isEmpty());
}

void TestGallery::names_keep_32_characters_data()
{
    // The shared table has to supply the column `one`, which the test fetches.
    character_kinds();
}

void TestGallery::names_keep_32_characters()
{
    QFETCH(QString, one);
    PanelFixture f;
    f.open();
    auto* field = f.panel->findChild<QLineEdit*>();
    QVERIFY(field);
    type_characters(field, one.repeated(20));
    QCOMPARE(field->text(), one.repeated(20));
    type_characters(field, one.repeated(20));
    // Of the second twenty only twelve fit, 20 + 12 = 32. The limit counts repeats of `one`, not
    // QChars: for a character made of two QChars the field would hold 64 of them.
    QCOMPARE(field->text(), one.repeated(32));
    QVERIFY(press(f.panel.get(), u"保存当前造型"_s));
    f.settle();
    // value(0) gives an empty entry when the book is empty, so a save that failed shows as a wrong
    // name instead of an index out of range.
    QCOMPARE(f.panel->gallery().book().value(0).name, one.repeated(32));

    // A store edited by hand: a longer name is kept as stored, shown cut,
    // and written back whole.
    ActivitiesData stored;
    stored.book.append({u"1"_s, one.repeated(40), Look()});
    write_all(f.store(), activities_json(stored));
    // Opened again so that the panel reads the file just written in place of the earlier one.
    f.open();
    QCOMPARE(f.panel->gallery().book().value(0).name, one.repeated(40));
    QCOMPARE(shown_names(f.panel.get()), QStringList{one.repeated(32)});
    f.save_as(look_with("style", "bob"), u"乙"_s);
    // The new entry goes to the front, so the long name is now at index 1, still with all 40
    // characters.
    QCOMPARE(read_activities(read_all(f.store()))->book.value(1).name, one.repeated(40));
}

void TestGallery::unnamed_entry_is_numbered_after_the_others_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces only") << u"   "_s;
}

// The number is the size of the book plus one, not a count of unnamed entries: after "甲", "造型 2"
// and "丙" the next one is "造型 4". A name of spaces only counts as empty.
void TestGallery::unnamed_entry_is_numbered_after_the_others()
{
    QFETCH(QString, typed);
    PanelFixture f;
    f.open();
    f.save_as(Look(), u"甲"_s);
    f.save_as(Look(), QString());
    f.save_as(Look(), u"丙"_s);
    QCOMPARE(f.panel->gallery().book()[1].name, u"造型 2"_s);
    f.save_as(Look(), typed);
    QCOMPARE(f.panel->gallery().book().size(), 4);
    QCOMPARE(f.panel->gallery().book()[0].name, u"造型 4"_s);
    QCOMPARE(f.status(), u"已保存 造型 4"_s);
}

void TestGallery::failed_saves_change_nothing()
{
    PanelFixture f;
    f.open();
    f.save_as(look_with("style", "bob"), u"甲"_s);
    // A copy of the book and of the file's bytes from before the failure. A failed save or removal
    // has to leave both as they were, so the panel may take over a change only once it is written.
    const QList<GalleryEntry> before = f.panel->gallery().book();
    const QByteArray file = read_all(f.store());
    f.block_saves();

    f.save_as(look_with("style", "curl"), u"乙"_s);
    QCOMPARE(f.panel->gallery().book(), before);
    QCOMPARE(f.status(), u"作品册保存失败。"_s);
    // The page stays, with what was typed.
    QCOMPARE(f.panel->findChild<QLineEdit*>()->text(), u"乙"_s);
    QCOMPARE(read_all(f.store()), file);

    nth_button(f.panel.get(), u"移除"_s, 0)->click();
    f.settle();
    QCOMPARE(f.panel->gallery().book(), before);
    QCOMPARE(f.status(), u"未能移除作品。"_s);
    QCOMPARE(read_all(f.store()), file);

    f.allow_saves();
    // The button is looked up again, since the rows may have been rebuilt in between.
    nth_button(f.panel.get(), u"移除"_s, 0)->click();
    f.settle();
    // A single removal empties the book, which also shows that the refused "乙" had not slipped in.
    QVERIFY(f.panel->gallery().book().isEmpty());
}

void TestGallery::full_disk_saves_change_nothing()
{
    PanelFixture f;
    FullDisk disk;
    if (!disk.mounted())
        QSKIP("mounting a small file system needs root");
    // Has to come before open(), so that the panel reads and writes on the small disk instead of
    // the fixture's own folder.
    set_data_dir(disk.path());
    f.open();
    f.save_as(look_with("style", "bob"), u"甲"_s);
    const QList<GalleryEntry> before = f.panel->gallery().book();
    const QByteArray file = read_all(data_path(u"activities.json"_s));
    QVERIFY(disk.fill());
    // A small store, which a writer would hold in its buffer until the end.
    QVERIFY(file.size() < 4096);
    f.save_as(look_with("style", "curl"), u"乙"_s);
    QCOMPARE(f.panel->gallery().book(), before);
    QCOMPARE(f.status(), u"作品册保存失败。"_s);
    QCOMPARE(read_all(data_path(u"activities.json"_s)), file);
    // The failed write leaves no partial file beside the store.
    QCOMPARE(disk.entries(), QStringList{u"activities.json"_s});
}

void TestGallery::a_save_past_what_the_store_reads_is_refused()
{
    PanelFixture f;
    f.open();
    f.save_as(look_with("style", "bob"), u"甲"_s);
    const QList<GalleryEntry> before = f.panel->gallery().book();
    // Its size is the measure for the limit below: the file as it is with one light entry.
    const QByteArray file = read_all(f.store());
    // Room for one more light entry, not for a heavy one.
    f.panel->store().set_limit(2 * file.size() + 64);
    Look heavy = look_with("style", "curl");
    // "长" takes three bytes in UTF-8, so the title alone is twelve times the file. With a file of
    // 100 bytes the limit is 264 and the title 1200, while a second light entry still fits.
    heavy.insert(u"title"_s, QString(4 * file.size(), u'长'));
    f.save_as(heavy, u"乙"_s);
    // The message speaks of 256 MiB although set_limit() has lowered the limit for this test.
    QCOMPARE(f.status(), u"作品册已接近 256 MiB 的上限，这个造型没有保存。"_s);
    QCOMPARE(f.panel->gallery().book(), before);
    QCOMPARE(read_all(f.store()), file);
    // The page keeps what was typed; a save that fits still lands.
    QCOMPARE(f.panel->findChild<QLineEdit*>()->text(), u"乙"_s);
    f.save_as(look_with("style", "curl"), u"丙"_s);
    QCOMPARE(f.panel->gallery().book().size(), 2);
    QCOMPARE(read_activities(read_all(f.store()))->book, f.panel->gallery().book());
}

void TestGallery::looks_the_import_takes_survive_every_store_data()
{
    QTest::addColumn<QByteArray>("recipe");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("taken");
    // Each way gives two rows, one exactly at LOOK_MAX_DEPTH and one a level past it, so a limit
    // that is off by one fails on one side or the other.
    for (const char* way : {"free list", "hidden map", "mark field", "looks within the look"}) {
        const QString w = QString::fromLatin1(way);
        QTest::addRow("%s at the limit", way) << deep_recipe(w, LOOK_MAX_DEPTH) << LOOK_MAX_DEPTH << true;
        QTest::addRow("%s one past it", way) << deep_recipe(w, LOOK_MAX_DEPTH + 1) << LOOK_MAX_DEPTH + 1 << false;
    }
}

void TestGallery::looks_the_import_takes_survive_every_store()
{
    QFETCH(QByteArray, recipe);
    QFETCH(int, depth);
    QFETCH(bool, taken);
    DataDir data;
    const std::optional<Look> parsed = parse_look(recipe);
    // parse_look() accepts the recipe that is one too deep as well; the depth limit is applied by
    // read_look_file().
    QVERIFY(parsed);
    // Makes sure that deep_recipe() built the depth it was asked for, without which the limit rows
    // would prove nothing.
    QCOMPARE(look_depth(recipe_look(*parsed)), depth);
    write_all(data.path(u"deep.json"_s), recipe);
    const LookFileResult imported = read_look_file(data.path(u"deep.json"_s));
    QCOMPARE(imported.ok, taken);
    if (!taken) {
        QCOMPARE(imported.error, MSG_NOT_OUR_RECIPE);
        return;
    }
    const Look look = recipe_look(imported.recipe);

    // The saved look and a shared file.
    QCOMPARE(replace_file(data.path(u"oc-look.json"_s), json_text(imported.recipe)), WriteResult::Ok);
    const LookFileResult saved = read_saved_look(data.path(u"oc-look.json"_s));
    QVERIFY(saved.ok);
    // From here on each store has to give back what the import accepted. If one of them stopped at
    // a smaller depth, a look could be imported and saved but not read again.
    QCOMPARE(saved.recipe, imported.recipe);
    // An editable PNG.
    const QImage pixel(1, 1, QImage::Format_ARGB32);
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && pixel.save(&buffer, "png"));
    const recipe_png::EncodeResult encoded = recipe_png::encode(png, imported.recipe);
    QVERIFY(encoded.ok);
    QCOMPARE(recipe_png::decode(encoded.data).recipe, imported.recipe);

    // The gallery, the deepest place a look is held.
    ActivitiesData store;
    store.book.append({u"1"_s, u"甲"_s, look});
    const std::optional<ActivitiesData> back = read_activities(activities_json(store));
    QVERIFY(back);
    QCOMPARE(*back, store);

    // A preset of the part, as the window builds its record.
    EditorWindow w;
    // The look is loaded straight into the document, past the import, and the face group is chosen
    // because the preset record is made from the chosen part.
    w.document().load(look);
    w.choose_group(u"face"_s);
    const QByteArray presets = json_text(StoreValue::list({w.part_presets()->record(u"预设 1"_s)}));
    const std::optional<StoreValue> read = read_store(presets, PRESET_PLACES);
    QVERIFY(read);
    // The same text has to come out again, so reading a preset and writing it loses nothing at
    // this depth.
    QCOMPARE(json_text(*read), presets);
}

void TestGallery::tab_row_shows_every_page()
{
    PanelFixture f;
    f.open();
    for (int page = 0; page < 4; ++page) {
        // A message on the page before; the first page is shown already.
        if (page != f.panel->active())
            f.panel->say(u"留言"_s);
        QVERIFY(press(f.panel.get(), ActivitiesPanel::TABS[page]));
        QCOMPARE(f.panel->active(), page);
        for (int i = 0; i < 4; ++i) {
            QAbstractButton* tab = find_button(f.panel.get(), ActivitiesPanel::TABS[i]);
            QVERIFY(tab);
            // Only the tab of the page shown is disabled.
            QCOMPARE(tab->isEnabled(), i != page);
        }
        // A tab press clears the message of the page before.
        QCOMPARE(f.status(), QString());
    }
}

void TestGallery::ids_come_from_the_random_source()
{
    PanelFixture f;
    f.open();
    // The first save takes 42. The second draws 42 again, finds it in use and draws once more,
    // which gives the largest 64-bit value. The list holds exactly these three draws; a fourth
    // would take from an empty list.
    QList<quint64> ids = {42, 42, std::numeric_limits<quint64>::max()};
    f.panel->new_id = [&] { return ids.takeFirst(); };
    f.save_as(Look(), u"甲"_s);
    f.save_as(Look(), u"乙"_s);
    // A repeated id is drawn again rather than shared by two entries.
    QCOMPARE(f.panel->gallery().book()[0].id, u"18446744073709551615"_s);
    QCOMPARE(f.panel->gallery().book()[1].id, u"42"_s);
}

void TestGallery::thumbnails_are_drawn_once_per_entry()
{
    PanelFixture f;
    f.show();
    f.save_as(look_with("style", "curl"), u"甲"_s);
    // The pictures are made in the background; this runs the event loop until none is outstanding,
    // for 30 seconds at the most.
    QTRY_COMPARE_WITH_TIMEOUT(f.panel->thumbnails_pending(), 0, 30000);
    auto thumbnails = [&] {
        QList<QPixmap> found;
        for (QLabel* l : f.panel->findChildren<QLabel*>(u"thumbnail"_s))
            found << l->pixmap();
        return found;
    };
    const QPixmap first = thumbnails().value(0);
    QVERIFY(!first.isNull());
    // Measured in device-independent pixels, so the check holds on screens with any pixel ratio.
    QCOMPARE(first.deviceIndependentSize().toSize(), QSize(66, 55));
    // The look is in it, on a transparent ground.
    const QImage picture = first.toImage();
    QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
    QVERIFY(used_rect(picture).width() > 20);

    f.save_as(look_with("style", "bob"), u"乙"_s);
    QTRY_COMPARE_WITH_TIMEOUT(f.panel->thumbnails_pending(), 0, 30000);
    const QList<QPixmap> after = thumbnails();
    QCOMPARE(after.size(), 2);
    // The older entry, now second, shows the very picture drawn before.
    QCOMPARE(after[1].cacheKey(), first.cacheKey());
    QVERIFY(after[0].cacheKey() != first.cacheKey());
}

void TestGallery::every_control_has_a_name_data()
{
    QTest::addColumn<int>("page");
    for (int page = 0; page < ActivitiesPanel::TABS.size(); ++page)
        QTest::newRow(qPrintable(ActivitiesPanel::TABS[page])) << page;
}

void TestGallery::every_control_has_a_name()
{
    QFETCH(int, page);
    PanelFixture f;
    f.open();
    // An entry, so the gallery has a row, the room a partner and the stage
    // a figure and a sticker, the sticker selected with its size slider.
    f.save_as(look_with("style", "curl"), u"甲"_s);
    // The stage needs content before the page is opened, because the controls for a figure and for
    // a sticker are there only when it has one.
    f.panel->stage().add_cast(f.current);
    f.panel->stage().add_sticker(u"star"_s);
    f.panel->open_page(page);
    f.settle();
    // More than the tab row, so the page body was built.
    QVERIFY(f.panel->findChildren<QAbstractButton*>().size() > ActivitiesPanel::TABS.size());
    // The names are collected in a list so that a failure prints the controls concerned.
    const QStringList unnamed = unnamed_controls(f.panel.get());
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
}

void TestGallery::the_window_names_every_control_of_the_view()
{
    DataDir data;
    EditorWindow w;
    // The same check as on the panel alone, but taken over the whole window, so its top bar is
    // included.
    w.set_activities_factory([] { return new ActivitiesPanel; });
    w.show();
    // Through the top bar and the panel's own buttons, as a user goes: an
    // entry, a figure and a selected sticker on the stage.
    QVERIFY(press(&w, u"作品与活动"_s));
    QVERIFY(store_read_in(w.activities_panel()));
    QVERIFY(press(&w, u"保存当前造型"_s));
    // Depends on the entry saved one line before, as "入镜" is a button of its row.
    QVERIFY(press(&w, u"入镜"_s));
    QVERIFY(press(&w, u"贴星星"_s));
    for (const QString& tab : ActivitiesPanel::TABS) {
        QVERIFY(press(&w, tab));
        PanelFixture::settle_events();
        // The editor's own layout has to be hidden, or its controls would be mixed up with those
        // of the view.
        QVERIFY(!part(w, u"editor_layout"_s)->isVisible());
        const QStringList unnamed = unnamed_controls(&w);
        QVERIFY2(unnamed.isEmpty(), qPrintable(tab + u": "_s + unnamed.join(u", "_s)));
    }
}

void TestGallery::pages_keep_to_a_centred_column_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("width");
    for (int page = 0; page < ActivitiesPanel::TABS.size(); ++page)
        for (int width : {900, 1896})
            QTest::addRow("%s at %d", qPrintable(ActivitiesPanel::TABS[page]), width) << page << width;
}

void TestGallery::pages_keep_to_a_centred_column()
{
    QFETCH(int, page);
    QFETCH(int, width);
    PanelFixture f;
    f.show();
    f.save_as(look_with("style", "curl"), u"甲"_s);
    f.panel->stage().add_cast(f.current);
    f.panel->open_page(page);
    f.panel->resize(width, 900);
    f.settle();
    // A narrow panel is all column; a wide one has the column in its middle,
    // the tab row at its left edge.
    const int inset = std::max(0, (width - PAGE_WIDTH) / 2);
    const QRect span = controls_span(f.panel.get());
    QCOMPARE(span.left(), inset);
    // QRect::right() is left + width - 1, so a span that fills the column ends one pixel before
    // this bound and the strict comparison is right.
    QVERIFY2(span.right() < inset + PAGE_WIDTH, qPrintable(QString::number(span.right())));
    // A gallery row is as wide as the column, not a short row at its left.
    if (page == 0) {
        auto* row = f.panel->findChild<QWidget*>(u"entry"_s);
        QVERIFY(row);
        // The smaller of the two widths is the column; a row may fall short of it by less than 30
        // pixels.
        QVERIFY2(row->width() > std::min(width, PAGE_WIDTH) - 30, qPrintable(QString::number(row->width())));
    }
}

void TestGallery::rows_share_the_page_and_align_their_buttons_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("narrow") << 900 << 1;
    QTest::newRow("laptop") << 1230 << 2;
    QTest::newRow("full HD") << 1860 << 2;
}

void TestGallery::rows_share_the_page_and_align_their_buttons()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    PanelFixture f;
    f.show();
    // Names short and long, with and without a place to break.
    const QStringList names = {u"Mo"_s, u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"_s, u"小樱"_s,
                               u"长长长长长长长长长长长长长长长长长长长长的名字"_s};
    for (const QString& name : names)
        f.save_as(Look(), name);
    f.panel->resize(width, 900);
    f.settle();
    // Rows with the same y stand on one line. The map is sorted by y, so first() is the top line.
    QMap<int, QList<QWidget*>> by_line;
    for (QWidget* row : f.panel->findChildren<QWidget*>(u"entry"_s))
        if (row->isVisible())
            by_line[row->y()] << row;
    // Division rounded up: four names in two columns give (4 + 1) / 2 = 2 lines, in one column 4.
    QCOMPARE(by_line.size(), (names.size() + columns - 1) / columns);
    QCOMPARE(by_line.first().size(), columns);
    // The rows of a line fill the page between them.
    const QWidget* list = f.panel->findChild<QWidget*>(u"gallery_list"_s);
    QVERIFY(by_line.first().last()->geometry().right() > list->width() - 12);
    // Every row's "编辑" stands at the same place in its row, whatever the name.
    QSet<int> starts;
    for (QWidget* row : f.panel->findChildren<QWidget*>(u"entry"_s)) {
        if (!row->isVisible())
            continue;
        for (QAbstractButton* b : row->findChildren<QAbstractButton*>())
            if (b->text() == u"编辑"_s)
                starts << b->x();
    }
    // A single x for all rows means they are aligned. If no button were found the set would be
    // empty, which fails here too.
    QCOMPARE(starts.size(), 1);
}

void TestGallery::a_large_gallery_builds_the_rows_in_view()
{
    PanelFixture f;
    write_gallery(f.store(), 2000);
    f.show();
    QCOMPARE(f.panel->gallery().book().size(), 2000);
    const QStringList first = shown_names(f.panel.get());
    // Enough rows to fill the view, but nowhere near 2000.
    QVERIFY2(first.size() >= 8 && first.size() < 40, qPrintable(QString::number(first.size())));
    QCOMPARE(first.first(), u"角色 1"_s);
    // Counts all row widgets, including hidden ones, to compare with the number after scrolling.
    const qsizetype made = f.panel->findChildren<QWidget*>(u"entry"_s).size();

    // Scrolled to the end, the same rows show the last entries.
    QScrollBar* bar = f.panel->findChild<QScrollArea*>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    f.settle();
    const QStringList last = shown_names(f.panel.get());
    QCOMPARE(last.last(), u"角色 2000"_s);
    QVERIFY(!last.contains(u"角色 1"_s));
    // The count is unchanged, so the rows were given new entries and no further ones were made.
    QCOMPARE(f.panel->findChildren<QWidget*>(u"entry"_s).size(), made);
    // Thumbnails are asked for the rows shown, not for the whole gallery.
    QVERIFY2(f.panel->thumbnails_pending() <= 2 * made, qPrintable(QString::number(f.panel->thumbnails_pending())));

    // A row's button acts on the entry it shows now.
    QAbstractButton* remove = nullptr;
    // The accessible name contains the name of the entry shown, so it finds the row that stands
    // for "角色 2000" now. Hidden rows are left out, as they may still have an old name.
    for (QAbstractButton* b : f.panel->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(f.panel.get()) && b->accessibleName() == u"移除 角色 2000"_s)
            remove = b;
    QVERIFY(remove);
    QVERIFY(in_view(f.panel.get(), remove));
    remove->click();
    f.settle();
    QCOMPARE(f.panel->gallery().book().size(), 1999);
    // The removed id tells that the right entry went; the size alone would not.
    QVERIFY(!f.panel->gallery().entry(u"2000"_s));
    QCOMPARE(read_activities(read_all(f.store()))->book.size(), 1999);
}

void TestGallery::tab_walks_every_entry_into_view()
{
    PanelFixture f;
    write_gallery(f.store(), 60);
    f.show();
    f.panel->activateWindow();
    // The keys go to QApplication::focusWidget(), which is null as long as no window of the
    // program is active.
    QVERIFY(QTest::qWaitForWindowActive(f.panel.get()));
    QAbstractButton* save = find_button(f.panel.get(), u"保存当前造型"_s);
    // The save button comes right before the first entry in the tab order, so the first Tab has to
    // land on "编辑 角色 1".
    save->setFocus(Qt::TabFocusReason);
    auto focused = [] { return QApplication::focusWidget(); };
    const QStringList actions = {u"编辑"_s, u"碰面"_s, u"入镜"_s, u"移除"_s};
    // Forward through every button of every entry, each in view when reached.
    for (int entry = 1; entry <= 60; ++entry)
        for (const QString& action : actions) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            QVERIFY(qobject_cast<QPushButton*>(focused()));
            // There are far fewer row widgets than entries, so the focus cannot just pass from
            // widget to widget. The list has to scroll and rebind its rows, and the name shows
            // that no entry was skipped or repeated.
            QCOMPARE(focused()->accessibleName(), action + u" 角色 "_s + QString::number(entry));
            QVERIFY2(in_view(f.panel.get(), focused()), qPrintable(focused()->accessibleName()));
        }
    // And back again from the last one.
    for (int entry = 60; entry >= 55; --entry)
        for (qsizetype a = actions.size() - 1; a >= 0; --a) {
            // The forward walk ended on this very button, so going back starts one before it. That
            // makes 6 * 4 - 1 = 23 steps, ending on "编辑 角色 55".
            if (entry == 60 && a == actions.size() - 1)
                continue;
            // Qt reports Shift+Tab as Key_Backtab with the shift modifier.
            QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(focused()->accessibleName(), actions[a] + u" 角色 "_s + QString::number(entry));
            QVERIFY(in_view(f.panel.get(), focused()));
        }
    // A scroll that takes the focused row away keeps the place: Tab goes on from it.
    QScrollBar* bar = f.panel->findChild<QScrollArea*>()->verticalScrollBar();
    // The focus was on "编辑 角色 55"; from the top of the list that row is out of view, and Tab must
    // still go on to "碰面" of the same entry.
    bar->setValue(0);
    f.settle();
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused()->accessibleName(), u"碰面 角色 55"_s);
    QVERIFY(in_view(f.panel.get(), focused()));
    // The space bar presses it as a click does.
    QTest::keyClick(focused(), Qt::Key_Space);
    f.settle();
    QCOMPARE(f.panel->active(), 1);
    // write_gallery() gives entry 55 the id "55", so this shows that the key acted on the focused
    // entry and not on the one its row widget showed earlier.
    QCOMPARE(f.panel->room().partner(), u"55"_s);
}

void TestGallery::the_pages_wait_for_the_store()
{
    PanelFixture f;
    write_gallery(f.store(), 3);
    const QByteArray text = read_all(f.store());
    // A panel of the test's own, with the fixture used for its data folder, so that the state
    // before any event has run can be seen.
    ActivitiesPanel panel;
    panel.resize(1000, 720);
    // Connected before setup(), so that no `loaded` can be missed and the count at the end is
    // complete.
    QSignalSpy loaded(&panel, &ActivitiesPanel::loaded);
    panel.setup([] { return Look(); }, [](const Look&) { return true; });
    panel.show();
    // Its answer is a queued call, which no event has run yet: every page
    // says so in its place and offers nothing but the tabs.
    QVERIFY(panel.loading());
    // Widgets of the page built last; those of pages replaced are hidden
    // on their way out.
    const auto built = [&panel]<class T>(T*, const QString& name = QString()) {
        QList<T*> found;
        for (T* w : panel.findChildren<T*>(name)) {
            bool replaced = false;
            // Goes from the widget up to the panel. isHidden() alone is not enough, because it is
            // also true for a new child that has not been shown yet; the attribute is set only
            // after an explicit show or hide, which singles out the pages put away.
            for (QWidget* up = w; up != &panel; up = up->parentWidget())
                replaced = replaced || (up->isHidden() && up->testAttribute(Qt::WA_WState_ExplicitShowHide));
            if (!replaced)
                found << w;
        }
        return found;
    };
    for (int page = 0; page < ActivitiesPanel::TABS.size(); ++page) {
        panel.open_page(page);
        QVERIFY(panel.loading());
        const QList<QLabel*> waiting = built((QLabel*)nullptr, u"loading"_s);
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting[0]->text(), u"正在读取…"_s);
        QCOMPARE(built((QAbstractButton*)nullptr).size(), ActivitiesPanel::TABS.size());
        QVERIFY(built((QLineEdit*)nullptr).isEmpty());
    }
    // Once in, the page last chosen is built from it.
    QVERIFY(loaded.wait(20000));
    QVERIFY(!panel.loading());
    // Lets the widgets of the replaced pages go before the page is examined.
    PanelFixture::settle_events();
    QVERIFY(built((QLabel*)nullptr, u"loading"_s).isEmpty());
    // The loop above opened page 3 last; the arrival of the store must not send the panel back to
    // the first page.
    QCOMPARE(panel.active(), 3);
    QVERIFY(built((QAbstractButton*)nullptr).size() > ActivitiesPanel::TABS.size());
    panel.open_page(0);
    PanelFixture::settle_events();
    QCOMPARE(shown_names(&panel), (QStringList{u"角色 1"_s, u"角色 2"_s, u"角色 3"_s}));
    QCOMPARE(loaded.size(), 1);
    // Waiting, loading and changing pages leave the file as it was.
    QCOMPARE(read_all(f.store()), text);
}

void TestGallery::closing_while_the_store_is_read_keeps_it()
{
    DataDir data;
    const QString store = data.path(u"activities.json"_s);
    // Large enough that its read is still going when the window closes.
    write_gallery(store, 20000);
    const QByteArray text = read_all(store);
    {
        EditorWindow w;
        w.set_activities_factory([] { return new ActivitiesPanel; });
        w.show();
        QVERIFY(press(&w, u"作品与活动"_s));
        auto* panel = qobject_cast<ActivitiesPanel*>(w.activities_panel());
        // If the read had already ended, the close below would not test anything.
        QVERIFY(panel && panel->loading());
        // Reading writes nothing, so the close does not wait for it.
        QVERIFY(w.close());
    }
    QCOMPARE(read_all(store), text);
    // The window is gone at this point, and the folder holds the store alone, with no copy or
    // partial file.
    QCOMPARE(QDir(data.dir.path()).entryList(QDir::Files), QStringList{u"activities.json"_s});
}

void TestGallery::closing_waits_for_the_gallery_write_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("the write lands") << true;
    QTest::newRow("the write fails") << false;
}

// The window stays until the gallery's write has ended, and when the write
// fails it stays open, so the failure is seen rather than lost with the
// process.
void TestGallery::closing_waits_for_the_gallery_write()
{
    QFETCH(bool, writable);
    DataDir data;
    const QString store = data.path(u"activities.json"_s);
    if (!writable)
        QVERIFY(QDir().mkpath(store)); // a folder where the file would go
    EditorWindow w;
    ActivitiesPanel* panel = nullptr;
    w.set_activities_factory([&] { return panel = new ActivitiesPanel; });
    w.show();
    QVERIFY(press(&w, u"作品与活动"_s));
    QVERIFY(store_read_in(panel));
    QVERIFY(press(panel, u"保存当前造型"_s));
    // Checked right after the press, with the write still under way; the close that follows has to
    // meet it in that state.
    QVERIFY(w.writing());
    // The first close is refused but remembered, as the feedback text says; the test does not ask
    // a second time.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(w.feedback_label()->text(), u"正在保存，完成后关闭窗口…"_s);
    QTRY_VERIFY(!w.writing());
    // After a good write the window closes by itself, so it ends up hidden. After a failed one it
    // is still visible, and the wait for the end of the write is what makes that check count.
    QTRY_COMPARE(w.isVisible(), !writable);
    if (writable) {
        const auto stored = read_activities(read_all(store));
        QVERIFY(stored);
        QCOMPARE(stored->book.size(), 1);
    }
}

// Creates a full QApplication, which the widgets of these tests need.
QTEST_MAIN(TestGallery)
#include "test_gallery.moc"
