/*
 * Unpacks the image data of a PNG and rebuilds the file around a longer stream. Both directions
 * walk the chunk list by its length fields. The rebuilt stream is laid together from raw deflate
 * pieces under one zlib header, so a large run of zeros costs one compression however often it is
 * repeated. The chunks before the first IDAT and from IEND on are carried over unchanged.
 */
#include "png_streams.h"

#include "recipe/recipe_png.h"

#include <cstring>
#include <zlib.h>

using recipe_png::_crc;
using recipe_png::_put_u32;
using recipe_png::_read_u32;

namespace {

qint64 chunk_at(const QByteArray& png, const char* type)
{
    // Chunks start after the 8-byte signature, and each adds 12 bytes of length, type and CRC to
    // its data: a 13-byte IHDR at 8 puts the next chunk at 33.
    for (qint64 at = 8; at + 12 <= png.size(); at += 12 + _read_u32(png, at))
        if (std::memcmp(png.constData() + at + 4, type, 4) == 0)
            return at;
    return -1;
}

QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray c(8, Qt::Uninitialized);
    _put_u32(c, 0, std::uint32_t(data.size()));
    std::memcpy(c.data() + 4, type, 4);
    c += data;
    c += QByteArray(4, Qt::Uninitialized);
    // The CRC covers type and data but not the length, so it must come after both are in place.
    _put_u32(c, 8 + data.size(), _crc(c, 4, 8 + data.size()));
    return c;
}

// Raw deflate of `data`, ending on a byte boundary with nothing to refer
// back to, so that such pieces can be laid one after another.
QByteArray deflated_piece(const QByteArray& data)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // A full flush marks no block as final, so inflate reads on into the next piece.
    deflate(&z, Z_FULL_FLUSH);
    out.truncate(out.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    return out;
}

} // namespace

QByteArray rows_of(const QByteArray& png)
{
    QByteArray packed;
    for (qint64 at = 8; at + 12 <= png.size(); at += 12 + _read_u32(png, at))
        if (std::memcmp(png.constData() + at + 4, "IDAT", 4) == 0)
            packed += png.mid(at + 8, _read_u32(png, at));
    QByteArray rows;
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(packed.data());
    z.avail_in = uInt(packed.size());
    char out[4096];
    int ret = Z_OK;
    // Truncated or corrupt input ends the loop too, with a code other than Z_STREAM_END.
    while (ret == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        ret = inflate(&z, Z_NO_FLUSH);
        rows.append(out, qsizetype(sizeof out - z.avail_out));
    }
    inflateEnd(&z);
    return ret == Z_STREAM_END ? rows : QByteArray();
}

QByteArray with_more_data(const QByteArray& png, int zero_mib, bool garbage)
{
    const QByteArray rows = rows_of(png);
    QByteArray stream("\x78\xda", 2);
    stream += deflated_piece(rows);
    const QByteArray mib(1 << 20, '\0');
    const QByteArray zeros = deflated_piece(mib);
    uLong adler = adler32(1, reinterpret_cast<const Bytef*>(rows.constData()), uInt(rows.size()));
    const uLong adler_mib = adler32(1, reinterpret_cast<const Bytef*>(mib.constData()), uInt(mib.size()));
    stream.reserve(stream.size() + zeros.size() * zero_mib + 80);
    for (int i = 0; i < zero_mib; ++i) {
        stream += zeros;
        // Derives the checksum of the joined data from both parts' checksums, without reading the
        // zeros again.
        adler = adler32_combine(adler, adler_mib, z_off_t(mib.size()));
    }
    if (garbage) {
        // The low three bits of 0xff announce a block of reserved type 3, which inflate rejects.
        stream += QByteArray(64, '\xff');
    } else {
        stream += QByteArray("\x03\x00", 2); // an empty final block
        QByteArray check(4, Qt::Uninitialized);
        _put_u32(check, 0, std::uint32_t(adler));
        stream += check;
    }
    QByteArray out = png.left(chunk_at(png, "IDAT"));
    // A stream of 150000 bytes becomes chunks of 65536, 65536 and 18928.
    for (qint64 at = 0; at < stream.size(); at += 1 << 16)
        out += chunk("IDAT", stream.mid(at, 1 << 16));
    return out + png.mid(chunk_at(png, "IEND"));
}

