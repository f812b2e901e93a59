#pragma once

#include "recipe/look.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// The editable PNG: an ordinary PNG that carries the look's recipe in one
// private chunk "ocVS" right before IEND. Works on byte buffers only; reads
// and writes no files.
namespace recipe_png {

inline const QByteArray SIGNATURE = QByteArray("\x89PNG\r\n\x1a\n", 8);
inline const QByteArray TYPE = QByteArrayLiteral("ocVS");
constexpr qint64 MAX_FILE = 32LL * 1024 * 1024;
constexpr qint64 MAX_RECIPE = 16LL * 1024 * 1024;
constexpr qint64 MAX_SIDE = 8192;
constexpr qint64 MAX_PIXELS = 16LL * 1024 * 1024;

struct Inspection {
    bool ok = false;
    QString error;
    qint64 iend = -1;
    qint64 found = -1; // offset of the recipe chunk, -1 when there is none
    qint64 length = 0; // data length of the recipe chunk
};

struct EncodeResult {
    bool ok = false;
    QString error;
    QByteArray data;
};

struct DecodeResult {
    bool ok = false;
    QString error;
    Look recipe;
};

EncodeResult encode(const QByteArray& png, const Look& recipe);
DecodeResult decode(const QByteArray& png);

// The parts below are exposed for tests and benchmarks.
Inspection _inspect(const QByteArray& png);
std::uint32_t _crc(const QByteArray& bytes, qint64 start, qint64 end);
std::uint32_t _read_u32(const QByteArray& bytes, qint64 offset);
void _put_u32(QByteArray& bytes, qint64 offset, std::uint32_t value);
Inspection _fail(const QString& reason);
bool _is_recipe(const Look& value);

// What the pixel decoder is handed for an inspected PNG: the file itself,
// or, when its image data inflates past the image's last row, the file
// with that data cut to the rows (the decoder would inflate and drop the
// rest). `inflated` counts the bytes inflated to tell.
struct PixelInput {
    QByteArray png;
    qint64 inflated = 0;
};
PixelInput _pixel_input(const QByteArray& png);

} // namespace recipe_png
