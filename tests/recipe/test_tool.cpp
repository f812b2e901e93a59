#include "recipe/json.h"
#include "recipe/look.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#define S QStringLiteral

namespace {

struct Run {
    int code;
    QString out;
};

Run tool(const QStringList& args)
{
    QProcess p;
    p.start(S(PINBLOOM_TOOL), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestTool : public QObject {
    Q_OBJECT
private slots:
    void embed_check_extract();
    void refusals_data();
    void refusals();
    void special_files_refused_at_once();
};

void TestTool::embed_check_extract()
{
    QTemporaryDir dir;
    QImage image(40, 33, QImage::Format_ARGB32);
    image.fill(qRgba(10, 200, 30, 128));
    QVERIFY(image.save(dir.filePath(S("in.png"))));
    const Look r = recipe(QJsonObject{{S("style"), S("bob")}, {S("zoom"), 1.25}, {S("名"), S("小🌸")}});
    write(dir.filePath(S("look.json")), json_text(r));

    QCOMPARE(tool({S("check"), dir.filePath(S("look.json"))}).out, S("ok"));
    const Run plain = tool({S("check"), dir.filePath(S("in.png"))});
    QCOMPARE(plain.code, 1);
    QCOMPARE(plain.out, S("这张 PNG 没有本作 Vessa 版的造型配方。"));

    const QString out = dir.filePath(S("OUT.PNG"));
    QCOMPARE(tool({S("embed"), dir.filePath(S("in.png")), dir.filePath(S("look.json")), out}).code, 0);
    const Run checked = tool({S("check"), out});
    QCOMPARE(checked.code, 0);
    QCOMPARE(checked.out, S("ok"));
    const Run extracted = tool({S("extract"), out});
    QCOMPARE(extracted.code, 0);
    QCOMPARE(extracted.out.toUtf8(), json_text(r));
    QCOMPARE(QImage(out), QImage(dir.filePath(S("in.png"))));
}

void TestTool::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("must_not_exist");
    QTest::newRow("invalid recipe") << QStringList{S("check"), S("bad.json")}
                                    << S("请选择本游戏 Vessa 版导出的参数文件") << QString();
    QTest::newRow("not json") << QStringList{S("check"), S("junk.json")}
                              << S("请选择本游戏 Vessa 版导出的参数文件") << QString();
    QTest::newRow("png that is not one") << QStringList{S("check"), S("junk.png")}
                                         << S("不是有效的 PNG 文件。") << QString();
    QTest::newRow("embed bad recipe")
        << QStringList{S("embed"), S("in.png"), S("other.json"), S("out.png")}
        << S("请选择本作 Vessa 版造型配方。") << S("out.png");
    QTest::newRow("embed into junk")
        << QStringList{S("embed"), S("junk.png"), S("bad.json"), S("out.png")}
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
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(dir.filePath(S("in.png"))));
    write(dir.filePath(S("bad.json")), json_text(recipe(QJsonObject{{S("style"), S("nope")}})));
    write(dir.filePath(S("other.json")), "{\"format\":\"x\",\"version\":1,\"avatar\":{}}");
    write(dir.filePath(S("junk.json")), "{not json");
    write(dir.filePath(S("junk.png")), "hello");
    for (QString& a : args)
        if (a.contains(QLatin1Char('.')))
            a = dir.filePath(a);
    const Run r = tool(args);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, message);
    if (!must_not_exist.isEmpty())
        QVERIFY(!QFile::exists(dir.filePath(must_not_exist)));
}

void TestTool::special_files_refused_at_once()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(S("look.json"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QVERIFY(QDir(dir.path()).mkdir(S("folder.png")));
    // Without a writer a FIFO would hold the tool until the test times out.
    for (const QString& path : {fifo, dir.filePath(S("folder.png")), S("/dev/zero")}) {
        for (const char* command : {"check", "extract"}) {
            const Run r = tool({QString::fromLatin1(command), path});
            QCOMPARE(r.code, 1);
            QCOMPARE(r.out, S("无法读取参数文件"));
        }
    }
}

QTEST_GUILESS_MAIN(TestTool)
#include "test_tool.moc"
