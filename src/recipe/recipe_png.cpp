#include "recipe/recipe_png.h"

#include "recipe/crc32.h"
#include "recipe/json.h"
#include "recipe/look.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringDecoder>

#define S QStringLiteral

namespace recipe_png {

namespace {
bool type_is(const QByteArray& png, qint64 offset, const char* type)
{
    return std::memcmp(png.constData() + offset, type, 4) == 0;
}
} // namespace

std::uint32_t _crc(const QByteArray& bytes, qint64 start, qint64 end)
{
    return crc32(0, reinterpret_cast<const unsigned char*>(bytes.constData()) + start,
                 std::size_t(end - start));
}

std::uint32_t _read_u32(const QByteArray& bytes, qint64 offset)
{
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
    if (size < 33 || !png.startsWith(SIGNATURE))
        return _fail(S("不是有效的 PNG 文件。"));
    qint64 offset = 8;
    qint64 found = -1;
    qint64 found_length = 0;
    bool pixels = false;
    while (offset + 12 <= size) {
        const qint64 n = _read_u32(png, offset);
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
            if (w < 1 || h < 1 || w > MAX_SIDE || h > MAX_SIDE || w * h > MAX_PIXELS)
                return _fail(S("图片尺寸超出可编辑范围。"));
        } else if (type_is(png, offset + 4, "IHDR")) {
            return _fail(S("PNG 包含重复的图像头。"));
        }
        if (type_is(png, offset + 4, "IDAT")) {
            pixels = true;
        } else if (type_is(png, offset + 4, "ocVS")) {
            if (found >= 0)
                return _fail(S("PNG 包含重复的 Vessa 配方。"));
            if (n > MAX_RECIPE)
                return _fail(S("造型配方超过 16 MiB。"));
            found = offset;
            found_length = n;
        } else if (type_is(png, offset + 4, "IEND")) {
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
    const QByteArray data = png.mid(info.found + 8, info.length);
    // A validity check, not a round trip: the round trip drops a leading
    // byte-order mark, which a recipe file may start with too.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                    QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(data); // decodes only when converted
    Q_UNUSED(decoded)
    if (utf8.hasError()) {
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
    buffer.setData(pixels);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAllocationLimit(int((MAX_PIXELS * 8) / (1024 * 1024)) + 1);
    if (reader.read().isNull()) {
        r.error = S("PNG 的像素数据损坏。");
        return r;
    }
    r.ok = true;
    r.recipe = *parsed;
    return r;
}

} // namespace recipe_png
