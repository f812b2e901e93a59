/*
 * Tests that a recipe can be carried inside a PNG and taken out again without touching the
 * picture. encode adds the recipe's text as a private chunk, decode checks the structure, the text
 * and the pixels, and _pixel_input prepares the bytes the image decoder is given. The helpers
 * build pictures, find a chunk by stepping over lengths, and recompute a CRC after an edit so that
 * the damage reaches the checks behind the CRC. Exact messages are compared, which also fixes the
 * order in which the checks answer.
 */
#include "recipe/crc32.h"
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/look_file.h"
#include "recipe/recipe_png.h"
#include "png_streams.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#define S QStringLiteral

using namespace recipe_png;

namespace {

// The build has to define the macro as a string literal, because it is joined with the rest of the
// path at compile time.
const QString SUITE = S(PINBLOOM_SOURCE_DIR "/tests/data/pngsuite");

// A file that cannot be opened gives an empty array, the same as an empty file, so suite() checks
// for emptiness before it uses the bytes.
QByteArray read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray png_of(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage image_of(const QByteArray& png)
{
    return QImage::fromData(png, "PNG");
}

QImage small_picture()
{
    // The factors keep each channel inside a byte: red reaches 62 * 4 = 248, green 36 * 6 = 216,
    // blue 63 * 3 = 189. Alpha runs from 40 to 138, so no pixel is fully opaque or fully clear and
    // a lost alpha channel would show.
    QImage image(63, 37, QImage::Format_ARGB32);
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 63; ++x)
            image.setPixel(x, y, qRgba(x * 4, y * 6, (x ^ y) * 3, 40 + x + y));
    return image;
}

Look sample_recipe()
{
    // The last two characters of the title lie outside the basic plane: surrogate pairs in a
    // QString, four bytes each in UTF-8. They catch an encoding that handles 16-bit characters
    // alone.
    return recipe(QJsonObject{{S("style"), S("curl")}, {S("backWidth"), 125},
                              {S("title"), S("月光𝄞🌙")}});
}

// Offset of the first chunk of `type`, or -1.
qint64 chunk_at(const QByteArray& png, const char* type)
{
    // Chunks start after the 8-byte signature. Each has 12 bytes around its data (length, type,
    // CRC), so an IHDR of 13 bytes at 8 puts the next chunk at 8 + 12 + 13 = 33.
    qint64 offset = 8;
    while (offset + 12 <= png.size()) {
        if (std::memcmp(png.constData() + offset + 4, type, 4) == 0)
            return offset;
        offset += 12 + _read_u32(png, offset);
    }
    return -1;
}

// The CRC covers the type and the data but not the length. For the header at 8 with 13 bytes of
// data it is taken over 12 to 28 and stored at 29. The length field must be intact, since it is
// what locates the CRC.
void fix_crc(QByteArray& png, qint64 chunk)
{
    const qint64 end = chunk + 8 + _read_u32(png, chunk);
    _put_u32(png, end, _crc(png, chunk + 4, end));
}

QByteArray editable()
{
    const EncodeResult r = encode(png_of(small_picture()), sample_recipe());
    return r.data;
}

QByteArray header_only_png(quint32 w, quint32 h)
{
    // Signature, IHDR, one empty IDAT, IEND: enough for the structural checks.
    QByteArray png = SIGNATURE;
    // The last four bytes are reserved first and filled in last, because the CRC is computed over
    // the type and data in front of them. For an empty IDAT that is just bytes 4 to 7.
    auto chunk = [&png](const char* type, const QByteArray& data) {
        QByteArray c(4, 0);
        _put_u32(c, 0, quint32(data.size()));
        c += QByteArray(type, 4) + data + QByteArray(4, 0);
        _put_u32(c, c.size() - 4, _crc(c, 4, c.size() - 4));
        png += c;
    };
    QByteArray ihdr(13, 0);
    _put_u32(ihdr, 0, w);
    _put_u32(ihdr, 4, h);
    // Eight bits per channel and colour type 6, red, green, blue and alpha. The three bytes after
    // them stay zero: the standard compression and filter methods, no interlacing.
    ihdr[8] = 8;
    ihdr[9] = 6;
    chunk("IHDR", ihdr);
    chunk("IDAT", QByteArray());
    chunk("IEND", QByteArray());
    return png;
}

// A picture whose recipe chunk holds exactly `text`, CRC right.
QByteArray with_recipe_text(const QByteArray& text)
{
    // encode() would write its own text, so a text it would not produce has to be put into the
    // chunk by hand.
    QByteArray png = png_of(small_picture());
    QByteArray chunk(4, 0);
    _put_u32(chunk, 0, quint32(text.size()));
    chunk += TYPE + text + QByteArray(4, 0);
    _put_u32(chunk, chunk.size() - 4, _crc(chunk, 4, chunk.size() - 4));
    // The chunk goes in front of IEND, since bytes behind IEND make the file invalid.
    png.insert(chunk_at(png, "IEND"), chunk);
    return png;
}

} // namespace

// Qt Test runs the private slots as tests, except those ending in _data, which fill the table of
// rows for the slot named without that ending.
class TestRecipePng : public QObject {
    Q_OBJECT
private slots:
    void crc_matches_reference();
    void suite_data();
    void suite();
    void round_trip_keeps_recipe_and_pixels();
    void re_encoding_replaces_chunk();
    void damaged_files_data();
    void damaged_files();
    void size_limits_data();
    void size_limits();
    void encode_refuses_non_recipe();
    void oversized_recipe_refused();
    void chunk_text_reads_as_a_recipe_file_data();
    void chunk_text_reads_as_a_recipe_file();
    void large_recipe_decodes_quietly();
    void data_past_the_rows_data();
    void data_past_the_rows();
    void inflation_bomb_stops_at_the_rows();
    void pngcheck_accepts_encoded_files();
};

void TestRecipePng::crc_matches_reference()
{
    // The classic check value of CRC-32.
    const QByteArray digits("123456789");
    QCOMPARE(crc32(0, reinterpret_cast<const unsigned char*>(digits.constData()), 9), 0xCBF43926u);
    // Every length around the fast path's block sizes, at odd alignments.
    QByteArray data(4096 + 7, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator rng(7);
    for (char& c : data)
        c = char(rng.bounded(256));
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    for (std::size_t len : {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 200, 1000, 4096})
        for (std::size_t align : {0, 1, 3, 7})
            QCOMPARE(crc32(0, p + align, len), crc32_reference(0, p + align, len));
    // Continuing from a finished value equals one pass over the whole.
    QCOMPARE(crc32(crc32(0, p, 100), p + 100, 900), crc32(0, p, 1000));
}

void TestRecipePng::suite_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("encode_error");
    QTest::addColumn<QString>("decode_error");
    const QString signature = S("不是有效的 PNG 文件。");
    const QString crc = S("PNG 数据块 CRC 校验失败。");
    const QString pixels = S("PNG 的像素数据损坏。");
    // The pair holds encode's message, then decode's. An empty first one means that encode accepts
    // the file, because it does not decode the pixels, and that decode refuses the result.
    const QHash<QString, std::pair<QString, QString>> corrupt = {
        {S("xs1n0g01.png"), {signature, signature}}, // signature byte 1
        {S("xs2n0g01.png"), {signature, signature}}, // signature byte 2
        {S("xs4n0g01.png"), {signature, signature}}, // signature byte 4
        {S("xs7n0g01.png"), {signature, signature}}, // signature byte 7
        {S("xcrn0g04.png"), {signature, signature}}, // carriage returns added
        {S("xlfn0g04.png"), {signature, signature}}, // line feeds added
        {S("xhdn0g08.png"), {crc, crc}},             // header CRC
        {S("xcsn0g01.png"), {crc, crc}},             // IDAT CRC
        {S("xdtn0g01.png"), {S("PNG 像素或结尾无效。"), S("PNG 像素或结尾无效。")}}, // no IDAT
        // Structurally sound: only the final pixel decode catches these.
        {S("xc1n0g08.png"), {QString(), pixels}}, // colour type 1
        {S("xc9n2c08.png"), {QString(), pixels}}, // colour type 9
        {S("xd0n2c08.png"), {QString(), pixels}}, // bit depth 0
        {S("xd3n2c08.png"), {QString(), pixels}}, // bit depth 3
        {S("xd9n2c08.png"), {QString(), pixels}}, // bit depth 99
    };
    const QStringList files = QDir(SUITE).entryList({S("*.png")}, QDir::Files, QDir::Name);
    // A missing or half-copied folder would otherwise leave few rows or none, and the test would
    // pass without checking much.
    QVERIFY(files.size() > 150);
    int seen_corrupt = 0;
    for (const QString& f : files) {
        if (f.startsWith(QLatin1Char('x'))) {
            // A damaged file without an expected message fails here; the count after the loop
            // catches the reverse, an entry whose file is gone.
            QVERIFY2(corrupt.contains(f), qPrintable(f));
            ++seen_corrupt;
            QTest::newRow(qPrintable(f)) << f << corrupt[f].first << corrupt[f].second;
        } else {
            QTest::newRow(qPrintable(f)) << f << QString() << QString();
        }
    }
    QCOMPARE(seen_corrupt, corrupt.size());
}

void TestRecipePng::suite()
{
    QFETCH(QString, file);
    QFETCH(QString, encode_error);
    QFETCH(QString, decode_error);
    const QByteArray original = read(SUITE + QLatin1Char('/') + file);
    QVERIFY(!original.isEmpty());
    const Look r = sample_recipe();
    const EncodeResult e = encode(original, r);
    QCOMPARE(e.error, encode_error);
    QCOMPARE(e.ok, encode_error.isEmpty());
    // When encode refuses the file, decode is given the untouched original, so damaged files are
    // tested on both sides.
    const QByteArray carrier = e.ok ? e.data : original;
    const DecodeResult d = decode(carrier);
    QCOMPARE(d.error, decode_error);
    QCOMPARE(d.ok, decode_error.isEmpty());
    if (d.ok) {
        QCOMPARE(d.recipe, r);
        // Every byte but the recipe chunk is the original's, so any decoder sees its pixels.
        const qint64 chunk = chunk_at(carrier, "ocVS");
        QCOMPARE(QByteArray(carrier).remove(chunk, 12 + _read_u32(carrier, chunk)), original);
        const QImage before = image_of(original);
        QVERIFY(!before.isNull());
        // Qt leaves some 16-bit tRNS pixels uninitialised (two decodes of the same file differ);
        // compare decoded pixels only where the decoder itself is repeatable.
        if (before == image_of(original))
            QCOMPARE(image_of(carrier), before);
    }
    // Ordinary files go to the pixel decoder as they are, and are inflated
    // at most one byte past their rows to tell.
    const PixelInput input = _pixel_input(original);
    QCOMPARE(input.png, original);
    if (!image_of(original).isNull())
        QCOMPARE(input.inflated, rows_of(original).size());
}

void TestRecipePng::round_trip_keeps_recipe_and_pixels()
{
    const QImage picture = small_picture();
    const EncodeResult e = encode(png_of(picture), sample_recipe());
    QVERIFY(e.ok);
    const DecodeResult d = decode(e.data);
    QVERIFY2(d.ok, qPrintable(d.error));
    const QJsonObject look = d.recipe.value(S("avatar")).toObject();
    QCOMPARE(look.value(S("backWidth")), QJsonValue(125));
    QCOMPARE(look.value(S("title")).toString(), S("月光𝄞🌙"));
    // QImage compares formats as well as pixels, so the decoded picture is brought to the source's
    // format first.
    QCOMPARE(image_of(e.data).convertToFormat(QImage::Format_ARGB32), picture);
    // The chunk sits right before IEND and holds the sorted compact text.
    const qint64 chunk = chunk_at(e.data, "ocVS");
    QCOMPARE(chunk + 12 + qint64(_read_u32(e.data, chunk)), chunk_at(e.data, "IEND"));
    QCOMPARE(e.data.mid(chunk + 8, _read_u32(e.data, chunk)), json_text(sample_recipe()));
    // A plain PNG has no recipe.
    QCOMPARE(decode(png_of(picture)).error, S("这张 PNG 没有本作 Vessa 版的造型配方。"));
}

void TestRecipePng::re_encoding_replaces_chunk()
{
    const QByteArray once = editable();
    const EncodeResult twice = encode(once, sample_recipe());
    QVERIFY(twice.ok);
    // Equal bytes show that the old chunk is taken out before the new one is put in, and that the
    // text is written the same way each time.
    QCOMPARE(twice.data, once);
    const Look other = recipe(QJsonObject{{S("face"), S("round")}});
    const EncodeResult changed = encode(once, other);
    QVERIFY(changed.ok);
    QCOMPARE(decode(changed.data).recipe, other);
    QCOMPARE(_inspect(changed.data).found, chunk_at(changed.data, "ocVS"));
    // A leftover chunk would make the file one that decode refuses as holding a duplicate.
    QCOMPARE(changed.data.count(QByteArray("ocVS")), 1);
}

void TestRecipePng::damaged_files_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<QString>("error");
    const QByteArray good = editable();
    // From rc on come four bytes of length, four of type at rc + 4 and the text at rc + 8. Rows
    // that edit the file without fix_crc end at the CRC or length check; those that call it reach
    // a later one.
    const qint64 rc = chunk_at(good, "ocVS");
    {
        QByteArray b = good;
        // Offset 24 is 8 for the signature, 8 for length and type, and 8 for width and height.
        b[24] = char(b[24] ^ 1); // bit depth, inside the header's CRC
        QTest::newRow("header bit flipped") << b << S("PNG 数据块 CRC 校验失败。");
    }
    {
        QByteArray b = good;
        b[rc + 10] = char(b[rc + 10] ^ 4);
        QTest::newRow("recipe bit flipped") << b << S("PNG 数据块 CRC 校验失败。");
    }
    {
        QByteArray b = good;
        // This makes the length at least 127 * 2^24, about 2.1 billion: far past the end of the
        // file, yet still positive in a signed 32-bit number.
        b[rc] = 127;
        QTest::newRow("recipe length top byte 127") << b << S("PNG 数据块长度错误。");
    }
    {
        QByteArray b = good;
        // Adding the 12 bytes around the data gives 2^32 - 4, so a wrapped offset would step back
        // 4 bytes instead of running past the end.
        _put_u32(b, rc, 0xFFFFFFF0u); // would wrap a 32-bit offset
        QTest::newRow("length near 2^32") << b << S("PNG 数据块长度错误。");
    }
    // The IEND chunk is 12 bytes long; with 11 left it does not count as an end mark.
    QTest::newRow("last byte cut") << good.left(good.size() - 1) << S("PNG 缺少结束标记。");
    QTest::newRow("cut before IEND") << good.left(chunk_at(good, "IEND")) << S("PNG 缺少结束标记。");
    {
        const qint64 len = 12 + _read_u32(good, rc);
        QByteArray b = good;
        b.insert(rc, good.mid(rc, len));
        QTest::newRow("recipe twice") << b << S("PNG 包含重复的 Vessa 配方。");
    }
    {
        QByteArray b = good;
        // These are the last two letters of the type. With the CRC put right the chunk is a valid
        // one of an unknown kind, which is passed over.
        b[rc + 6] = 'X';
        b[rc + 7] = 'Y';
        fix_crc(b, rc);
        QTest::newRow("other private chunk") << b << S("这张 PNG 没有本作 Vessa 版的造型配方。");
    }
    {
        QByteArray b = good;
        // The opening brace is replaced. The bytes are still UTF-8, so the JSON parser is what
        // refuses them.
        b[rc + 8] = ']';
        fix_crc(b, rc);
        QTest::newRow("recipe text broken") << b << S("造型配方损坏，或版本不兼容。");
    }
    {
        QByteArray b = encode(png_of(small_picture()), recipe(QJsonObject{{S("t"), S("ab")}})).data;
        const qint64 c = chunk_at(b, "ocVS");
        const qint64 at = b.indexOf("ab", c);
        b[at] = char(0xC3); // a lead byte followed by ASCII
        fix_crc(b, c);
        QTest::newRow("recipe not UTF-8") << b << S("造型配方不是有效的 UTF-8 文本。");
    }
    {
        QByteArray b = good;
        // Byte 16 is the top byte of the width, so 63 becomes 64 * 2^24 + 63 = 1073741887.
        b[16] = 64;
        fix_crc(b, 8);
        QTest::newRow("width top byte 64") << b << S("图片尺寸超出可编辑范围。");
    }
    {
        QByteArray b = good;
        _put_u32(b, 20, 0);
        fix_crc(b, 8);
        QTest::newRow("height zero") << b << S("图片尺寸超出可编辑范围。");
    }
    {
        QByteArray b = good;
        b[12] = 'J';
        fix_crc(b, 8);
        QTest::newRow("first chunk not IHDR") << b << S("PNG 缺少有效的图像头。");
    }
    {
        const qint64 iend = chunk_at(good, "IEND");
        QByteArray b = good;
        // 25 bytes from offset 8 are the whole header chunk: 4 + 4 + 13 + 4.
        b.insert(iend, good.mid(8, 25));
        QTest::newRow("second IHDR") << b << S("PNG 包含重复的图像头。");
    }
    QTest::newRow("byte after IEND") << good + QByteArray(1, 0) << S("PNG 像素或结尾无效。");
    // The signature and a header chunk need 8 + 25 = 33 bytes, so 32 cannot hold them.
    QTest::newRow("too short") << good.left(32) << S("不是有效的 PNG 文件。");
    QTest::newRow("empty") << QByteArray() << S("不是有效的 PNG 文件。");
    {
        // Pixel data that passes every structural check but does not inflate.
        QByteArray b = good;
        const qint64 idat = chunk_at(b, "IDAT");
        // A zlib stream has 8 in the low four bits of its first byte; 0xA5 has 5 there, so
        // inflating fails at once.
        for (qint64 i = idat + 8; i < idat + 8 + qint64(_read_u32(b, idat)); ++i)
            b[i] = char(0xA5);
        fix_crc(b, idat);
        QTest::newRow("pixel data garbage") << b << S("PNG 的像素数据损坏。");
    }
}

void TestRecipePng::damaged_files()
{
    QFETCH(QByteArray, png);
    QFETCH(QString, error);
    const DecodeResult d = decode(png);
    QVERIFY(!d.ok);
    QCOMPARE(d.error, error);
}

void TestRecipePng::size_limits_data()
{
    QTest::addColumn<quint32>("w");
    QTest::addColumn<quint32>("h");
    QTest::addColumn<bool>("ok");
    // 4096 * 4096 is 16777216 pixels, and one more column adds 4096. The rows of height 1 stay far
    // below that number, so what refuses 8193 is the limit on a side.
    QTest::newRow("exactly MAX_PIXELS") << quint32(4096) << quint32(4096) << true;
    QTest::newRow("one column wider") << quint32(4097) << quint32(4096) << false;
    QTest::newRow("MAX_SIDE by 1") << quint32(8192) << quint32(1) << true;
    QTest::newRow("past MAX_SIDE") << quint32(8193) << quint32(1) << false;
    // In 32 bits the product of these sides would wrap round to 1 and pass as a tiny picture.
    QTest::newRow("width 2^32-1") << quint32(0xFFFFFFFF) << quint32(0xFFFFFFFF) << false;
}

void TestRecipePng::size_limits()
{
    QFETCH(quint32, w);
    QFETCH(quint32, h);
    QFETCH(bool, ok);
    // _inspect looks at the structure alone. The IDAT is empty, so even the largest accepted size
    // needs no pixel memory here.
    const Inspection i = _inspect(header_only_png(w, h));
    QCOMPARE(i.ok, ok);
    if (!ok)
        QCOMPARE(i.error, S("图片尺寸超出可编辑范围。"));
    // The zeros have no PNG signature either; getting the size message shows that the size is
    // checked first.
    QByteArray big(int(MAX_FILE + 1), 0);
    QCOMPARE(_inspect(big).error, S("PNG 超过 32 MiB。"));
}

void TestRecipePng::encode_refuses_non_recipe()
{
    Look r = sample_recipe();
    r.insert(S("format"), S("other"));
    QCOMPARE(encode(png_of(small_picture()), r).error, S("请选择本作 Vessa 版造型配方。"));
    r = sample_recipe();
    // A string in place of the version is refused, even one that spells a number.
    r.insert(S("version"), S("1"));
    QCOMPARE(encode(png_of(small_picture()), r).error, S("请选择本作 Vessa 版造型配方。"));
    // The envelope is checked before the PNG.
    QCOMPARE(encode(QByteArray("junk"), QJsonObject()).error, S("请选择本作 Vessa 版造型配方。"));
    QCOMPARE(encode(QByteArray("junk"), sample_recipe()).error, S("不是有效的 PNG 文件。"));
}

void TestRecipePng::oversized_recipe_refused()
{
    // The title alone is MAX_RECIPE bytes, so the text around it takes the recipe over the limit.
    QJsonObject look{{S("title"), QString(int(MAX_RECIPE), QLatin1Char('a'))}};
    QCOMPARE(encode(png_of(small_picture()), recipe(look)).error, S("可编辑 PNG 超过大小限制。"));
    // A recipe that fits alone but not inside a large file.
    QByteArray png = png_of(small_picture());
    const qint64 iend = chunk_at(png, "IEND");
    QByteArray filler(4, 0);
    // The 100 bytes held back, less the filler's own 12 for length, type and CRC, leave the file
    // 88 bytes below MAX_FILE. The sample recipe's chunk needs more than that.
    _put_u32(filler, 0, quint32(MAX_FILE - png.size() - 100));
    filler += QByteArray("fiLL") + QByteArray(int(MAX_FILE - png.size() - 100), 'f') + QByteArray(4, 0);
    _put_u32(filler, filler.size() - 4, _crc(filler, 4, filler.size() - 4));
    png.insert(iend, filler);
    // The file is acceptable before the recipe is added, so the refusal that follows is due to the
    // added chunk.
    QVERIFY(_inspect(png).ok);
    QCOMPARE(encode(png, sample_recipe()).error, S("可编辑 PNG 超过大小限制。"));
}

void TestRecipePng::chunk_text_reads_as_a_recipe_file_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray text = json_text(sample_recipe());
    QTest::newRow("plain") << text << true;
    QTest::newRow("byte-order mark first") << bom + text << true;
    // The closing brace is taken off and put back behind a lead byte, which leaves the byte
    // without the continuation that UTF-8 requires.
    QTest::newRow("byte-order mark then a stray lead byte")
        << bom + text.left(text.size() - 1) + "\xC3}" << false;
    // One mark is skipped at the start of the text; a second one is left in front of the JSON and
    // makes it invalid.
    QTest::newRow("byte-order mark twice") << bom + bom + text << false;
    QTest::newRow("byte-order mark inside") << text.left(1) + bom + text.mid(1) << false;
}

void TestRecipePng::chunk_text_reads_as_a_recipe_file()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QFile file(dir.filePath(S("look.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    // The same bytes go through the file reader and the chunk reader, which must agree on whether
    // they are a recipe and on its content.
    const LookFileResult as_file = read_look_file(file.fileName());
    const DecodeResult as_chunk = decode(with_recipe_text(text));
    QCOMPARE(as_file.ok, accepted);
    QCOMPARE(as_chunk.ok, accepted);
    if (accepted)
        QCOMPARE(as_chunk.recipe, as_file.recipe);
    // Only bytes that are not UTF-8 are called so.
    const bool utf8 = !text.contains("\xC3}");
    QCOMPARE(as_chunk.error == S("造型配方不是有效的 UTF-8 文本。"), !utf8);
}

void TestRecipePng::large_recipe_decodes_quietly()
{
    // Past the pixel decoder's own limit for one chunk (8 MB).
    const Look big = recipe(QJsonObject{{S("title"), QString(9 << 20, QLatin1Char('a'))}});
    const EncodeResult e = encode(png_of(small_picture()), big);
    QVERIFY(e.ok);
    // The decoder's warnings come at the info level.
    static QStringList said;
    said.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { said << text; });
    const DecodeResult d = decode(e.data);
    // The old handler is put back before the checks, because a failing check returns from the test
    // and would leave this one swallowing later messages.
    qInstallMessageHandler(before);
    QCOMPARE(said, QStringList());
    QVERIFY(d.ok);
    QCOMPARE(d.recipe, big);
}

void TestRecipePng::data_past_the_rows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("zero_mib");
    QTest::addColumn<bool>("garbage");
    // Bit depths, colour types, palettes, Adam7 with empty passes.
    const char* files[] = {"basn0g01.png", "basi0g01.png", "basi2c16.png", "basi3p04.png", "s02i3p01.png",
                           "s05i3p02.png", "basn6a08.png", "basi4a16.png", "s01i3p01.png", "s07i3p02.png"};
    // Ten files with four endings each make 40 rows. The number is how many MiB of zeros follow
    // the rows in the inflated data.
    for (const char* f : files) {
        const QString file = QString::fromLatin1(f);
        QTest::addRow("%s, exact", f) << file << 0 << false;
        QTest::addRow("%s, zeros after", f) << file << 3 << false;
        QTest::addRow("%s, garbage after", f) << file << 0 << true;
        QTest::addRow("%s, zeros then garbage", f) << file << 3 << true;
    }
}

void TestRecipePng::data_past_the_rows()
{
    QFETCH(QString, file);
    QFETCH(int, zero_mib);
    QFETCH(bool, garbage);
    const QByteArray original = read(SUITE + QLatin1Char('/') + file);
    const QByteArray rows = rows_of(original);
    QVERIFY(!rows.isEmpty());
    const QByteArray png = with_more_data(original, zero_mib, garbage);
    const QImage picture = image_of(original);
    QVERIFY(!picture.isNull());
    if (!garbage) // a decoder that reads it all makes the same of it
        QCOMPARE(image_of(png), picture);
    const PixelInput input = _pixel_input(png);
    // Data that inflates past the rows is cut at them (counted with one
    // byte past them, then inflated once more); anything else goes to the
    // decoder as it is, which refuses damage right after the rows.
    const bool more = zero_mib > 0;
    QCOMPARE(input.png == png, !more);
    QCOMPARE(input.inflated, more ? 2 * rows.size() + 1 : rows.size());
    const DecodeResult d = decode(encode(png, sample_recipe()).data);
    // Garbage straight after the rows is met while looking for more data and is refused. With
    // zeros in between, the data is cut at the rows and the garbage is not reached.
    if (garbage && !more) {
        QCOMPARE(d.error, S("PNG 的像素数据损坏。"));
        return;
    }
    QCOMPARE(image_of(input.png), picture);
    // The cut file has to stay near the size of its rows, without the 3 MiB added behind them.
    QVERIFY(input.png.size() < rows.size() + 1024 + original.size());
    QVERIFY2(d.ok, qPrintable(d.error));
    QCOMPARE(d.recipe, sample_recipe());
}

void TestRecipePng::inflation_bomb_stops_at_the_rows()
{
    // One pixel whose data inflates to 2 GiB in a file of about 2 MiB: the
    // decoder reads the five bytes of its one row and what tells it that
    // more follows, never the rest.
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(qRgba(10, 200, 30, 128));
    const QByteArray bomb = with_more_data(png_of(pixel), 2048, false);
    // The shift binds tighter than the comparison, so the bound is 4 MiB.
    QVERIFY(bomb.size() < 4 << 20);
    const PixelInput input = _pixel_input(bomb);
    // The row is one filter byte and four channel bytes. Counting reads 5 + 1 bytes, and inflating
    // the row again reads 5 more, 11 in all.
    QCOMPARE(input.inflated, 2 * 5 + 1);
    QCOMPARE(image_of(input.png), pixel);
    const EncodeResult e = encode(bomb, sample_recipe());
    QVERIFY(e.ok);
    const DecodeResult d = decode(e.data);
    QVERIFY2(d.ok, qPrintable(d.error));
    QCOMPARE(d.recipe, sample_recipe());
    // A bomb whose rows are damaged is still refused.
    QByteArray bad_rows = with_more_data(png_of(pixel), 2048, false);
    const qint64 idat = chunk_at(bad_rows, "IDAT");
    // The first 8 bytes are length and type, the next 2 the zlib header. In 0xff the two bits for
    // the block type are both set, a value deflate reserves.
    bad_rows[idat + 8 + 2] = char(0xff); // the first block's header: an invalid block type
    fix_crc(bad_rows, idat);
    QCOMPARE(decode(encode(bad_rows, sample_recipe()).data).error, S("PNG 的像素数据损坏。"));
    QVERIFY(_pixel_input(bad_rows).inflated <= 5);
}

void TestRecipePng::pngcheck_accepts_encoded_files()
{
    const QString pngcheck = QStandardPaths::findExecutable(S("pngcheck"));
    if (pngcheck.isEmpty())
        QSKIP("pngcheck is not installed");
    QTemporaryDir dir;
    QStringList written;
    const QStringList files = QDir(SUITE).entryList({S("*.png")}, QDir::Files, QDir::Name);
    // Names starting with x are the suite's damaged files, some of which encode refuses.
    for (const QString& f : files) {
        // cm7n0g04 carries a tIME year of 1970, which pngcheck flags on the original too.
        if (f.startsWith(QLatin1Char('x')) || f == S("cm7n0g04.png"))
            continue;
        const EncodeResult e = encode(read(SUITE + QLatin1Char('/') + f), sample_recipe());
        QVERIFY2(e.ok, qPrintable(f));
        QFile out(dir.filePath(f));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(e.data);
        written << out.fileName();
    }
    QProcess p;
    // The files are checked in one run, so a single exit code answers for the whole list.
    p.start(pngcheck, QStringList{S("-q")} + written);
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
}

QTEST_MAIN(TestRecipePng)
#include "test_recipe_png.moc"
