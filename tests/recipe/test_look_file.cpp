/*
 * Checks that a look written to disk is read back as the same JSON object, or refused with the
 * right message. Rows pair a file name with its bytes and the expected message; the test writes
 * the bytes into a temporary folder and hands the path to the reader, so the name's extension
 * takes part in the result. A separate case reads one oversized file through both readers to show
 * that their size limits differ.
 */
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/look_file.h"
#include "recipe/recipe_png.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#define S QStringLiteral

namespace {

Look sample()
{
    return recipe(QJsonObject{{S("style"), S("bob")}, {S("zoom"), 1.08}});
}

QByteArray editable_png()
{
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(qRgba(1, 2, 3, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return recipe_png::encode(bytes, sample()).data;
}

} // namespace

class TestLookFile : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void saved_look_past_import_limit();
};

void TestLookFile::read_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    // Spaces are neither JSON nor a PNG, so the message tells how far the reader got: refused by
    // size under a .json name, by the PNG signature under a .png name.
    const QByteArray twenty_mib(20 * 1024 * 1024, ' ');
    QTest::newRow("recipe file") << S("look.json") << json_text(sample()) << QString();
    QTest::newRow("recipe with any extension") << S("look.txt") << json_text(sample()) << QString();
    QTest::newRow("editable png") << S("OC.png") << editable_png() << QString();
    QTest::newRow("PNG in capitals") << S("OC.PNG") << editable_png() << QString();
    QTest::newRow("png content named json") << S("OC.json") << editable_png() << MSG_NOT_OUR_RECIPE;
    QTest::newRow("not json") << S("a.json") << QByteArray("{oops") << MSG_NOT_OUR_RECIPE;
    QTest::newRow("invalid variant")
        << S("a.json") << json_text(recipe(QJsonObject{{S("style"), S("mohawk")}})) << MSG_NOT_OUR_RECIPE;
    QTest::newRow("20 MiB json refused unread") << S("big.json") << twenty_mib << MSG_UNREADABLE;
    QTest::newRow("20 MiB png reaches the codec") << S("big.png") << twenty_mib
                                                  << S("不是有效的 PNG 文件。");
    // The chunk's type is changed but its CRC is not, so the CRC check answers before the lack of
    // a recipe is noticed.
    QTest::newRow("plain png") << S("p.png") << editable_png().replace("ocVS", "ocVX")
                               << S("PNG 数据块 CRC 校验失败。");
}

void TestLookFile::read()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QFile f(dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const LookFileResult r = read_look_file(f.fileName());
    QCOMPARE(r.error, error);
    QCOMPARE(r.ok, error.isEmpty());
    if (r.ok)
        QCOMPARE(r.recipe, sample());
    // A missing file gets the same message as one refused for its size.
    QCOMPARE(read_look_file(dir.filePath(S("missing.json"))).error, MSG_UNREADABLE);
}

void TestLookFile::saved_look_past_import_limit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(S("oc-look.json"));
    // MAX_RECIPE letters of one byte each fill the limit by themselves; the keys and braces around
    // them push the text past it.
    QJsonObject look{{S("style"), S("bob")}, {S("note"), QString(int(recipe_png::MAX_RECIPE), u'n')}};
    const QByteArray text = json_text(recipe(look));
    QVERIFY(text.size() > recipe_png::MAX_RECIPE);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    // Picked by the user it is too large; as the saved look it is read.
    QCOMPARE(read_look_file(path).error, MSG_UNREADABLE);
    const LookFileResult saved = read_saved_look(path);
    QVERIFY(saved.ok);
    QCOMPARE(saved.recipe, recipe(look));
    QVERIFY(saved_look_limit() > recipe_png::MAX_RECIPE);
    QVERIFY(saved_look_limit() <= MAX_SAVED_LOOK);
}

QTEST_MAIN(TestLookFile)
#include "test_look_file.moc"
