/*
 * Runs pinbloom-tool as a separate process and checks what its `render` command leaves behind.
 * initTestCase fills a temporary directory with recipes, PNGs and broken files, and the data rows
 * name those files. One test compares the written image with what PortraitRenderer paints in this
 * process for the same look; the other expects an exit code, a message and no output file. The
 * looks are constants that serve twice, as input files for the tool and as values for the
 * renderer, so both sides start from the same settings.
 */
#include "fixture.h"
#include "recipe/json.h"
#include "recipe/recipe_png.h"
#include "render/portrait_renderer.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#define S QStringLiteral

namespace {

struct Run {
    // 0 when the image was written, 1 when the input file is refused, 2 when the command line is
    // wrong.
    int code;
    QString out;
    QString err;
};

class TestRenderTool : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void renders_as_the_view_paints_data();
    void renders_as_the_view_paints();
    void refuses_without_writing_data();
    void refuses_without_writing();

private:
    Run tool(const QStringList& args) const;
    QString file(const QString& name) const { return work.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const;

    std::unique_ptr<Fixture> fixture;
    QTemporaryDir work;
};

const Look LOOK = [] {
    Look look;
    look.insert(S("style"), S("twin"));
    look.insert(S("hue"), 52);
    look.insert(S("lashes"), S("fan"));
    look.insert(S("legs"), S("long"));
    look.insert(S("bg"), S("#c9dfed"));
    return look;
}();

// Ringed and patterned: the tool has no second frame for the outline to catch up in.
const Look OUTLINED = [] {
    // Constants in one source file are initialised from top to bottom, so the looks copied from
    // LOOK have to stay below it.
    Look look = LOOK;
    look.insert(S("outlineScope"), S("layer"));
    look.insert(S("bgTexture"), S("dots"));
    return look;
}();

// Mirrored ink on the background layer.
const Look INKED = [] {
    Look look = LOOK;
    Mark dab;
    dab.set_tool(S("画笔"));
    dab.set_color(S("#ff0000ff"));
    dab.set_radius(6);
    // The mirror axis is x = 200 on a model 400 wide, so the dab at x = 30 has its twin at 370,
    // where the test samples a second red pixel.
    dab.set_mirror(true);
    dab.set_points({{30, 300}});
    look.append_mark(S("bg"), dab);
    return look;
}();

// Worn stickers are drawn from SVG, which the tool reads without a window system.
const Look STICKERED = [] {
    Look look = LOOK;
    look.insert(S("accessory"), S("star"));
    return look;
}();

} // namespace

void TestRenderTool::initTestCase()
{
    fixture = std::make_unique<Fixture>();
    write(S("look.json"), json_text(recipe(LOOK)));
    write(S("outlined.json"), json_text(recipe(OUTLINED)));
    write(S("inked.json"), json_text(recipe(INKED)));
    write(S("stickered.json"), json_text(recipe(STICKERED)));
    QImage picture(40, 33, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    write(S("plain.png"), png);
    // The same 40x33 white picture, now carrying LOOK's recipe. A tool that used the pixels
    // instead of the recipe would miss the 800x660 portrait its row expects.
    const recipe_png::EncodeResult editable = recipe_png::encode(png, recipe(LOOK));
    QVERIFY(editable.ok);
    write(S("look.png"), editable.data);
    // Well-formed JSON that is refused for its content, whereas junk.json already fails at
    // parsing.
    write(S("bad.json"), json_text(recipe(QJsonObject{{S("zoom"), 5}})));
    write(S("junk.json"), "{not json");
}

Run TestRenderTool::tool(const QStringList& args) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(S("PINBLOOM_ASSET_DIR"), fixture->root());
    p.setProcessEnvironment(env);
    p.start(S(PINBLOOM_TOOL), args);
    p.waitForFinished(60000);
    // Trimming drops the final line break, so output of nothing but white space counts as empty.
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

void TestRenderTool::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void TestRenderTool::renders_as_the_view_paints_data()
{
    QTest::addColumn<QString>("look");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("background");
    QTest::newRow("recipe, default size") << S("look.json") << QStringList() << QSize(800, 660) << true;
    QTest::newRow("editable png") << S("look.png") << QStringList() << QSize(800, 660) << true;
    // 333x221 has other proportions than the default 800x660, about 1.51 against 1.21, so this row
    // is not a plain scaling of it.
    QTest::newRow("size, no background") << S("look.json") << QStringList{S("--no-background"), S("--size"), S("333x221")}
                                         << QSize(333, 221) << false;
    QTest::newRow("outline and pattern") << S("outlined.json") << QStringList() << QSize(800, 660) << true;
    QTest::newRow("ink") << S("inked.json") << QStringList() << QSize(800, 660) << true;
    QTest::newRow("sticker") << S("stickered.json") << QStringList() << QSize(800, 660) << true;
}

void TestRenderTool::renders_as_the_view_paints()
{
    QFETCH(QString, look);
    QFETCH(QStringList, options);
    QFETCH(QSize, size);
    QFETCH(bool, background);
    const QString out = file(S("out.png"));
    // An image left by an earlier row would otherwise pass for this row's output.
    QFile::remove(out);
    const Run run = tool(QStringList{S("render"), file(look), out} + options);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err, QString());
    const QImage written(out);
    QCOMPARE(written.size(), size);
    PortraitRenderer view;
    const QHash<QString, Look> looks{
        {S("outlined.json"), OUTLINED}, {S("inked.json"), INKED}, {S("stickered.json"), STICKERED}};
    // look.json and look.png are not in the table and fall back to LOOK.
    view.look = looks.value(look, LOOK);
    view.background = background;
    COMPARE_IMAGES(written, view.settled_image(size), S("tool-") + QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(written.pixelColor(0, 0).alpha(), background ? 255 : 0);
    // These points lie half a unit from the dab centres, well within the radius of 6. The fixed
    // colour catches ink that is missing from the tool and the view alike, which comparing the two
    // cannot.
    if (look == QLatin1String("inked.json"))
        for (QPointF p : {QPointF(30.5, 300.5), QPointF(370.5, 300.5)})
            QCOMPARE(written.pixelColor(model_pixel(p, size)), QColor(255, 0, 0));
    if (look == QLatin1String("stickered.json"))
        QCOMPARE(written.pixelColor(model_pixel(QPointF(243.5, 112.5), size)), QColor(255, 0, 0));
}

void TestRenderTool::refuses_without_writing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    // A refusal says what `check` says of the file; a command line that is
    // wrong says why, on its first line.
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("reason");
    QTest::newRow("invalid recipe") << QStringList{S("bad.json")} << 1 << S("bad.json") << QString();
    QTest::newRow("not json") << QStringList{S("junk.json")} << 1 << S("junk.json") << QString();
    QTest::newRow("png without recipe") << QStringList{S("plain.png")} << 1 << S("plain.png") << QString();
    QTest::newRow("missing file") << QStringList{S("nowhere.json")} << 1 << S("nowhere.json") << QString();
    QTest::newRow("bad size") << QStringList{S("look.json"), S("--size"), S("80by60")} << 2 << QString()
                              << S("pinbloom-tool: --size takes WIDTHxHEIGHT such as 800x660, not \"80by60\"");
    QTest::newRow("zero size") << QStringList{S("look.json"), S("--size"), S("0x60")} << 2 << QString()
                               << S("pinbloom-tool: --size 0x60: each side must be from 1 to 8192 pixels");
    QTest::newRow("size without a value") << QStringList{S("look.json"), S("--size")} << 2 << QString()
                                          << S("pinbloom-tool: --size needs a value, WIDTHxHEIGHT such as 800x660");
    QTest::newRow("unknown option") << QStringList{S("look.json"), S("--fast")} << 2 << QString()
                                    << S("pinbloom-tool: render has no option --fast");
}

void TestRenderTool::refuses_without_writing()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, checked);
    QFETCH(QString, reason);
    const QString out = file(S("refused.png"));
    QFile::remove(out);
    // A row gives the input file first and the options after it; the output path goes between
    // them. {look.json, --size, 0x60} becomes render look.json refused.png --size 0x60, with both
    // files as full paths.
    QStringList full{S("render"), file(args.first()), out};
    full += args.mid(1);
    const Run run = tool(full);
    QCOMPARE(run.code, code);
    QCOMPARE(run.out, QString());
    QVERIFY(!QFile::exists(out));
    if (!checked.isEmpty()) {
        // The rows do not spell out the message. `check` runs on the same file and its error text
        // must be identical, which keeps the two commands in step.
        const Run check = tool({S("check"), file(checked)});
        QCOMPARE(check.code, 1);
        QVERIFY(!run.err.isEmpty());
        QCOMPARE(run.err, check.err);
    } else {
        // Section 0 is the first line, the reason; everything from section 1 on is the usage text.
        QCOMPARE(run.err.section(QLatin1Char('\n'), 0, 0), reason);
        QVERIFY(run.err.section(QLatin1Char('\n'), 1).startsWith(S("usage: pinbloom-tool ")));
    }
}

QTEST_MAIN(TestRenderTool)
#include "test_render_tool.moc"
