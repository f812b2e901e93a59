/*
 * Stores a look as a chunk of its own in a PNG and reads it back. Both `encode` and `decode` start
 * with `_inspect`, which walks the chunks, checks their lengths and CRCs and returns offsets that
 * the rest uses without checking again. `encode` then puts the recipe just before the end chunk,
 * in place of an older one. `decode` parses the recipe, cuts its chunk out and has Qt decode the
 * remaining image, after `_pixel_input` has dropped image data beyond the rows the header asks
 * for.
 */
#include "recipe/recipe_png.h"

#include "recipe/crc32.h"
#include "recipe/json.h"
#include "recipe/look.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <zlib.h>

#define S QStringLiteral

namespace recipe_png {

namespace {
bool type_is(const QByteArray& png, qint64 offset, const char* type)
{
    return std::memcmp(png.constData() + offset, type, 4) == 0;
}
// Bytes of filtered image data one pass of `w` x `h` pixels holds: a filter
// byte and the packed pixels of every row.
qint64 pass_bytes(qint64 w, qint64 h, qint64 bits)
{
    // A pass without pixels has no rows and so no filter bytes. Bits are rounded up to whole
    // bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes, 3 with the filter byte.
    return w > 0 && h > 0 ? h * (1 + (w * bits + 7) / 8) : 0;
}

// The filtered image data the header asks for, or -1 for a header the
// decoder refuses by itself.
qint64 image_bytes(const QByteArray& png)
{
    // These fixed offsets hold only because `_inspect` has made sure that a 13-byte IHDR comes
    // first: its data starts at 16, after the signature, length and type.
    const qint64 w = _read_u32(png, 16);
    const qint64 h = _read_u32(png, 20);
    const int depth = static_cast<unsigned char>(png[24]);
    const int type = static_cast<unsigned char>(png[25]);
    const int interlace = static_cast<unsigned char>(png[28]);
    int channels = 0;
    switch (type) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return -1;
    }
    if ((depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) || interlace > 1)
        return -1;
    const qint64 bits = qint64(channels) * depth;
    if (interlace == 0)
        return pass_bytes(w, h, bits);
    // Adam7: where each of the seven passes starts and how far it steps.
    static const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    // Counts the columns and rows that belong to each pass, rounding up. In a 5 x 5 image the
    // second pass starts at column 4 and steps by 8: (5 - 4 + 7) / 8 = 1 column, (5 + 7) / 8 = 1
    // row.
    for (const auto& p : pass)
        total += pass_bytes((w - p[0] + p[2] - 1) / p[2], (h - p[1] + p[3] - 1) / p[3], bits);
    return total;
}

// Inflates the run of image data chunks from `offset` into `out` (size
// `want`; nullptr to count only), stopping once `want` bytes came out.
// Returns how many did.
qint64 inflate_run(const QByteArray& png, qint64 offset, unsigned char* out, qint64 want)
{
    // One stream serves the whole run: PNG cuts a single zlib stream across its IDAT chunks, so
    // the state must carry over from chunk to chunk.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0;
    unsigned char scratch[1 << 16];
    qint64 produced = 0;
    bool going = true;
    while (going && produced < want && offset + 12 <= png.size() && type_is(png, offset + 4, "IDAT")) {
        const qint64 n = _read_u32(png, offset);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(png.constData())) + offset + 8;
        z.avail_in = uInt(n);
        while (z.avail_in > 0 && produced < want) {
            // Counting overwrites the scratch buffer at each turn; writing is capped at 1 GiB a
            // call so that the room fits zlib's uInt.
            const qint64 room = std::min<qint64>(want - produced, out ? qint64(1) << 30 : qint64(sizeof scratch));
            z.next_out = out ? out + produced : scratch;
            z.avail_out = uInt(room);
            const int ret = inflate(&z, Z_NO_FLUSH);
            produced += room - z.avail_out;
            if (ret != Z_OK) {
                going = false;
                break;
            }
        }
        offset += 12 + n;
    }
    inflateEnd(&z);
    return produced;
}

} // namespace

// Expects a file whose chunks passed `_inspect`, and gives it back unchanged unless its image data
// goes on past the rows. `inflated` adds up the bytes of both runs, the counting one and the
// writing one.
PixelInput _pixel_input(const QByteArray& png)
{
    PixelInput r;
    r.png = png;
    const qint64 needed = image_bytes(png);
    if (needed < 0)
        return r;
    qint64 first = 8;
    while (first + 12 <= png.size() && !type_is(png, first + 4, "IDAT"))
        first += 12 + _read_u32(png, first);
    if (first + 12 > png.size())
        return r;
    // One byte more than the rows take tells whether the data goes on.
    r.inflated = inflate_run(png, first, nullptr, needed + 1);
    if (r.inflated <= needed)
        return r;
    // The decoder takes the rows and then inflates whatever follows them,
    // only to warn about it: hand it the rows alone, in one stream that
    // ends with them.
    QByteArray rows(needed, Qt::Uninitialized);
    r.inflated += inflate_run(png, first, reinterpret_cast<unsigned char*>(rows.data()), needed);
    uLongf packed_size = compressBound(uLong(needed));
    QByteArray packed(qsizetype(packed_size), Qt::Uninitialized);
    // On return `packed_size` holds the true size instead of the bound, and the pieces below are
    // cut by it.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                  reinterpret_cast<const Bytef*>(rows.constData()), uLong(needed), Z_NO_COMPRESSION) != Z_OK)
        return r;
    qint64 after = first;
    while (after + 12 <= png.size() && type_is(png, after + 4, "IDAT"))
        after += 12 + _read_u32(png, after);
    QByteArray out;
    // Each piece of up to 1 MiB costs 12 bytes for length, type and CRC: 2.5 MiB packed makes
    // three pieces, and 12 * 2 + 12 = 36 bytes are reserved for them.
    out.reserve(png.size() - (after - first) + qsizetype(packed_size) + 12 * (qsizetype(packed_size) >> 20) + 12);
    out.append(png.constData(), first);
    for (qint64 at = 0; at < qint64(packed_size); at += 1 << 20) {
        const qint64 n = std::min<qint64>(qint64(packed_size) - at, 1 << 20);
        const qint64 start = out.size();
        out.resize(start + 12 + n);
        _put_u32(out, start, std::uint32_t(n));
        std::memcpy(out.data() + start + 4, "IDAT", 4);
        std::memcpy(out.data() + start + 8, packed.constData() + at, size_t(n));
        // The CRC covers the type and the data but not the length, so it starts 4 bytes into the
        // chunk.
        _put_u32(out, start + 8 + n, _crc(out, start + 4, start + 8 + n));
    }
    out.append(png.constData() + after, png.size() - after);
    r.png = std::move(out);
    return r;
}

std::uint32_t _crc(const QByteArray& bytes, qint64 start, qint64 end)
{
    return crc32(0, reinterpret_cast<const unsigned char*>(bytes.constData()) + start,
                 std::size_t(end - start));
}

std::uint32_t _read_u32(const QByteArray& bytes, qint64 offset)
{
    // PNG stores the highest byte first: 0, 0, 1, 44 gives 256 + 44 = 300. The bytes are read as
    // unsigned, since a negative char would set the bits above its own.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + offset;
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

void _put_u32(QByteArray& bytes, qint64 offset, std::uint32_t value)
{
    bytes[offset] = char(value >> 24);
    bytes[offset + 1] = char(value >> 16);
    bytes[offset + 2] = char(value >> 8);
    bytes[offset + 3] = char(value);
}

Inspection _fail(const QString& reason)
{
    Inspection r;
    r.error = reason;
    return r;
}

bool _is_recipe(const Look& value)
{
    return is_recipe_envelope(value);
}

Inspection _inspect(const QByteArray& png)
{
    const qint64 size = png.size();
    if (size > MAX_FILE)
        return _fail(S("PNG 超过 32 MiB。"));
    // 33 bytes are the signature (8) and a whole IHDR chunk (4 + 4 + 13 + 4), so the header reads
    // below stay inside the file.
    if (size < 33 || !png.startsWith(SIGNATURE))
        return _fail(S("不是有效的 PNG 文件。"));
    qint64 offset = 8;
    qint64 found = -1;
    qint64 found_length = 0;
    bool pixels = false;
    while (offset + 12 <= size) {
        const qint64 n = _read_u32(png, offset);
        // Added in 64 bits, so a length near 4 GiB cannot wrap round. The check that follows must
        // come before the CRC is read at `end`.
        const qint64 end = offset + 8 + n;
        if (end + 4 > size)
            return _fail(S("PNG 数据块长度错误。"));
        if (_read_u32(png, end) != _crc(png, offset + 4, end))
            return _fail(S("PNG 数据块 CRC 校验失败。"));
        if (offset == 8) {
            if (!type_is(png, offset + 4, "IHDR") || n != 13)
                return _fail(S("PNG 缺少有效的图像头。"));
            const qint64 w = _read_u32(png, 16);
            const qint64 h = _read_u32(png, 20);
            // The sides are bounded before they are multiplied: two full 32-bit values would
            // overflow qint64.
            if (w < 1 || h < 1 || w > MAX_SIDE || h > MAX_SIDE || w * h > MAX_PIXELS)
                return _fail(S("图片尺寸超出可编辑范围。"));
        } else if (type_is(png, offset + 4, "IHDR")) {
            return _fail(S("PNG 包含重复的图像头。"));
        }
        if (type_is(png, offset + 4, "IDAT")) {
            pixels = true;
        } else if (type_is(png, offset + 4, "ocVS")) {
            // With one recipe at most, `decode` has no choice to make and `encode` can replace it
            // by cutting out a single chunk.
            if (found >= 0)
                return _fail(S("PNG 包含重复的 Vessa 配方。"));
            if (n > MAX_RECIPE)
                return _fail(S("造型配方超过 16 MiB。"));
            found = offset;
            found_length = n;
        } else if (type_is(png, offset + 4, "IEND")) {
            // The end chunk must be empty, finish exactly at the end of the file and have image
            // data before it.
            if (n != 0 || end + 4 != size || !pixels)
                return _fail(S("PNG 像素或结尾无效。"));
            Inspection r;
            r.ok = true;
            r.iend = offset;
            r.found = found;
            r.length = found_length;
            return r;
        }
        offset = end + 4;
    }
    return _fail(S("PNG 缺少结束标记。"));
}

EncodeResult encode(const QByteArray& png, const Look& recipe)
{
    EncodeResult r;
    if (!_is_recipe(recipe)) {
        r.error = S("请选择本作 Vessa 版造型配方。");
        return r;
    }
    const Inspection info = _inspect(png);
    if (!info.ok) {
        r.error = info.error;
        return r;
    }
    const QByteArray content = json_text(recipe);
    // An old recipe frees its text and 12 bytes of framing, so 1000 bytes of text free 1012; the
    // file limit applies to the size after the exchange.
    const qint64 old_chunk = info.found >= 0 ? info.length + 12 : 0;
    const qint64 size = png.size();
    if (content.size() > MAX_RECIPE || size - old_chunk + content.size() + 12 > MAX_FILE) {
        r.error = S("可编辑 PNG 超过大小限制。");
        return r;
    }
    QByteArray chunk(12 + content.size(), Qt::Uninitialized);
    _put_u32(chunk, 0, std::uint32_t(content.size()));
    std::memcpy(chunk.data() + 4, TYPE.constData(), 4);
    std::memcpy(chunk.data() + 8, content.constData(), size_t(content.size()));
    _put_u32(chunk, 8 + content.size(), _crc(chunk, 4, 8 + content.size()));

    QByteArray out;
    out.reserve(size - old_chunk + chunk.size());
    if (info.found >= 0) {
        out.append(png.constData(), info.found);
        const qint64 after = info.found + old_chunk;
        out.append(png.constData() + after, info.iend - after);
    } else {
        out.append(png.constData(), info.iend);
    }
    out.append(chunk);
    out.append(png.constData() + info.iend, size - info.iend);
    r.ok = true;
    r.data = std::move(out);
    return r;
}

DecodeResult decode(const QByteArray& png)
{
    DecodeResult r;
    const Inspection info = _inspect(png);
    if (!info.ok) {
        r.error = info.error;
        return r;
    }
    if (info.found < 0) {
        r.error = S("这张 PNG 没有本作 Vessa 版的造型配方。");
        return r;
    }
    // Read where it stands in the file: a copy would be one more recipe in
    // memory. Checked as UTF-8 first, for its own message.
    const QByteArrayView data(png.constData() + info.found + 8, info.length);
    if (!valid_utf8(data.data(), size_t(data.size()))) {
        r.error = S("造型配方不是有效的 UTF-8 文本。");
        return r;
    }
    const std::optional<Look> parsed = parse_look(data);
    if (!parsed || !_is_recipe(*parsed)) {
        r.error = S("造型配方损坏，或版本不兼容。");
        return r;
    }
    // The pixels are decoded last, on a file whose size has been checked,
    // without the recipe chunk: the decoder has no use for it and logs a
    // warning about a large one.
    QByteArray pixels;
    pixels.reserve(png.size() - info.length - 12);
    pixels.append(png.constData(), info.found);
    pixels.append(png.constData() + info.found + 12 + info.length,
                  png.size() - info.found - 12 - info.length);
    QBuffer buffer;
    // Cutting out a whole chunk leaves the others intact, so the offsets `_pixel_input` relies on
    // still hold.
    buffer.setData(_pixel_input(pixels).png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Room for MAX_PIXELS at 8 bytes each (four samples of 16 bits), in whole MiB, with one added
    // for what the division cuts off. The limit is static in QImageReader, so it holds for other
    // readers in the process too.
    reader.setAllocationLimit(int((MAX_PIXELS * 8) / (1024 * 1024)) + 1);
    // The image only proves that the pixels can be decoded and is then dropped.
    if (reader.read().isNull()) {
        r.error = S("PNG 的像素数据损坏。");
        return r;
    }
    r.ok = true;
    r.recipe = *parsed;
    return r;
}

} // namespace recipe_png
