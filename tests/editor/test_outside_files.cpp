/*
 * Brings look files in from outside by two routes, a start argument and a drop on the preview, and
 * holds both to the same result. A row's bytes are written into the data folder, a window is
 * started over a saved look, and the import runs beside it until wait_for_import sees it end. Then
 * check_outcome decides by the message alone which end state to demand: the new look with one
 * history entry, or the saved look untouched. The sample look and the saved one must stay
 * different, or the two ends could not be told apart.
 */
#include "editor_fixture.h"

#include "recipe/look.h"
#include "recipe/recipe_png.h"
#include "render/portrait_view.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <sys/stat.h>

namespace {

Look sample_look()
{
    return look_from(R"({"style":"curl","fringe":"side","hue":300,"bg":"#c9dfed"})");
}

const char* SAVED = R"({"style":"bob"})";

// A picture with no recipe in it. It serves as the refused "plain png" row and as the carrier that
// recipe_png::encode adds a recipe to.
QByteArray plain_png()
{
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(qRgba(200, 120, 40, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A window started with a saved look, as a user's would be.
struct Started {
    // Declared before the window, so the window is destroyed first and the folder outlives it.
    DataDir data;
    std::unique_ptr<EditorWindow> window;
    Started()
    {
        // Must be on disk before the window is made: check_outcome expects this look with an empty
        // history.
        write_all(data.path(u"oc-look.json"_s), json_text(recipe(look_from(SAVED))));
        window = std::make_unique<EditorWindow>();
        window->show();
    }
};

void wait_for_import(EditorWindow& w)
{
    QTRY_VERIFY_WITH_TIMEOUT(!w.importing(), 20000);
    // Carries out pending deleteLater() calls now, so the checks don't meet objects that are about
    // to go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Either the file became the look with one history entry, or nothing changed
// and the import's message shows.
void check_outcome(EditorWindow& w, const QString& message)
{
    QCOMPARE(w.feedback_label()->text(), message);
    if (message == u"已导入造型，可继续编辑"_s) {
        QCOMPARE(w.look(), sample_look());
        QCOMPARE(w.portrait()->look, sample_look());
        QCOMPARE(w.document().history().size(), 1);
        // One undo has to lead straight back to the saved look, so the import is a single step.
        w.undo();
        QCOMPARE(w.look(), look_from(SAVED));
    } else {
        QCOMPARE(w.look(), look_from(SAVED));
        QVERIFY(w.document().history().isEmpty());
        // The window works as after any start.
        QVERIFY(press(&w, u"短发"_s) || press(&w, u"高双马尾"_s));
        QCOMPARE(w.document().history().size(), 1);
    }
}

// The caller owns the result; here drop_on takes it over and deletes it.
QMimeData* files_mime(const QStringList& paths)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    return mime;
}

// A drag that enters the preview and is dropped in its middle.
bool drop_on(PortraitView* view, QMimeData* mime)
{
    const QPoint middle = view->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    QDropEvent drop(QPointF(middle), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    // sendEvent returns after the event is handled, so nothing queued still needs the data.
    // Callers must not use it after this call.
    delete mime;
    // Acceptance only says that the preview took the drag. Drops that end in an error message are
    // accepted too.
    return enter.isAccepted() && drop.isAccepted();
}

} // namespace

class TestOutsideFiles : public QObject {
    Q_OBJECT
private slots:
    void files_data();
    // Qt Test finds a test's rows by the "_data" suffix, so these forwarders give both routes one
    // table.
    void start_with_file_data() { files_data(); }
    void start_with_file();
    void drop_file_data() { files_data(); }
    void drop_file();
    void drop_of_anything_else_data();
    void drop_of_anything_else();
};

void TestOutsideFiles::files_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString imported = u"已导入造型，可继续编辑"_s;
    QTest::newRow("share file") << u"OC造型.json"_s << json_text(recipe(sample_look())) << imported;
    QTest::newRow("editable png")
        << u"OC造型.png"_s << recipe_png::encode(plain_png(), recipe(sample_look())).data << imported;
    QTest::newRow("plain png") << u"photo.png"_s << plain_png()
                               << u"这张 PNG 没有本作 Vessa 版的造型配方。"_s;
    QTest::newRow("text file") << u"notes.txt"_s << QByteArray("hello")
                               << u"请选择本游戏 Vessa 版导出的参数文件"_s;
}

void TestOutsideFiles::start_with_file()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // The program's name alone means no file to open.
    QCOMPARE(start_file({u"pinbloom"_s}), QString());
    Started s;
    write_all(s.data.path(name), bytes);
    // A file manager may start the app in the file's folder with its bare name.
    const QString before = QDir::currentPath();
    QDir::setCurrent(s.data.dir.path());
    const QString file = start_file({u"pinbloom"_s, name});
    // The folder belongs to the whole process, so it is put back before a failing compare can
    // leave the test. The import below then needs the absolute path.
    QDir::setCurrent(before);
    QCOMPARE(file, s.data.path(name));
    s.window->import_look(file);
    wait_for_import(*s.window);
    check_outcome(*s.window, message);
}

void TestOutsideFiles::drop_file()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    Started s;
    write_all(s.data.path(name), bytes);
    QVERIFY(s.window->portrait()->acceptDrops());
    QVERIFY(drop_on(s.window->portrait(), files_mime({s.data.path(name)})));
    wait_for_import(*s.window);
    check_outcome(*s.window, message);
}

void TestOutsideFiles::drop_of_anything_else_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("two look files") << u"two"_s;
    QTest::newRow("text") << u"text"_s;
    QTest::newRow("web link") << u"link"_s;
    QTest::newRow("missing file") << u"missing"_s;
    // Once left "正在读取…" for good: the reader waited for a writer.
    QTest::newRow("fifo") << u"fifo"_s;
}

void TestOutsideFiles::drop_of_anything_else()
{
    QFETCH(QString, kind);
    Started s;
    // A good look file, so "two" is refused for the number of files and not for what they hold.
    const QString look = s.data.path(u"a.json"_s);
    write_all(look, json_text(recipe(sample_look())));
    QMimeData* mime = nullptr;
    if (kind == u"two"_s) {
        write_all(s.data.path(u"b.json"_s), json_text(recipe(sample_look())));
        mime = files_mime({look, s.data.path(u"b.json"_s)});
    } else if (kind == u"text"_s) {
        mime = new QMimeData;
        // The text is a valid recipe; it is refused because it is no file.
        mime->setText(QString::fromUtf8(json_text(recipe(sample_look()))));
    } else if (kind == u"link"_s) {
        mime = new QMimeData;
        mime->setUrls({QUrl(u"https://example.org/OC.json"_s)});
    } else if (kind == u"fifo"_s) {
        // Nothing opens the pipe for writing, so a plain blocking open for reading would never
        // return.
        QVERIFY(::mkfifo(QFile::encodeName(s.data.path(u"pipe.json"_s)).constData(), 0600) == 0);
        mime = files_mime({s.data.path(u"pipe.json"_s)});
    } else {
        mime = files_mime({s.data.path(u"gone.json"_s)});
    }
    QVERIFY(drop_on(s.window->portrait(), mime));
    wait_for_import(*s.window);
    check_outcome(*s.window, u"无法读取参数文件"_s);
}

QTEST_MAIN(TestOutsideFiles)
#include "test_outside_files.moc"
