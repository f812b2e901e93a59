/*
 * Drives an EditorWindow through saving, sharing, photographing and importing a look, and checks
 * the feedback text, the bytes on disk and the look that comes back. Most tests go through
 * run_action, which hands a path straight to on_file and waits for the import and the file writes,
 * so the checks after it can read the label and the disk at once. The dialog tests start from
 * pick_file instead. Every test settles where its data goes before it builds the window, and the
 * window is destroyed before that folder.
 */
#include "editor_fixture.h"
#include "../recipe/store_fixture.h"

#include "recipe/look.h"
#include "recipe/recipe_png.h"
#include "render/portrait_view.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QScopeGuard>

namespace {

// A panel with nothing in it: a view to import from.
class BlankPanel : public LookPanel {
public:
    // Drops the reader and the writer, so this panel can neither read nor change the look during
    // an import.
    void setup(LookReader, LookWriter) override {}
};

// A look that touches several layers, so a lost key shows in the picture.
Look sample_look()
{
    // The title mixes Chinese characters with an emoji and the zoom is a fraction, so text
    // encoding and number formatting must both survive the round trip for the looks to compare
    // equal.
    return look_from(R"({"style":"curl","fringe":"side","backWidth":126,"hue":300,)"
                     R"("bg":"#c9dfed","accessory":"glasses","zoom":1.08,"title":"小花🌸"})");
}

// On a timeout QTRY_VERIFY returns from this helper only. The test is marked as failed, but the
// caller still runs its own next checks.
void run_action(EditorWindow& w, const QString& action, const QString& path)
{
    w.on_file(action, path);
    // The import reads the file beside the interface, and the exports are
    // written beside it; wait for the answer.
    QTRY_VERIFY_WITH_TIMEOUT(!w.importing(), 20000);
    // The condition above speaks of imports alone; the files of a share or a photo are waited for
    // here.
    wait_for_files(w);
    // A null receiver delivers the pending deletions of all objects, so whatever ended with
    // deleteLater() is gone before the test goes on instead of waiting for an outer event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// QImage equality also compares the pixel format, so a decoded PNG and a rendered preview could
// differ with identical pixels. Both sides go through this before they are compared.
QImage as_argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Notes the overlay fields whenever the view paints.
class PaintSpy : public QObject {
public:
    // The view is borrowed and must outlive the spy. QObject takes the filter off the view by
    // itself when the spy is destroyed.
    explicit PaintSpy(PortraitView* view) : view_(view) { view->installEventFilter(this); }
    QStringList seen;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // A filter runs before the view's own paint handler, so a note holds the state the coming
        // frame is drawn from. With no category in nodes_for, both custom flags off and both lists
        // empty, the note reads "|0|0|0|0".
        if (e->type() == QEvent::Paint)
            seen << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(view_->nodes_for)
                        .arg(view_->custom_axis)
                        .arg(view_->custom_points)
                        .arg(view_->custom_preview.size())
                        .arg(view_->selection_loop.size());
        // False passes the event on, so the view still paints.
        return false;
    }

private:
    PortraitView* view_;
};

} // namespace

// Qt Test runs the slots in the order declared here. Where a slot has a twin ending in _data, the
// twin fills the table first and the slot then runs once for each row, with a fresh window each
// time.
class TestLookFiles : public QObject {
    Q_OBJECT
private slots:
    void share_reset_import_restores_look_and_picture();
    void save_and_share_write_equal_recipes();
    void photo_holds_preview_pixels_and_imports_back();
    void photo_hides_overlays_and_restores_them();
    void photo_carries_the_caught_up_outline();
    void failed_writes_are_reported_data();
    void failed_writes_are_reported();
    void full_disk_saves_say_so_data();
    void full_disk_saves_say_so();
    void refused_imports_data();
    void refused_imports();
    void import_from_panel_returns_to_editing();
    void dialog_settings_follow_action_data();
    void dialog_settings_follow_action();
    void accepting_closes_the_completion_list();
};

void TestLookFiles::share_reset_import_restores_look_and_picture()
{
    DataDir data;
    EditorWindow w;
    w.document().load(sample_look());
    w.build_panel();
    // The reference picture is taken after the panel is built and before anything is exported; the
    // last check compares against it.
    const QImage before = w.preview_image();
    const QString path = data.path(u"OC造型.json"_s);
    run_action(w, u"share"_s, path);
    QCOMPARE(w.feedback_label()->text(), u"参数文件已保存，可发给朋友导入"_s);
    w.reset_look();
    // Proves that the reset changed the picture. Without it the final comparisons would also pass
    // for an import that did nothing.
    QVERIFY(w.preview_image() != before);
    run_action(w, u"import"_s, path);
    QCOMPARE(w.feedback_label()->text(), u"已导入造型，可继续编辑"_s);
    QCOMPARE(w.look(), sample_look());
    QCOMPARE(w.preview_image(), before);
}

// Compares bytes, not parsed values, so the two writers must also agree on key order and spacing.
void TestLookFiles::save_and_share_write_equal_recipes()
{
    DataDir data;
    EditorWindow w;
    w.document().load(sample_look());
    w.save_look();
    wait_for_files(w);
    run_action(w, u"share"_s, data.path(u"shared.json"_s));
    const QByteArray saved = read_all(w.save_file());
    // Two empty results would compare equal too, so the saved file must hold something first.
    QVERIFY(!saved.isEmpty());
    QCOMPARE(read_all(data.path(u"shared.json"_s)), saved);
}

void TestLookFiles::photo_holds_preview_pixels_and_imports_back()
{
    DataDir data;
    EditorWindow w;
    // The size is set before the preview is taken, because the photo is compared with it pixel by
    // pixel and must have the same dimensions.
    w.resize(1100, 700);
    w.document().load(sample_look());
    w.build_panel();
    const QImage preview = w.preview_image();
    const QString path = data.path(u"OC造型.png"_s);
    run_action(w, u"photo"_s, path);
    QCOMPARE(w.feedback_label()->text(), u"图片已保存，可再次导入编辑"_s);
    const QImage photo(path);
    // An unreadable file gives a null image of size 0 x 0, which fails here before any pixels are
    // compared.
    QCOMPARE(photo.size(), w.portrait()->size());
    QCOMPARE(as_argb(photo), as_argb(preview));
    // An independent look at the file: the recipe chunk is there and decodes.
    const recipe_png::DecodeResult decoded = recipe_png::decode(read_all(path));
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    // The tool is optional: findExecutable returns an empty string when it is not on the path, and
    // the test then rests on the decoder above and the import below.
    const QString pngcheck = QStandardPaths::findExecutable(u"pngcheck"_s);
    if (!pngcheck.isEmpty()) {
        QProcess p;
        p.start(pngcheck, {path});
        // False when the program could not be started as well as when it ran too long.
        QVERIFY(p.waitForFinished(20000));
        const QString said = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0, qPrintable(said));
        // The size reported by the tool must match what Qt decoded; a photo 640 wide and 480 high
        // needs the text "(640x480,".
        QVERIFY2(said.contains(u"(%1x%2,"_s.arg(photo.width()).arg(photo.height())), qPrintable(said));
    }

    w.reset_look();
    run_action(w, u"import"_s, path);
    QCOMPARE(w.feedback_label()->text(), u"已导入造型，可继续编辑"_s);
    QCOMPARE(w.look(), sample_look());
    QCOMPARE(as_argb(w.preview_image()), as_argb(preview));
}

void TestLookFiles::photo_hides_overlays_and_restores_them()
{
    DataDir data;
    EditorWindow w;
    w.show();
    // A window that is not exposed gets no paint events, and the spy would have nothing to note.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.choose_group(u"fringe"_s);
    w.set_tool(ToolId::Node);
    w.state().set_selection_loop({QPointF(1, 2), QPointF(3, 4)});
    // The view holds its own copy of the loop, so it is set here beside the one in the state. The
    // state's copy is what the view is compared with after the photo.
    w.portrait()->selection_loop = w.state().selection_loop();
    w.portrait()->custom_preview = {QPointF(5, 6), QPointF(7, 8)};
    QCOMPARE(w.portrait()->nodes_for, u"fringe"_s);
    // Installed only now, so the paints from showing the window are not among the notes and the
    // first one follows the request for the photo.
    PaintSpy spy(w.portrait());
    run_action(w, u"photo"_s, data.path(u"p.png"_s));
    QCOMPARE(w.feedback_label()->text(), u"图片已保存，可再次导入编辑"_s);
    // The frame that was read back was drawn without any overlay ...
    QVERIFY(!spy.seen.isEmpty());
    // Only the first note is compared, since later frames may already show the restored overlays.
    QCOMPARE(spy.seen.first(), u"|0|0|0|0"_s);
    // ... and afterwards the editing state shows again; the stroke preview stays empty.
    QCOMPARE(w.portrait()->nodes_for, u"fringe"_s);
    QCOMPARE(w.portrait()->selection_loop, w.state().selection_loop());
    QVERIFY(w.portrait()->custom_preview.isEmpty());
    QCOMPARE(w.state().selection_loop().size(), 2);
}

void TestLookFiles::photo_carries_the_caught_up_outline()
{
    DataDir data;
    EditorWindow w;
    w.resize(1100, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Turned on just before the photo: the outline has had no frame of its own yet.
    w.document().edit([&](LookEdit& l) { l.insert(u"outlineScope"_s, u"whole"_s); });
    w.refresh();
    const QString path = data.path(u"ringed.png"_s);
    run_action(w, u"photo"_s, path);
    // The expected picture comes from a renderer of its own, which shares no drawing progress with
    // the window's view.
    PortraitRenderer fresh;
    fresh.look = w.look();
    const QImage expected = fresh.settled_image(w.portrait()->size());
    // A third picture without the outline key. If it equalled the expected one, the last
    // comparison could not tell whether the photo has the outline at all.
    PortraitRenderer plain;
    plain.look = w.look();
    plain.look.remove(u"outlineScope"_s);
    QVERIFY(as_argb(expected) != as_argb(plain.render_image(w.portrait()->size())));
    QCOMPARE(as_argb(QImage(path)), as_argb(expected));
}

void TestLookFiles::failed_writes_are_reported_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("read_only");
    // Two actions in two places make four rows. The message column holds only the start of the
    // text; the test appends the folder and the reason for the read-only rows.
    for (const bool read_only : {false, true}) {
        const char* where = read_only ? "over a file in a read-only folder" : "into a missing folder";
        QTest::addRow("photo %s", where) << u"photo"_s << u"图片导出失败"_s << read_only;
        QTest::addRow("share %s", where) << u"share"_s << u"参数导出失败"_s << read_only;
    }
}

void TestLookFiles::failed_writes_are_reported()
{
    QFETCH(QString, action);
    QFETCH(QString, message);
    QFETCH(bool, read_only);
    DataDir data;
    // On a read-only file system the file is there, and no file can be made
    // beside it to replace it with: it is never written in place.
    FullDisk disk;
    // The disk matters only to the read-only rows, so the rows with a missing folder still run
    // without root.
    if (read_only && !disk.mounted())
        QSKIP("mounting a small file system needs root");
    const QString path = read_only ? disk.file(u"OC造型.json"_s) : data.path(u"no/such/folder/x"_s);
    if (read_only) {
        // The old content goes in while the disk can still be written; after the switch to
        // read-only the file could not be created.
        write_all(path, "{\"x\":1}");
        QVERIFY(disk.read_only());
    }
    EditorWindow w;
    w.document().load(sample_look());
    run_action(w, action, path);
    // For the photo row the full text is "图片导出失败" followed by the disk's path and the reason,
    // while a missing folder gives the bare message.
    QCOMPARE(w.feedback_label()->text(), read_only ? message + u"：文件夹“"_s + disk.path() +
                                                 u"”不能新建文件，无法安全地替换原文件，原文件保持不变"_s
                                           : message);
    QCOMPARE(w.look(), sample_look());
    if (read_only)
        QCOMPARE(read_all(path), QByteArray("{\"x\":1}"));
}

// For save, preset and swatch the file column has to be the name the editor itself uses in its
// data folder, as no path is passed to them. Share and photo are given the path.
void TestLookFiles::full_disk_saves_say_so_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("保存造型") << u"save"_s << u"oc-look.json"_s << u"写入失败"_s;
    QTest::newRow("分享参数 over a file") << u"share"_s << u"shared.json"_s << u"参数导出失败"_s;
    QTest::newRow("拍照保存 over a file") << u"photo"_s << u"photo.png"_s << u"图片导出失败"_s;
    QTest::newRow("保存为新预设") << u"preset"_s << u"parts.json"_s << u"预设保存失败"_s;
    QTest::newRow("＋ swatch") << u"swatch"_s << u"hair-swatches.json"_s << u"色样保存失败"_s;
}

void TestLookFiles::full_disk_saves_say_so()
{
    QFETCH(QString, action);
    QFETCH(QString, file);
    QFETCH(QString, message);
    FullDisk disk;
    if (!disk.mounted())
        QSKIP("mounting a small file system needs root");
    // Points the editor's own stores at the small disk, so that actions which choose their path
    // themselves also meet the lack of space.
    set_data_dir(disk.path());
    // Runs even when a failed check returns early. Locals are destroyed in reverse order: first
    // the window, then the data folder is set back, then the disk goes.
    const auto restore = qScopeGuard([] { set_data_dir(QString()); });
    const QString path = disk.file(file);
    // What each file held before: small enough to stay in a writer's buffer.
    const QByteArray old = action == u"preset"_s   ? "[]"
                           : action == u"swatch"_s ? "[\"#112233\"]"
                                                   : "{\"avatar\":{},\"format\":\"oc-vessa\",\"version\":1}";
    // Written before the window starts, so the window finds it as stored data, and before the disk
    // is filled, while there is room.
    write_all(path, old);
    EditorWindow w;
    w.document().load(sample_look());
    w.choose_group(u"face"_s);
    // Filled only after the window is set up, so the write under test is the one that runs out of
    // space.
    QVERIFY(disk.fill());
    if (action == u"save"_s)
        w.save_look();
    else if (action == u"preset"_s)
        w.part_presets()->save_part();
    else if (action == u"swatch"_s)
        w.save_swatch();
    else
        w.on_file(action, path);
    wait_for_files(w);
    // Polled instead of read once, so the message may reach the label shortly after the files are
    // done.
    QTRY_COMPARE(w.feedback_label()->text(), message);
    QCOMPARE(read_all(path), old);
    QCOMPARE(w.look(), sample_look());
    // A failed save must also take its temporary file away, or the leftover would go on using
    // space on a disk that has none.
    QVERIFY2(!disk.entries().join(u' ').contains(u".tmp"_s), qPrintable(disk.entries().join(u' ')));
}

void TestLookFiles::refused_imports_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // A real image encoded in memory: it passes as a PNG, so the only thing to refuse is the
    // absent recipe.
    QImage image(12, 9, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QTest::newRow("png without recipe")
        << u"a.png"_s << plain << u"这张 PNG 没有本作 Vessa 版的造型配方。"_s;
    QTest::newRow("PNG in capitals goes to the codec")
        << u"A.PNG"_s << QByteArray("not a png at all") << u"不是有效的 PNG 文件。"_s;
    // Well-formed JSON in the right wrapping, refused only for its style value.
    QTest::newRow("invalid recipe")
        << u"a.json"_s << json_text(recipe(look_from(R"({"style":"mohawk"})")))
        << u"请选择本游戏 Vessa 版导出的参数文件"_s;
    QTest::newRow("not json") << u"a.json"_s << QByteArray("{") << u"请选择本游戏 Vessa 版导出的参数文件"_s;
    // 20 << 20 is 20,971,520 bytes. The same spaces get two answers: under a .json name the file
    // counts as unreadable, under .png it gets as far as the decoder.
    QTest::newRow("20 MiB json") << u"big.json"_s << QByteArray(20 << 20, ' ')
                                 << u"无法读取参数文件"_s;
    QTest::newRow("20 MiB png reaches the codec")
        << u"big.png"_s << QByteArray(20 << 20, ' ') << u"不是有效的 PNG 文件。"_s;
}

void TestLookFiles::refused_imports()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    DataDir data;
    EditorWindow w;
    // A look other than the default, so an import that cleared it would show, and exactly one
    // history entry to count from.
    w.document().change(u"style"_s, u"bob"_s);
    const Look before = w.look();
    write_all(data.path(name), bytes);
    run_action(w, u"import"_s, data.path(name));
    QCOMPARE(w.feedback_label()->text(), message);
    QCOMPARE(w.look(), before);
    // Nothing was recorded: one undo goes back past the last real change.
    QCOMPARE(w.document().history().size(), 1);
    w.undo();
    QCOMPARE(w.look(), Look());
}

void TestLookFiles::import_from_panel_returns_to_editing()
{
    DataDir data;
    EditorWindow w;
    w.set_activities_factory([] { return new BlankPanel; });
    w.set_gifts_factory([] { return new BlankPanel; });
    // isVisible() is true only when all ancestors are shown too, so the checks below need the
    // window itself on screen.
    w.show();
    const QString path = data.path(u"look.json"_s);
    write_all(path, json_text(recipe(sample_look())));
    w.document().change(u"face"_s, u"round"_s);
    const Look earlier = w.look();
    // The undo at the end of a round brings back the earlier look, so the second round starts from
    // the same state. It also shows that an import is a single undo step.
    for (const bool gifts : {false, true}) {
        if (gifts)
            w.show_gifts();
        else
            w.show_activities(true);
        run_action(w, u"import"_s, path);
        QCOMPARE(w.look(), sample_look());
        QVERIFY(part(w, u"editor_layout"_s)->isVisible());
        QVERIFY(part(w, u"edit_actions"_s)->isVisible());
        QVERIFY(!(gifts ? w.gifts_panel() : w.activities_panel())->isVisible());
        w.undo();
        QCOMPARE(w.look(), earlier);
    }
}

void TestLookFiles::dialog_settings_follow_action_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suggested");
    QTest::newRow("photo") << u"photo"_s << int(QFileDialog::AcceptSave) << u"*.png"_s << u"OC造型.png"_s;
    QTest::newRow("share") << u"share"_s << int(QFileDialog::AcceptSave) << u"*.json"_s << u"OC造型.json"_s;
    // Opening has no suggested name; the empty string selects the other branch of the test.
    QTest::newRow("import") << u"import"_s << int(QFileDialog::AcceptOpen) << u"*.json *.png"_s << QString();
}

void TestLookFiles::dialog_settings_follow_action()
{
    QFETCH(QString, action);
    QFETCH(int, mode);
    QFETCH(QString, filter);
    QFETCH(QString, suggested);
    DataDir data;
    EditorWindow w;
    w.show();
    // A photo pick is opened and rejected first, so a name, mode or filter left over from it would
    // show in the pick that follows.
    w.pick_file(u"photo"_s);
    w.file_dialog()->reject();
    w.pick_file(action);
    QCOMPARE(w.file_dialog_action(), action);
    QCOMPARE(int(w.file_dialog()->acceptMode()), mode);
    QVERIFY2(w.file_dialog()->nameFilters().join(u';').contains(filter), qPrintable(w.file_dialog()->nameFilters().join(u';')));
    // value(0) gives an empty string when nothing is selected, where at(0) would assert.
    const QString chosen = w.file_dialog()->selectedFiles().value(0);
    if (suggested.isEmpty())
        QVERIFY(!chosen.endsWith(u".png"_s));
    else
        QVERIFY2(chosen.endsWith(suggested), qPrintable(chosen));
    // Four fifths of the window in whole numbers: 1100 x 700 gives 880 x 560.
    QCOMPARE(w.file_dialog()->size(), QSize(w.width() * 8 / 10, w.height() * 8 / 10));
    w.file_dialog()->reject();
}

void TestLookFiles::accepting_closes_the_completion_list()
{
    DataDir data;
    EditorWindow w;
    w.show();
    w.document().load(sample_look());
    const QString path = data.path(u"OC造型.json"_s);
    run_action(w, u"share"_s, path);
    w.reset_look();
    w.pick_file(u"import"_s);
    // The object name belongs to Qt's own file dialog and is not public API, so the pointer is
    // checked before use.
    auto* name = w.file_dialog()->findChild<QLineEdit*>(u"fileNameEdit"_s);
    QVERIFY(name && name->completer());
    // As when a typed path is confirmed with Enter while its completions show.
    name->setText(path);
    // setText() does not open the completions as typing would, so the list is shown by hand.
    QAbstractItemView* list = name->completer()->popup();
    list->show();
    QVERIFY(list->isVisible());
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's version still runs.
    static_cast<QDialog*>(w.file_dialog())->accept();
    // The import starts from the dialog here, not through run_action, so it needs a wait of its
    // own.
    QTRY_VERIFY_WITH_TIMEOUT(!w.importing(), 20000);
    QCOMPARE(w.look(), sample_look());
    QVERIFY(!list->isVisible());
}

// Defines main() with a QApplication. The class is declared in a .cpp file, so its moc output has
// to be included below.
QTEST_MAIN(TestLookFiles)
#include "test_look_files.moc"
