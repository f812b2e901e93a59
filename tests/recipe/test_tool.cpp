/*
 * Runs the built command-line tool as a child process and checks its exit code, both output
 * streams and the files it leaves behind. Inputs are made in a temporary folder with the same
 * library calls that define the formats (json_text, recipe_png, activities_json), then passed to
 * tool(), whose Run result is compared. The table tests name files without a folder, and the test
 * body turns those names into temporary paths before the call. The gallery tests write a store
 * below data/Pinbloom and must point XDG_DATA_HOME at it first, so the tool reads that store and
 * not the user's own.
 */
#include "activities/activities_store.h"
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/look_file.h"
#include "recipe/recipe_png.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

// The argument must be a string literal or a macro that expands to one, as PINBLOOM_TOOL has to,
// because the QString is built at compile time.
#define S QStringLiteral

namespace {

struct Run {
    int code;
    QString out;
    QString err;
};

// Blocks until the child ends, for at most 60 seconds; the QProcess destructor kills a child that
// is still running then.
Run tool(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(S(PINBLOOM_TOOL), args);
    p.waitForFinished(60000);
    // Both streams are trimmed, so expected texts are written without the final newline, and
    // whitespace at either end of the output does not count.
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

// As on a server or in a script: no display, no session, no runtime folder.
QProcessEnvironment no_session()
{
    // Starts from the full environment, so that paths and locale stay, and takes out only what
    // ties a process to a desktop session or picks a Qt platform plugin.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE",
                             "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// The file is closed, and so flushed, when f goes out of scope, before the caller can start the
// tool on it.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed QVERIFY marks the test as failed but returns from this helper only; the calling
    // test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A PNG with no recipe in it.
void write_plain_png(const QString& path)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(path));
}

} // namespace

// Qt Test runs these slots in the order declared. A slot ending in _data is no test itself: it
// fills the table for the slot of the same name without the suffix, which then runs once per row.
class TestTool : public QObject {
    Q_OBJECT
private slots:
    void embed_check_extract();
    void refusals_data();
    void refusals();
    void special_files_refused_at_once();
    void streams_and_status_data();
    void streams_and_status();
    void help_lists_every_command();
    void gallery_exports_import_back();
    void invalid_entry_left_out();
    void unreadable_gallery_data();
    void unreadable_gallery();
};

void TestTool::embed_check_extract()
{
    QTemporaryDir dir;
    QImage image(40, 33, QImage::Format_ARGB32);
    // Alpha 128 makes the pixels translucent, so the comparison at the end covers alpha as well as
    // colour.
    image.fill(qRgba(10, 200, 30, 128));
    QVERIFY(image.save(dir.filePath(S("in.png"))));
    // Mixes text, a fraction and non-ASCII text in both key and value, with one character outside
    // the 16-bit range, so an encoding slip in the PNG or on stdout would show.
    const Look r = recipe(QJsonObject{{S("style"), S("bob")}, {S("zoom"), 1.25}, {S("名"), S("小🌸")}});
    write(dir.filePath(S("look.json")), json_text(r));

    QCOMPARE(tool({S("check"), dir.filePath(S("look.json"))}).out, S("ok"));
    // The same picture has no recipe before embed runs, so the "ok" further down can only come
    // from what embed added.
    const Run plain = tool({S("check"), dir.filePath(S("in.png"))});
    QCOMPARE(plain.code, 1);
    QCOMPARE(plain.out, QString());
    QCOMPARE(plain.err, S("这张 PNG 没有本作 Vessa 版的造型配方。"));

    // The upper-case suffix checks that the file is still written and read as a PNG.
    const QString out = dir.filePath(S("OUT.PNG"));
    QCOMPARE(tool({S("embed"), dir.filePath(S("in.png")), dir.filePath(S("look.json")), out}).code, 0);
    const Run checked = tool({S("check"), out});
    QCOMPARE(checked.code, 0);
    QCOMPARE(checked.out, S("ok"));
    const Run extracted = tool({S("extract"), out});
    QCOMPARE(extracted.code, 0);
    // Compared as UTF-8 bytes with the text that went in, so key order and number format must
    // survive too.
    QCOMPARE(extracted.out.toUtf8(), json_text(r));
    // Compares decoded pixels, not file bytes: embedding may change the file but not the picture.
    QCOMPARE(QImage(out), QImage(dir.filePath(S("in.png"))));
}

// The names refer to files that refusals() creates. An empty must_not_exist means the row has no
// output file to look for.
void TestTool::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("must_not_exist");
    // bad.json is well-formed and comes from recipe(); only its style value "nope" is refused,
    // where "bob" in look.json is accepted.
    QTest::newRow("invalid recipe") << QStringList{S("check"), S("bad.json")}
                                    << S("请选择本游戏 Vessa 版导出的参数文件") << QString();
    QTest::newRow("not json") << QStringList{S("check"), S("junk.json")}
                              << S("请选择本游戏 Vessa 版导出的参数文件") << QString();
    QTest::newRow("png that is not one") << QStringList{S("check"), S("junk.png")}
                                         << S("不是有效的 PNG 文件。") << QString();
    // embed takes only what check takes, and says what check says.
    QTest::newRow("embed another format")
        << QStringList{S("embed"), S("in.png"), S("other.json"), S("out.png")}
        << S("请选择本游戏 Vessa 版导出的参数文件") << S("out.png");
    QTest::newRow("embed a look the app refuses")
        << QStringList{S("embed"), S("in.png"), S("bad.json"), S("out.png")}
        << S("请选择本游戏 Vessa 版导出的参数文件") << S("out.png");
    // nowhere.json is deliberately not among the files refusals() writes.
    QTest::newRow("embed a missing recipe")
        << QStringList{S("embed"), S("in.png"), S("nowhere.json"), S("out.png")}
        << S("无法读取参数文件") << S("out.png");
    // The recipe is good here, so the refusal can only be about the picture.
    QTest::newRow("embed into junk")
        << QStringList{S("embed"), S("junk.png"), S("look.json"), S("out.png")}
        << S("不是有效的 PNG 文件。") << S("out.png");
    QTest::newRow("extract plain") << QStringList{S("extract"), S("in.png")}
                                   << S("这张 PNG 没有本作 Vessa 版的造型配方。") << QString();
}

void TestTool::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(QString, must_not_exist);
    QTemporaryDir dir;
    write_plain_png(dir.filePath(S("in.png")));
    write(dir.filePath(S("bad.json")), json_text(recipe(QJsonObject{{S("style"), S("nope")}})));
    write(dir.filePath(S("other.json")), "{\"format\":\"x\",\"version\":1,\"avatar\":{}}");
    write(dir.filePath(S("junk.json")), "{not json");
    write(dir.filePath(S("junk.png")), "hello");
    write(dir.filePath(S("look.json")), json_text(recipe(QJsonObject{{S("style"), S("bob")}})));
    // An argument with a dot is a file name and moves into the temporary folder, while a command
    // word such as "check" stays as it is. args is a local copy, so the table row is unchanged.
    for (QString& a : args)
        if (a.contains(QLatin1Char('.')))
            a = dir.filePath(a);
    const Run r = tool(args);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, message);
    // A refused embed must not leave even a partial output file.
    if (!must_not_exist.isEmpty())
        QVERIFY(!QFile::exists(dir.filePath(must_not_exist)));
}

void TestTool::special_files_refused_at_once()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(S("look.json"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // A folder with a picture's suffix: the name alone must not get it accepted.
    QVERIFY(QDir(dir.path()).mkdir(S("folder.png")));
    // Without a writer a FIFO would hold the tool until the test times out.
    for (const QString& path : {fifo, dir.filePath(S("folder.png")), S("/dev/zero")}) {
        // Three paths by two commands gives six runs. /dev/zero has no end, so reading it whole
        // would never finish; the kind of file has to be found out before its content is read.
        for (const char* command : {"check", "extract"}) {
            const Run r = tool({QString::fromLatin1(command), path});
            QCOMPARE(r.code, 1);
            QCOMPARE(r.err, S("无法读取参数文件"));
        }
    }
}

// Every command as a shell runs it, with no display and no session (where
// Qt would warn on stderr): the status, stdout and stderr exactly, and what
// it made. "<usage>" stands for the --help text, "<look>" for the recipe of
// look.json.
void TestTool::streams_and_status_data()
{
    // A row whose column order differs from these calls fails at run time, not at compile time.
    // made is the one file or folder the command should leave, or empty for nothing.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("made");
    const QString no_recipe = S("这张 PNG 没有本作 Vessa 版的造型配方。");
    // A null QString compares equal to an empty one, so this serves for a silent stream and for
    // "made nothing" alike.
    const QString none;
    QTest::newRow("check ok") << QStringList{S("check"), S("look.json")} << 0 << S("ok") << none << none;
    QTest::newRow("check refused") << QStringList{S("check"), S("in.png")} << 1 << none << no_recipe << none;
    QTest::newRow("embed") << QStringList{S("embed"), S("in.png"), S("look.json"), S("out.png")} << 0 << none
                           << none << S("out.png");
    QTest::newRow("embed refused") << QStringList{S("embed"), S("in.png"), S("bad.json"), S("out.png")} << 1
                                   << none << S("请选择本游戏 Vessa 版导出的参数文件") << none;
    QTest::newRow("extract") << QStringList{S("extract"), S("look.png")} << 0 << S("<look>") << none << none;
    QTest::newRow("extract refused") << QStringList{S("extract"), S("in.png")} << 1 << none << no_recipe << none;
    QTest::newRow("render") << QStringList{S("render"), S("look.json"), S("shot.png")} << 0 << none << none
                            << S("shot.png");
    QTest::newRow("render refused") << QStringList{S("render"), S("in.png"), S("shot.png")} << 1 << none
                                    << no_recipe << none;
    // The data folder does not exist in this test, which counts as an empty gallery: status 0 with
    // a notice on stderr. The dot in "pictures.d" gets it a temporary path like the files.
    QTest::newRow("export an empty gallery") << QStringList{S("export-gallery"), S("pictures.d")} << 0 << none
                                             << S("作品册里还没有作品，没有导出图片。") << none;
    QTest::newRow("help") << QStringList{S("--help")} << 0 << S("<usage>") << none << none;
    // Status 2 is for a wrong command line and comes with the usage text on stderr; status 1 is
    // for input that was refused, without usage.
    QTest::newRow("no command") << QStringList() << 2 << none << S("pinbloom-tool: no command given\n<usage>")
                                << none;
    QTest::newRow("unknown command") << QStringList{S("frobnicate"), S("look.json")} << 2 << none
                                     << S("pinbloom-tool: unknown command \"frobnicate\"\n<usage>") << none;
    // The count in the message leaves out the command word: "check look.json in.png" gives 2.
    QTest::newRow("a file too many") << QStringList{S("check"), S("look.json"), S("in.png")} << 2 << none
                                     << S("pinbloom-tool: check takes FILE, given 2 argument(s)\n<usage>") << none;
    QTest::newRow("a file too few")
        << QStringList{S("embed"), S("in.png"), S("look.json")} << 2 << none
        << S("pinbloom-tool: embed takes IN.png, RECIPE.json and OUT.png, given 2 argument(s)\n<usage>") << none;
    // One past the limit on one side is enough to refuse. "8193x10" has no dot, so it is not taken
    // for a file name below.
    QTest::newRow("size past the limit")
        << QStringList{S("render"), S("look.json"), S("shot.png"), S("--size"), S("8193x10")} << 2 << none
        << S("pinbloom-tool: --size 8193x10: each side must be from 1 to 8192 pixels\n<usage>") << none;
    // The largest and smallest permitted sides in one size, 8192 and 1, must both pass.
    QTest::newRow("size at the limit")
        << QStringList{S("render"), S("look.json"), S("shot.png"), S("--size"), S("8192x1")} << 0 << none << none
        << S("shot.png");
}

void TestTool::streams_and_status()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, made);
    QTemporaryDir dir;
    write_plain_png(dir.filePath(S("in.png")));
    const Look look = recipe(QJsonObject{{S("style"), S("bob")}});
    write(dir.filePath(S("look.json")), json_text(look));
    write(dir.filePath(S("bad.json")), json_text(recipe(QJsonObject{{S("style"), S("nope")}})));
    // look.png is made in this process with recipe_png::encode, so the extract row does not depend
    // on the embed command working.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named because a buffer has no file suffix to derive it from.
    QImage(4, 4, QImage::Format_ARGB32).save(&buffer, "PNG");
    write(dir.filePath(S("look.png")), recipe_png::encode(png, look).data);
    // Starts at 1 to leave the command word alone; the empty list of the "no command" row skips
    // the loop.
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i].contains(QLatin1Char('.')))
            args[i] = dir.filePath(args[i]);
    QProcessEnvironment env = no_session();
    // Keeps the gallery inside the temporary folder, where no store exists.
    env.insert(S("XDG_DATA_HOME"), dir.filePath(S("data")));
    const QString help = tool({S("--help")}, env).out;
    // Without this check an empty help text would turn "<usage>" into nothing, and the rows using
    // it would no longer prove that usage is printed.
    QVERIFY(help.startsWith(S("usage: pinbloom-tool ")));
    auto expand = [&](QString text) {
        return text.replace(S("<usage>"), help).replace(S("<look>"), QString::fromUtf8(json_text(look)));
    };
    const Run r = tool(args, env);
    // The first mismatch ends the test, so with stderr first a failure shows the tool's own
    // message before a bare status.
    QCOMPARE(r.err, expand(err));
    QCOMPARE(r.out, expand(out));
    QCOMPARE(r.code, code);
    // Only what the command makes: nothing on a refusal or from an empty gallery.
    const QStringList made_here = QDir(dir.path()).entryList({S("out.png"), S("shot.png"), S("pictures.d")});
    // The filter matches files and folders, and the whole list is compared: the embed row needs
    // exactly out.png, and a stray shot.png beside it would fail.
    QCOMPARE(made_here, made.isEmpty() ? QStringList() : QStringList{made});
}

void TestTool::help_lists_every_command()
{
    const Run help = tool({S("--help")}, no_session());
    QCOMPARE(help.code, 0);
    QCOMPARE(help.err, QString());
    // The space after the command demands that the help goes on to its arguments, so a longer word
    // with the same beginning does not match.
    for (const char* command : {"check", "embed", "extract", "render", "export-gallery"})
        QVERIFY2(help.out.contains(S("pinbloom-tool ") + QLatin1String(command) + QLatin1Char(' ')), command);
}

void TestTool::gallery_exports_import_back()
{
    QTemporaryDir home;
    QProcessEnvironment env = no_session();
    env.insert(S("XDG_DATA_HOME"), home.filePath(S("data")));
    // write() creates no folders, so the store's folder has to exist first.
    QVERIFY(QDir().mkpath(home.filePath(S("data/Pinbloom"))));
    // This look carries a drawn mark, so the export has to keep strokes as well as plain settings.
    Look inked{{S("style"), S("twin")}, {S("hue"), 52.5}};
    Mark dab;
    dab.set_tool(S("画笔"));
    dab.set_color(S("#ff0000ff"));
    dab.set_radius(6);
    dab.set_points({{30, 300}, {31.5, 302}});
    inked.append_mark(S("bg"), dab);
    ActivitiesData data;
    // Two entries share a name, which forces the tool to find a second file name. The third has
    // slashes and leading dots, which must neither lead out of the folder nor make a hidden file.
    data.book = {{S("1"), S("小花"), inked},
                 {S("2"), S("小花"), Look{{S("style"), S("bob")}, {S("bg"), S("#c9dfed")}}},
                 {S("3"), S("../..//etc/./passwd."), Look{{S("lashes"), S("fan")}}}};
    write(home.filePath(S("data/Pinbloom/activities.json")), activities_json(data));
    // A picture already in the folder under the first name stays as it is.
    const QString out = home.filePath(S("out"));
    QVERIFY(QDir().mkpath(out));
    write(out + S("/小花.png"), "earlier");

    const Run r = tool({S("export-gallery"), out}, env);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    // One path per line, in the order of the book; the loop below relies on that when it pairs
    // written[i] with book[i].
    const QStringList written = r.out.split(QLatin1Char('\n'));
    QCOMPARE(written.size(), 3);
    // "earlier" is 7 bytes, so an unchanged size shows the old file was not overwritten.
    QCOMPARE(QFileInfo(out + S("/小花.png")).size(), 7);
    // Hidden files are counted so that a leftover temporary file shows: 1 earlier picture and 3
    // exports make 4.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 4);
    for (qsizetype i = 0; i < written.size(); ++i) {
        const QFileInfo file(written[i]);
        QCOMPARE(file.absolutePath(), QFileInfo(out).absoluteFilePath());
        QVERIFY2(!file.fileName().startsWith(QLatin1Char('.')), qPrintable(file.fileName()));
        QVERIFY(file.fileName().endsWith(S(".png")));
        if (i < 2)
            QVERIFY2(file.fileName().startsWith(S("小花")), qPrintable(file.fileName()));
        // Reads the picture back through the library's own import, so each export is proved to
        // hold the look it was made from.
        const LookFileResult back = read_look_file(file.filePath());
        QVERIFY2(back.ok, qPrintable(back.error));
        QCOMPARE(recipe_look(back.recipe), data.book[i].look);
        // The default export is the 400 x 330 model canvas at twice its size.
        QCOMPARE(QImage(file.filePath()).size(), QSize(800, 660));
    }
    QVERIFY(written[0] != written[1]);

    // Run again, nothing is replaced: three more files.
    const Run again = tool({S("export-gallery"), out}, env);
    QCOMPARE(again.code, 0);
    QCOMPARE(again.out.split(QLatin1Char('\n')).size(), 3);
    // 4 files from before and 3 new ones make 7, though the names are the same as in the first
    // run.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 7);
}

void TestTool::invalid_entry_left_out()
{
    QTemporaryDir home;
    QProcessEnvironment env = no_session();
    env.insert(S("XDG_DATA_HOME"), home.filePath(S("data")));
    QVERIFY(QDir().mkpath(home.filePath(S("data/Pinbloom"))));
    ActivitiesData data;
    // Zoom 9 is refused. The bad entry comes first, so the test also shows that the export carries
    // on past it.
    data.book = {{S("1"), S("坏"), Look{{S("zoom"), 9}}}, {S("2"), S("好"), Look{{S("style"), S("bob")}}}};
    write(home.filePath(S("data/Pinbloom/activities.json")), activities_json(data));
    // The folder is not created here; the tool has to make it.
    const QString out = home.filePath(S("out"));
    const Run r = tool({S("export-gallery"), out}, env);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, S("「坏」的造型无法导出"));
    // stdout lists only what was written, even though the status is 1.
    QCOMPARE(r.out, QFileInfo(out + S("/好.png")).absoluteFilePath());
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{S("好.png")});
}

void TestTool::unreadable_gallery_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("not json") << S("text");
    QTest::newRow("folder") << S("folder");
    QTest::newRow("fifo") << S("fifo");
}

void TestTool::unreadable_gallery()
{
    QFETCH(QString, kind);
    QTemporaryDir home;
    QProcessEnvironment env = no_session();
    env.insert(S("XDG_DATA_HOME"), home.filePath(S("data")));
    const QString store = home.filePath(S("data/Pinbloom/activities.json"));
    // Creates the parent folder only, because the store's own path becomes a file, a folder or a
    // FIFO below.
    QVERIFY(QDir().mkpath(QFileInfo(store).path()));
    // JSON cut off in the middle of a value, as after an interrupted save.
    if (kind == QLatin1String("text"))
        write(store, "[{\"id\":");
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(store));
    else
        QVERIFY(::mkfifo(QFile::encodeName(store).constData(), 0600) == 0);
    const QString out = home.filePath(S("out"));
    const Run r = tool({S("export-gallery"), out}, env);
    // Unlike a store that does not exist, which is an empty gallery with status 0, one that exists
    // but cannot be read is an error.
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, S("作品册文件无法读取。"));
    // Also true when the folder was never created, so either outcome passes as long as no picture
    // is there.
    QVERIFY(QDir(out).isEmpty());
}

// A QCoreApplication is enough, since QImage loads and saves without a GUI application; the test
// itself can run with no display.
QTEST_GUILESS_MAIN(TestTool)
#include "test_tool.moc"
