#include "editor_fixture.h"

#include <QMessageBox>

#include "core/executor.h"
#include "recipe/look.h"
#include "render/portrait_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScreen>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <optional>

namespace {

// A mark of `n` points anywhere on the canvas.
Mark scattered_mark(QRandomGenerator& rng, const QString& tool, const QString& color, double radius,
                    bool mirror, int n)
{
    Mark m;
    m.set_tool(tool);
    m.set_color(color);
    m.set_radius(radius);
    m.set_mirror(mirror);
    QList<QPointF> points;
    for (int k = 0; k < n; ++k)
        points << QPointF(rng.bounded(400), rng.bounded(330));
    m.set_points(points);
    return m;
}

// Two layers of ink, each far more than the preview builds on the spot.
Look heavy_ink_look(quint32 seed, const char* base = R"({"style":"bob"})")
{
    Look look = look_from(base);
    QRandomGenerator rng(seed);
    for (const QString& layer : {QStringLiteral("face"), QStringLiteral("cloth")}) {
        QList<Mark> marks;
        for (int i = 0; i < 150; ++i)
            marks << scattered_mark(rng, QStringLiteral("画笔"),
                                    i % 3 ? QStringLiteral("#e686a3ff") : QStringLiteral("#3a6fd0c0"),
                                    4, i % 2 == 0, 700);
        look.set_marks(layer, marks);
    }
    return look;
}

// Few points, far fewer than heavy_ink_look's, but soft dabs of the largest
// radius across the canvas: far more work than the preview makes on the spot.
Look soft_ink_look(quint32 seed, const QString& layer, int marks = 40)
{
    Look look = look_from(R"({"style":"bob"})");
    QRandomGenerator rng(seed);
    QList<Mark> list;
    for (int i = 0; i < marks; ++i) {
        list << scattered_mark(rng, QStringLiteral("画笔"),
                               i % 2 ? QStringLiteral("#e686a3") : QStringLiteral("#3a6fd0c0"), 18, true, 60);
        list.last().set_feather(80);
    }
    look.set_marks(layer, list);
    return look;
}

// A custom outline of many large mirrored lassos and holes on one layer.
Look outline_look(quint32 seed, const QString& layer)
{
    Look look = look_from(R"({"style":"bob"})");
    QRandomGenerator rng(seed);
    QList<Mark> list;
    for (int i = 0; i < 300; ++i) {
        list << scattered_mark(rng, i % 5 == 4 ? QStringLiteral("挖孔") : QStringLiteral("套索"),
                               QStringLiteral("#ffffff"), 1, true, 5);
        list.last().set_edge(true);
        list.last().set_fill(i % 2 ? QStringLiteral("#5a7fb0") : QStringLiteral("#b0705a"));
    }
    look.set_marks(layer, list);
    return look;
}

// The look without any ink.
Look without_ink(Look look)
{
    for (const QString& layer : look.ink_layers())
        look.set_marks(layer, {});
    return look;
}

QImage drawn_at_once(const Look& look, QSize size)
{
    PortraitRenderer r;
    r.look = look;
    return r.settled_image(size);
}

// Holds the preview's ink workers at their start until let go, one by one
// in the order they started; lets every one go when it is dropped.
struct InkGate {
    struct Shared {
        std::atomic<int> started{0};
        QSemaphore pass[8];
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    explicit InkGate(EditorWindow& w)
    {
        w.portrait()->ink_worker_starts = [s = shared] { s->pass[std::min(s->started++, 7)].acquire(); };
    }
    ~InkGate()
    {
        for (QSemaphore& s : shared->pass)
            s.release(100);
    }
    void let_go(int worker) { shared->pass[worker].release(); }
    int started() const { return shared->started; }
};

// The window shown at its usual size, the preview painted once.
void show(EditorWindow& w)
{
    w.resize(1280, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

// Counts what the editor asks of a panel, and keeps the writer it was given.
class ProbePanel : public LookPanel {
public:
    int setups = 0;
    int pages = 0;
    LookReader reader;
    LookWriter writer;
    void setup(LookReader r, LookWriter w) override
    {
        ++setups;
        reader = std::move(r);
        writer = std::move(w);
    }
    void show_page() override { ++pages; }
};

} // namespace

class TestEditorWindow : public QObject {
    Q_OBJECT
private slots:
    void first_start_without_saved_look();
    void ignores_bad_saved_look_data();
    void ignores_bad_saved_look();
    void saved_look_comes_back_in_a_new_window();
    void saved_look_over_import_limit_comes_back();
    void saves_are_written_as_pressed_and_in_order();
    void failed_save_reports_write_error_data();
    void failed_save_reports_write_error();
    void switching_views_keeps_frame_and_makes_each_panel_once();
    void top_bar_marks_the_view_shown();
    void set_look_returns_to_editing_and_can_be_undone();
    void wear_gift_leaves_gifts_panel_open();
    void preview_reads_back_the_view();
    void every_widget_uses_the_interface_font();
    void closing_asks_about_unsaved_changes_data();
    void closing_asks_about_unsaved_changes();
    void closing_waits_for_pending_writes();
    void logout_asks_as_closing_does_data();
    void logout_asks_as_closing_does();
    void logout_takes_over_an_open_close_question();
    void heavy_ink_follows_the_portrait_data();
    void heavy_ink_follows_the_portrait();
    void ink_for_a_replaced_look_is_dropped();
    void photo_waits_for_the_ink();
    void heavy_change_is_drawn_beside_data();
    void heavy_change_is_drawn_beside();
    void window_fits_the_screen_data();
    void window_fits_the_screen();
};

void TestEditorWindow::first_start_without_saved_look()
{
    DataDir data;
    EditorWindow w;
    QCOMPARE(w.look(), Look());
    QCOMPARE(w.state().category(), QStringLiteral("style"));
    QCOMPARE(w.state().edit_tool(), ToolId::Select);
    QVERIFY(status_label(w));
    QCOMPARE(status_label(w)->text(), QStringLiteral("选择 · 高双马尾"));
    QCOMPARE(w.portrait()->look, Look());
    QCOMPARE(w.feedback_label()->text(), QString());
    QVERIFY(w.document().history().isEmpty());
    // Nothing is written until the user saves.
    QVERIFY(!QFile::exists(data.path(QStringLiteral("oc-look.json"))));
    QCOMPARE(w.font().pixelSize(), 16);
    if (QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC")) &&
        !QFontDatabase::families().contains(QStringLiteral("PingFang SC")))
        QCOMPARE(w.font().family(), QStringLiteral("Noto Sans CJK SC"));
}

void TestEditorWindow::ignores_bad_saved_look_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("variant outside the catalogue")
        << QByteArray(R"({"avatar":{"backWidth":120,"style":"spiky"},"format":"oc-vessa","version":1})");
    QTest::newRow("one slider out of range")
        << QByteArray(R"({"avatar":{"backWidth":151},"format":"oc-vessa","version":1})");
    QTest::newRow("other format") << QByteArray(R"({"avatar":{},"format":"oc-other","version":1})");
    QTest::newRow("not json") << QByteArray(R"({"avatar":{"style":"bob")");
    QTest::newRow("list at the top") << QByteArray(R"([1,2,3])");
}

void TestEditorWindow::ignores_bad_saved_look()
{
    QFETCH(QByteArray, text);
    DataDir data;
    const QString path = data.path(QStringLiteral("oc-look.json"));
    write_all(path, text);
    EditorWindow w;
    QCOMPARE(w.look(), Look());
    QCOMPARE(w.feedback_label()->text(), QString());
    QCOMPARE(read_all(path), text);

    // The first save keeps the unreadable file aside and says where; the
    // second replaces the new file without another copy.
    QVERIFY(press(&w, QStringLiteral("保存造型")));
    wait_for_files(w);
    const QStringList kept = QDir(data.dir.path()).entryList({QStringLiteral("oc-look.json.*.unreadable")});
    QCOMPARE(kept.size(), 1);
    QCOMPARE(read_all(data.path(kept.first())), text);
    QCOMPARE(w.feedback_label()->text(),
             QStringLiteral("已保存造型，重开可恢复；原来无法完整读取的造型文件已另存为 ") + kept.first());
    QCOMPARE(read_all(path), json_text(recipe(w.look())));
    QVERIFY(press(&w, QStringLiteral("保存造型")));
    wait_for_files(w);
    QCOMPARE(w.feedback_label()->text(), QStringLiteral("已保存造型，重开可恢复"));
    QCOMPARE(QDir(data.dir.path()).entryList({QStringLiteral("oc-look.*")}).size(), 2);
}

void TestEditorWindow::saved_look_comes_back_in_a_new_window()
{
    DataDir data;
    Look saved;
    {
        EditorWindow w;
        QVERIFY(press(&w, QStringLiteral("卷双尾")));
        slider(w, QStringLiteral("backWidth"))->setValue(126);
        QVERIFY(press(&w, QStringLiteral("脸型")));
        QVERIFY(press(&w, QStringLiteral("圆脸")));
        QVERIFY(press(&w, QStringLiteral("保存造型")));
        wait_for_files(w);
        QCOMPARE(w.feedback_label()->text(), QStringLiteral("已保存造型，重开可恢复"));
        saved = w.look();
        QCOMPARE(read_all(w.save_file()), json_text(recipe(w.look())));
    }
    EditorWindow again;
    QCOMPARE(again.look(), saved);
    QCOMPARE(again.look().value(QStringLiteral("style")).toString(), QStringLiteral("curl"));
    // Start-up always opens on the back hair, showing the restored values.
    QCOMPARE(slider(again, QStringLiteral("backWidth"))->value(), 126);
    QCOMPARE(tint_of(variant(again, QStringLiteral("curl"))), SELECTED_TINT);
    QCOMPARE(tint_of(variant(again, QStringLiteral("twin"))), NO_TINT);
}

void TestEditorWindow::saved_look_over_import_limit_comes_back()
{
    DataDir data;
    QByteArray written;
    {
        EditorWindow w;
        // A valid look whose text is just over the import's 16 MiB.
        w.document().load(look_from(R"({"style":"bob"})"));
        w.document().edit([&](LookEdit& l) { l.insert(QStringLiteral("note"), QString((16 << 20) + 1, QLatin1Char('n'))); });
        QVERIFY(press(&w, QStringLiteral("保存造型")));
        wait_for_files(w);
        QCOMPARE(w.feedback_label()->text(), QStringLiteral("已保存造型，重开可恢复"));
        written = read_all(w.save_file());
        QVERIFY(written.size() > 16 << 20);
    }
    EditorWindow again;
    QCOMPARE(again.look().value(QStringLiteral("style")).toString(), QStringLiteral("bob"));
    QCOMPARE(again.look().value(QStringLiteral("note")).toString().size(), (16 << 20) + 1);
    // The next save writes it back unchanged instead of dropping it.
    QVERIFY(press(&again, QStringLiteral("保存造型")));
    wait_for_files(again);
    QCOMPARE(read_all(again.save_file()), written);
}

void TestEditorWindow::saves_are_written_as_pressed_and_in_order()
{
    DataDir data;
    const QString path = data.path(QStringLiteral("oc-look.json"));
    const QByteArray big = json_text(recipe(look_from(R"({"style":"bob"})")));
    {
        EditorWindow w;
        // A heavy look, so that the writes take a while beside the interface.
        for (int i = 0; i < 200; ++i) {
            Mark m;
            m.set_tool(QStringLiteral("画笔"));
            m.set_color(QStringLiteral("#000000ff"));
            m.set_radius(4);
            for (int p = 0; p < 2000; ++p)
                m.append_point({double(p % 400), double(i)});
            w.document().edit([&](LookEdit& l) { l.append_mark(QStringLiteral("face"), m); });
        }
        const QByteArray first = json_text(recipe(w.look()));
        w.save_look();
        // Edits after the press do not reach the file being written.
        w.document().edit([](LookEdit& l) { l.edit_marks(QStringLiteral("face"))->first().set_color(QStringLiteral("#ffffffff")); });
        w.document().edit([&](LookEdit& l) { l.insert(QStringLiteral("style"), QStringLiteral("curl")); });
        wait_for_files(w);
        QCOMPARE(read_all(path), first);
        QCOMPARE(w.feedback_label()->text(), QStringLiteral("已保存造型，重开可恢复"));
        // Two saves in a row: the later one lands last, even when the window
        // goes at once.
        w.save_look();
        w.document().load(look_from(R"({"style":"bob"})"));
        w.save_look();
    }
    QCOMPARE(read_all(path), big);
}

void TestEditorWindow::failed_save_reports_write_error_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("folder missing") << QStringLiteral("missing/oc-look.json");
    QTest::newRow("target is a folder") << QStringLiteral("taken");
}

void TestEditorWindow::failed_save_reports_write_error()
{
    QFETCH(QString, target);
    DataDir data;
    QVERIFY(QDir(data.dir.path()).mkdir(QStringLiteral("taken")));
    EditorWindow w;
    w.set_save_path(data.path(target));
    QVERIFY(press(&w, QStringLiteral("短发")));
    const Look before = w.look();
    const qsizetype entries = w.document().history().size();
    QVERIFY(press(&w, QStringLiteral("保存造型")));
    wait_for_files(w);
    QCOMPARE(w.feedback_label()->text(), QStringLiteral("写入失败"));
    QCOMPARE(w.look(), before);
    QCOMPARE(w.document().history().size(), entries);
    QVERIFY(!QFileInfo(w.save_file()).isFile());
    // The next good save replaces the message.
    w.set_save_path(data.path(QStringLiteral("oc-look.json")));
    QVERIFY(press(&w, QStringLiteral("保存造型")));
    wait_for_files(w);
    QCOMPARE(w.feedback_label()->text(), QStringLiteral("已保存造型，重开可恢复"));
}

void TestEditorWindow::switching_views_keeps_frame_and_makes_each_panel_once()
{
    DataDir data;
    EditorWindow w;
    ProbePanel* activities = nullptr;
    ProbePanel* gifts = nullptr;
    int made = 0;
    w.set_activities_factory([&] { ++made; return activities = new ProbePanel; });
    w.set_gifts_factory([&] { ++made; return gifts = new ProbePanel; });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.feedback_label()->setText(QStringLiteral("写入失败"));

    auto frame_visible = [&] { return part(w, u"top_bar"_s)->isVisible() && w.feedback_label()->isVisible(); };
    auto editing_visible = [&] { return part(w, u"editor_layout"_s)->isVisible() && part(w, u"edit_actions"_s)->isVisible(); };
    auto editing_hidden = [&] { return !part(w, u"editor_layout"_s)->isVisible() && !part(w, u"edit_actions"_s)->isVisible(); };

    QVERIFY(frame_visible() && editing_visible());

    QVERIFY(press(&w, QStringLiteral("作品与活动")));
    QVERIFY(activities && activities->isVisible());
    QCOMPARE(activities->setups, 1);
    QVERIFY(frame_visible() && editing_hidden());

    QVERIFY(press(&w, QStringLiteral("礼物与档案")));
    QVERIFY(gifts && gifts->isVisible());
    QVERIFY(!activities->isVisible());
    QCOMPARE(gifts->setups, 1);
    QCOMPARE(gifts->pages, 1);
    QVERIFY(frame_visible() && editing_hidden());

    QVERIFY(press(&w, QStringLiteral("作品与活动")));
    QVERIFY(activities->isVisible() && !gifts->isVisible());
    QVERIFY(press(&w, QStringLiteral("礼物与档案")));
    QVERIFY(gifts->isVisible() && !activities->isVisible());
    // The gifts page is rebuilt every time it is shown; setup happens once.
    QCOMPARE(gifts->pages, 2);
    QCOMPARE(activities->setups, 1);
    QCOMPARE(gifts->setups, 1);
    QCOMPARE(made, 2);
    QCOMPARE(w.activities_panel(), activities);
    QCOMPARE(w.gifts_panel(), gifts);

    QVERIFY(press(&w, QStringLiteral("捏脸")));
    QVERIFY(!activities->isVisible() && !gifts->isVisible());
    QVERIFY(frame_visible() && editing_visible());
    QCOMPARE(w.feedback_label()->text(), QStringLiteral("写入失败"));
}

void TestEditorWindow::top_bar_marks_the_view_shown()
{
    DataDir data;
    EditorWindow w;
    ProbePanel* activities = nullptr;
    w.set_activities_factory([&] { return activities = new ProbePanel; });
    w.set_gifts_factory([] { return new ProbePanel; });
    const QStringList views = {u"捏脸"_s, u"作品与活动"_s, u"礼物与档案"_s};
    // Exactly the button of the view shown wears the tint of the current
    // category tab; the others and the two actions stay untinted.
    auto marked = [&] {
        QStringList tinted;
        for (QAbstractButton* b : part(w, u"top_bar"_s)->findChildren<QAbstractButton*>()) {
            const QColor t = tint_of(b);
            if (t == tint_of(w.findChild<QAbstractButton*>(u"tab_style"_s)))
                tinted << b->text();
            else if (t != NO_TINT)
                tinted << u"?"_s + b->text();
        }
        return tinted;
    };
    QCOMPARE(tint_of(w.findChild<QAbstractButton*>(u"tab_style"_s)), SELECTED_TINT);
    QCOMPARE(marked(), QStringList{u"捏脸"_s});
    const QImage unmarked = find_button(part(w, u"top_bar"_s), u"作品与活动"_s)->grab().toImage();
    for (const QString& view : {views[1], views[2], views[1], views[0], views[2], views[0]}) {
        QVERIFY(press(&w, view));
        QCOMPARE(marked(), QStringList{view});
    }
    // The tint shows on screen, not only in the button's state.
    QVERIFY(press(&w, views[1]));
    QVERIFY(find_button(part(w, u"top_bar"_s), views[1])->grab().toImage() != unmarked);
    // The gallery's "编辑" comes back to the editor through the writer.
    activities->writer(Look());
    QCOMPARE(marked(), QStringList{u"捏脸"_s});
}

void TestEditorWindow::set_look_returns_to_editing_and_can_be_undone()
{
    DataDir data;
    EditorWindow w;
    ProbePanel* activities = nullptr;
    w.set_activities_factory([&] { return activities = new ProbePanel; });
    w.show();
    QVERIFY(press(&w, QStringLiteral("短发")));
    const Look before = w.look();
    QVERIFY(press(&w, QStringLiteral("作品与活动")));
    QVERIFY(activities);

    // The reader hands out a copy: changing it leaves the editor alone.
    Look copy = activities->reader();
    QCOMPARE(copy, before);
    copy.insert(QStringLiteral("style"), QStringLiteral("curl"));
    QCOMPARE(w.look(), before);

    const Look gallery = look_from(R"({"face":"heart","style":"curl"})");
    activities->writer(gallery);
    QCOMPARE(w.look(), gallery);
    QVERIFY(!activities->isVisible());
    QVERIFY(part(w, u"editor_layout"_s)->isVisible() && part(w, u"edit_actions"_s)->isVisible());
    // The panel was rebuilt from the new look.
    QCOMPARE(tint_of(variant(w, QStringLiteral("curl"))), SELECTED_TINT);
    QVERIFY(press(&w, QStringLiteral("撤销")));
    QCOMPARE(w.look(), before);
}

void TestEditorWindow::wear_gift_leaves_gifts_panel_open()
{
    DataDir data;
    EditorWindow w;
    ProbePanel* gifts = nullptr;
    w.set_gifts_factory([&] { return gifts = new ProbePanel; });
    w.show();
    QVERIFY(press(&w, QStringLiteral("礼物与档案")));
    QVERIFY(gifts);
    Look worn = gifts->reader();
    worn.insert(QStringLiteral("accessory"), QStringLiteral("star"));
    gifts->writer(worn);
    QCOMPARE(w.look().value(QStringLiteral("accessory")).toString(), QStringLiteral("star"));
    QCOMPARE(w.portrait()->look, w.look());
    QVERIFY(gifts->isVisible());
    QVERIFY(!part(w, u"editor_layout"_s)->isVisible() && !part(w, u"edit_actions"_s)->isVisible());
    QCOMPARE(w.document().history().size(), 1);
    w.undo();
    QCOMPARE(w.look(), Look());
}

void TestEditorWindow::preview_reads_back_the_view()
{
    DataDir data;
    EditorWindow w;
    w.resize(1280, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(press(&w, QStringLiteral("背景")));
    QVERIFY(press(&w, QStringLiteral("夜色")));
    const QImage image = w.preview_image();
    QCOMPARE(image.size(), w.portrait()->size());
    QVERIFY(w.portrait()->width() >= 400 && w.portrait()->height() >= 330);
    // A corner of the canvas, clear of the figure, shows the chosen colour.
    const QPoint corner = w.portrait()->base_transform(w.portrait()->size()).map(QPointF(8, 8)).toPoint();
    QCOMPARE(image.pixelColor(corner).name(), QStringLiteral("#3a4354"));
}

void TestEditorWindow::every_widget_uses_the_interface_font()
{
    DataDir data;
    EditorWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString family = QFontInfo(w.font()).family();
    // The hex field, the colour pickers, switches, icon and text buttons.
    auto check = [&](const QString& where) {
        for (QWidget* c : w.findChildren<QWidget*>()) {
            const QFontInfo used(c->font());
            const QString what = where + u' ' + QString::fromLatin1(c->metaObject()->className()) + u' ' +
                                 c->objectName();
            QVERIFY2(used.family() == family, qPrintable(what + u' ' + used.family()));
            if (qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c))
                QVERIFY2(used.pixelSize() == 16, qPrintable(what + u' ' + QString::number(used.pixelSize())));
        }
    };
    w.state().set_color_mode(QStringLiteral("色号"));
    w.build_panel();
    QVERIFY(part<QLineEdit>(w, u"hex_input"_s));
    check(QStringLiteral("style"));
    w.choose_group(QStringLiteral("bg"));
    check(QStringLiteral("bg"));
    w.choose_group(QStringLiteral("accessory"));
    check(QStringLiteral("accessory"));
    QCOMPARE(QFontInfo(w.feedback_label()->font()).pixelSize(), 16);
}

// The question a close with unsaved changes asks, once it is shown.
static QMessageBox* close_question(EditorWindow& w)
{
    return w.findChild<QMessageBox*>(u"close_question"_s);
}

void TestEditorWindow::closing_asks_about_unsaved_changes_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("save") << u"保存"_s << true << true;
    QTest::newRow("discard") << u"不保存"_s << true << false;
    QTest::newRow("keep open") << u"取消"_s << false << false;
}

void TestEditorWindow::closing_asks_about_unsaved_changes()
{
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    DataDir data;
    const QString file = data.path(u"oc-look.json"_s);
    EditorWindow w;
    w.show();
    // Unchanged since start: closes without a word.
    QVERIFY(w.close());
    QVERIFY(!close_question(w));
    w.show();
    w.document().change(u"style"_s, u"bob"_s);
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QMessageBox* box = close_question(w);
    QVERIFY(box);
    QVERIFY(press(box, answer));
    wait_for_files(w);
    QTRY_COMPARE(!w.isVisible(), closed);
    QCOMPARE(QFile::exists(file), saved);
    if (saved) {
        QCOMPARE(w.feedback_label()->text(), u"已保存造型，重开可恢复"_s);
        EditorWindow again;
        QCOMPARE(again.look(), w.look());
    }
    // Once saved, closing asks nothing more.
    if (!closed) {
        w.save_look();
        wait_for_files(w);
        QVERIFY(w.close());
    }
}

// A session manager as the window sees it at logout.
struct Logout : LogoutSession {
    bool allowed = true;
    int asked_leave = 0, released = 0, cancelled = 0;
    bool allows_interaction() override
    {
        ++asked_leave;
        return allowed;
    }
    void release() override { ++released; }
    void cancel() override { ++cancelled; }
};

void TestEditorWindow::logout_asks_as_closing_does_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("save_under_way");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("answer"); // empty: no question
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("saved");
    QTest::newRow("nothing unsaved") << false << false << true << true << QString() << false << false;
    QTest::newRow("a save under way ends first") << true << true << true << true << QString() << false << true;
    QTest::newRow("may not ask") << true << false << false << true << QString() << false << false;
    QTest::newRow("save") << true << false << true << true << u"保存"_s << false << true;
    QTest::newRow("save fails") << true << false << true << false << u"保存"_s << true << false;
    QTest::newRow("discard") << true << false << true << true << u"不保存"_s << false << false;
    QTest::newRow("cancel") << true << false << true << true << u"取消"_s << true << false;
}

// A desktop logout asks the close's question about unsaved changes and has
// its answer before the session goes on; it never saves unasked, and a
// write under way is finished before the session may end the process.
void TestEditorWindow::logout_asks_as_closing_does()
{
    QFETCH(bool, edited);
    QFETCH(bool, save_under_way);
    QFETCH(bool, allowed);
    QFETCH(bool, writable);
    QFETCH(QString, answer);
    QFETCH(bool, stopped);
    QFETCH(bool, saved);
    DataDir data;
    EditorWindow w;
    w.show();
    if (!writable)
        w.set_save_path(data.path(u"no-such-folder/oc-look.json"_s));
    if (edited)
        w.document().change(u"style"_s, u"bob"_s);
    if (save_under_way)
        w.save_look();
    // The question is modal: answered (or, where none is expected, turned
    // down) from the event loop it runs.
    QString shown;
    QTimer answering;
    connect(&answering, &QTimer::timeout, &w, [&] {
        auto* box = w.findChild<QMessageBox*>(u"close_question"_s);
        if (!box || !box->isVisible())
            return;
        answering.stop();
        shown = box->text();
        press(box, answer.isEmpty() ? u"取消"_s : answer);
    });
    answering.start(10);
    Logout session;
    session.allowed = allowed;
    w.commit_before_logout(session);
    answering.stop();

    QVERIFY(!w.writing());
    QCOMPARE(shown.isEmpty(), answer.isEmpty());
    if (!shown.isEmpty())
        QCOMPARE(shown, u"当前造型还没有保存，关闭前要保存吗？"_s);
    QCOMPARE(session.asked_leave, edited && !save_under_way ? 1 : 0);
    QCOMPARE(session.released, answer.isEmpty() ? 0 : 1);
    QCOMPARE(session.cancelled, stopped ? 1 : 0);
    QCOMPARE(QFile::exists(w.save_file()), saved);
    if (saved) {
        EditorWindow again;
        QCOMPARE(again.look(), w.look());
    }
    if (!writable)
        QCOMPARE(w.feedback_label()->text(), u"写入失败"_s);
    // A close afterwards asks again only where nothing was settled.
    const bool settled = !edited || saved || answer == u"不保存"_s;
    QCOMPARE(w.close(), settled);
    QCOMPARE(close_question(w) != nullptr, !settled);
}

// A logout while the close's question is open asks its own, which the
// session waits for, and holds the look still meanwhile as the close does.
void TestEditorWindow::logout_takes_over_an_open_close_question()
{
    DataDir data;
    write_all(data.path(u"other.json"_s), json_text(recipe(Look{{u"style"_s, u"curl"_s}})));
    EditorWindow w;
    w.show();
    w.document().change(u"style"_s, u"bob"_s);
    const Look edited = w.look();
    QVERIFY(!w.close());
    QMessageBox* asked_by_close = close_question(w);
    QVERIFY(asked_by_close);
    QString said_meanwhile;
    QTimer answering;
    connect(&answering, &QTimer::timeout, &w, [&] {
        auto* box = w.findChild<QMessageBox*>(u"close_question"_s);
        if (!box || box == asked_by_close || !box->isVisible())
            return;
        answering.stop();
        w.import_look(data.path(u"other.json"_s));
        said_meanwhile = w.feedback_label()->text();
        press(box, u"保存"_s);
    });
    answering.start(10);
    Logout session;
    w.commit_before_logout(session);
    answering.stop();
    QCOMPARE(said_meanwhile, u"请先回答关闭前是否保存，这个文件没有导入"_s);
    QCOMPARE(session.cancelled, 0);
    QCOMPARE(w.look(), edited);
    EditorWindow again;
    QCOMPARE(again.look(), edited);
    // The close's question is gone with its answer, and the window takes
    // files again.
    QTRY_VERIFY(!close_question(w));
    w.import_look(data.path(u"other.json"_s));
    QTRY_COMPARE(w.feedback_label()->text(), u"已导入造型，可继续编辑"_s);
}

void TestEditorWindow::closing_waits_for_pending_writes()
{
    DataDir data;
    EditorWindow w;
    w.show();
    w.document().change(u"style"_s, u"curl"_s);
    // The write fails: the window stays, saying so.
    w.set_save_path(data.path(u"no-such-folder/oc-look.json"_s));
    w.save_look();
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    wait_for_files(w);
    QCOMPARE(w.feedback_label()->text(), u"写入失败"_s);
    QVERIFY(w.isVisible());
    QVERIFY(!close_question(w));
    // Written at last: the close asked for meanwhile goes through.
    w.set_save_path(data.path(u"oc-look.json"_s));
    w.save_look();
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    // Meanwhile the look stays the one being saved: no import replaces it.
    const Look saving = w.look();
    write_all(data.path(u"other.json"_s), json_text(recipe(Look{{u"style"_s, u"bob"_s}})));
    w.import_look(data.path(u"other.json"_s));
    QCOMPARE(w.feedback_label()->text(), u"窗口正在关闭，这个文件没有导入"_s);
    QVERIFY(!w.importing());
    QCOMPARE(w.look(), saving);
    wait_for_files(w);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(QFile::exists(w.save_file()));
}

void TestEditorWindow::heavy_ink_follows_the_portrait_data()
{
    QTest::addColumn<QByteArray>("base");
    QTest::newRow("plain") << QByteArray(R"({"style":"bob"})");
    // The outline rings the ink too, once it is there.
    QTest::newRow("outlined") << QByteArray(R"({"outlineScope":"whole","style":"bob"})");
}

void TestEditorWindow::heavy_ink_follows_the_portrait()
{
    QFETCH(QByteArray, base);
    DataDir data;
    EditorWindow w;
    show(w);
    InkGate gate(w);
    const Look heavy = heavy_ink_look(3, base.constData());
    QVERIFY(w.set_look(heavy));
    w.portrait()->repaint();
    const QSize size = w.portrait()->size();
    // The portrait at once, with none of the ink, and no note yet.
    QVERIFY(w.portrait()->ink_pending());
    QCOMPARE(w.portrait()->render_image(size), drawn_at_once(without_ink(heavy), size));
    QVERIFY(!part<QLabel>(w, u"ink_status"_s)->isVisible());
    // Past a moment the note shows, the window going on as it does.
    QTRY_VERIFY(part<QLabel>(w, u"ink_status"_s)->isVisible());
    QCOMPARE(part<QLabel>(w, u"ink_status"_s)->text(), QStringLiteral("正在绘制…"));
    QTRY_COMPARE(gate.started(), 1);
    gate.let_go(0);
    QTRY_VERIFY(!w.portrait()->ink_pending());
    QVERIFY(!part<QLabel>(w, u"ink_status"_s)->isVisible());
    // Then every pixel as the look drawn at once gives it.
    QCOMPARE(w.preview_image(), drawn_at_once(heavy, size));
    QCOMPARE(gate.started(), 1);
}

void TestEditorWindow::ink_for_a_replaced_look_is_dropped()
{
    DataDir data;
    EditorWindow w;
    show(w);
    InkGate gate(w);
    const Look first = heavy_ink_look(5), second = heavy_ink_look(6);
    QVERIFY(w.set_look(first));
    w.portrait()->repaint();
    QTRY_COMPARE(gate.started(), 1);
    QVERIFY(w.set_look(second));
    w.portrait()->repaint();
    QTRY_COMPARE(gate.started(), 2);
    // The first look's ink is made and comes back while the second is shown.
    gate.let_go(0);
    QTRY_COMPARE(executor::pixel_pool().activeThreadCount(), 1);
    QCoreApplication::processEvents();
    const QSize size = w.portrait()->size();
    QVERIFY(w.portrait()->ink_pending());
    QCOMPARE(w.portrait()->render_image(size), drawn_at_once(without_ink(second), size));
    gate.let_go(1);
    QTRY_VERIFY(!w.portrait()->ink_pending());
    QCOMPARE(w.portrait()->render_image(size), drawn_at_once(second, size));
    // Nothing was handed out again.
    QCOMPARE(gate.started(), 2);
}

void TestEditorWindow::photo_waits_for_the_ink()
{
    DataDir data;
    EditorWindow w;
    show(w);
    InkGate gate(w);
    const Look heavy = heavy_ink_look(8);
    QVERIFY(w.set_look(heavy));
    w.portrait()->repaint();
    QVERIFY(w.portrait()->ink_pending());
    // The photo is the finished picture, whether or not the worker has begun.
    QCOMPARE(w.preview_image(), drawn_at_once(heavy, w.portrait()->size()));
    QVERIFY(!w.portrait()->ink_pending());
    QCOMPARE(w.portrait()->render_image(w.portrait()->size()), drawn_at_once(heavy, w.portrait()->size()));
}

void TestEditorWindow::heavy_change_is_drawn_beside_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("layer");
    QTest::addColumn<bool>("outline"); // a custom outline rather than ink
    QTest::addColumn<int>("marks");
    QTest::addColumn<bool>("beside");
    QTest::newRow("start-up, soft ink") << u"start-up"_s << u"face"_s << false << 40 << true;
    QTest::newRow("start-up, outline") << u"start-up"_s << u"bg"_s << true << 0 << true;
    QTest::newRow("import, soft ink") << u"import"_s << u"cloth"_s << false << 40 << true;
    QTest::newRow("import, outline") << u"import"_s << u"face"_s << true << 0 << true;
    QTest::newRow("import, one soft stroke") << u"import"_s << u"face"_s << false << 1 << false;
    QTest::newRow("undo, soft ink") << u"undo"_s << u"bg"_s << false << 40 << true;
    QTest::newRow("undo, outline") << u"undo"_s << u"face"_s << true << 0 << true;
    QTest::newRow("redo, soft ink") << u"redo"_s << u"face"_s << false << 40 << true;
    QTest::newRow("redo, outline") << u"redo"_s << u"bg"_s << true << 0 << true;
    // A heavy mark laid over kept ink: the layer shows its ink as it was.
    QTest::newRow("one heavy mark more") << u"add"_s << u"face"_s << false << 40 << true;
}

void TestEditorWindow::heavy_change_is_drawn_beside()
{
    QFETCH(QString, how);
    QFETCH(QString, layer);
    QFETCH(bool, outline);
    QFETCH(int, marks);
    QFETCH(bool, beside);
    DataDir data;
    const auto heavy = [&](quint32 seed) {
        return outline ? outline_look(seed, layer) : soft_ink_look(seed, layer, marks);
    };
    // Undo goes back from `second` to `first`, redo forward again.
    const Look first = heavy(11), second = heavy(12);
    Look wanted_now = how == u"redo"_s ? second : first;
    const Look& wanted = wanted_now;
    if (how == u"start-up"_s)
        write_all(data.path(u"oc-look.json"_s), json_text(recipe(wanted)));
    EditorWindow w;
    InkGate gate(w);
    show(w);
    const QSize size = w.portrait()->size();
    int worker = 0;
    // What the layer showed before the change, if it showed anything.
    std::optional<Look> shown;
    const auto wait_drawn = [&] {
        w.portrait()->repaint();
        gate.let_go(worker++);
        QTRY_VERIFY(!w.portrait()->ink_pending());
    };
    if (how == u"start-up"_s) {
        w.portrait()->repaint();
    } else if (how == u"import"_s) {
        const QString path = data.path(u"shared.json"_s);
        write_all(path, json_text(recipe(wanted)));
        w.on_file(u"import"_s, path);
        QTRY_VERIFY(!w.importing());
        QCOMPARE(w.feedback_label()->text(), u"已导入造型，可继续编辑"_s);
        w.portrait()->repaint();
    } else if (how == u"add"_s) {
        QVERIFY(w.set_look(first));
        wait_drawn();
        shown = first;
        Look more = first;
        Mark wide = soft_ink_look(13, layer, 1).marks(layer).first();
        QList<QPointF> points;
        for (int k = 0; k < 4; ++k)
            points << wide.points();
        wide.set_points(points);
        more.append_mark(layer, wide);
        QVERIFY(w.set_look(more));
        w.portrait()->repaint();
        wanted_now = more;
    } else {
        QVERIFY(w.set_look(first));
        wait_drawn();
        QVERIFY(w.set_look(second));
        wait_drawn();
        shown = second;
        w.undo();
        if (how == u"redo"_s) {
            wait_drawn();
            shown = first;
            w.redo();
        }
        w.portrait()->repaint();
    }
    QCOMPARE(recipe(w.look()), recipe(wanted));
    if (!beside) {
        QVERIFY(!w.portrait()->ink_pending());
        QCOMPARE(w.portrait()->render_image(size), drawn_at_once(wanted, size));
        return;
    }
    // Meanwhile the portrait without the new ink; a new outline shows the
    // outline the layer had, or waits when it had none.
    QVERIFY(w.portrait()->ink_pending());
    Look waiting = without_ink(wanted);
    if (how == u"add"_s) {
        waiting = *shown;
    } else if (outline && shown) {
        waiting = wanted;
        waiting.set_marks(layer, shown->marks(layer));
    } else if (outline) {
        waiting = wanted;
        waiting.insert(u"hidden"_s, QJsonObject{{layer, true}});
    }
    QCOMPARE(w.portrait()->render_image(size), drawn_at_once(waiting, size));
    QTRY_COMPARE(gate.started(), worker + 1);
    gate.let_go(worker);
    QTRY_VERIFY(!w.portrait()->ink_pending());
    // Then every pixel as the look drawn at once gives it.
    QCOMPARE(w.portrait()->render_image(size), drawn_at_once(wanted, size));
    QCOMPARE(gate.started(), worker + 1);
}

void TestEditorWindow::window_fits_the_screen_data()
{
    QTest::addColumn<QRect>("available");
    // A laptop, the same with a panel at the top, a full-HD screen, one to the
    // right of another, and a screen smaller than the window's usual least.
    QTest::newRow("1366x768") << QRect(0, 0, 1366, 768);
    QTest::newRow("1366x768 panel") << QRect(0, 27, 1366, 741);
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080);
    QTest::newRow("second screen") << QRect(1920, 0, 2560, 1440);
    QTest::newRow("800x600") << QRect(0, 0, 800, 600);
}

void TestEditorWindow::window_fits_the_screen()
{
    QFETCH(QRect, available);
    const QRect first = first_geometry(available);
    QVERIFY2(available.contains(first), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(first.x()).arg(first.y()).arg(first.width()).arg(first.height())));
    // Most of the screen, whatever its size.
    QVERIFY(first.width() >= available.width() * 85 / 100);
    QVERIFY(first.height() >= available.height() * 85 / 100);
    QVERIFY(first.width() >= least_size(available).width() && first.height() >= least_size(available).height());

    DataDir data;
    EditorWindow w;
    // On its own the window opens as it would on the screen it is on.
    QCOMPARE(w.geometry(), first_geometry(w.screen()->availableGeometry()));
    w.setMinimumSize(least_size(available));
    w.setGeometry(first);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The whole frame in view: the bottom row and the feedback line too.
    w.feedback_label()->setText(QStringLiteral("已保存造型，重开可恢复"));
    QApplication::processEvents();
    for (const QString& name : {u"top_bar"_s, u"editor_layout"_s, u"edit_actions"_s}) {
        const QWidget* p = part(w, name);
        QVERIFY2(w.rect().contains(QRect(p->mapTo(&w, QPoint(0, 0)), p->size())), qPrintable(name));
    }
    QVERIFY(w.rect().contains(QRect(w.feedback_label()->mapTo(&w, QPoint(0, 0)), w.feedback_label()->size())));
    QVERIFY(w.feedback_label()->height() >= w.feedback_label()->fontMetrics().height());
    // The parameter column takes its share of a wider window.
    const int column = part(w, u"param_scroll"_s)->width();
    QCOMPARE(column, param_column_width(w.width()));
    QVERIFY(column >= 288 && column <= w.width() / 2);
}

QTEST_MAIN(TestEditorWindow)
#include "test_editor_window.moc"
