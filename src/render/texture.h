#pragma once

#include "render/textured_triangle.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <memory>

// One loaded artwork file. The pixels are kept premultiplied and cropped to
// the used rect plus a margin of two pixels (clipped to the artwork), so a
// sparse layer costs only what it covers. Inside the margin the crop holds the
// artwork's own pixels and its edges are the artwork's edges wherever the used
// rect touches them, so stretching the crop over the matching sub-rectangle
// samples exactly what stretching the whole artwork would.
struct Texture {
    QString path;
    quint64 serial = 0; // unique per loaded texture; stands for its identity in cache keys
    QSize size;         // the whole artwork in pixels
    QRect used;         // pixels with alpha above zero; empty when there are none
    QImage image;       // the crop, Format_ARGB32_Premultiplied; null when `used` is empty
    QPoint origin;      // artwork pixel at image(0, 0)
    std::vector<RowExtent> rows; // row_extents(image), found once for the hair sampler
    // Set on a texture made by changing another's pixels in place: that one's
    // serial, and the rects of `image` where the two differ.
    quint64 changed_from = 0;
    QRegion changed;

    // The left (0) or right (1) half, artwork pixels (400 * side, 0, 400, 660),
    // cut once and kept.
    const Texture& half(int side) const;
    // The rows above artwork row `row` (part 0) or from it down (part 1),
    // each reaching SPLIT_OVERLAP rows past it so that the two, laid edge to
    // edge, leave no seam; cut once and kept (for one row at a time).
    const Texture& split(int row, int part) const;
    static constexpr int SPLIT_OVERLAP = 2;

    mutable std::shared_ptr<const Texture> halves[2];
    mutable int split_row = -1;
    mutable std::shared_ptr<const Texture> splits[2];
};

using TexturePtr = std::shared_ptr<const Texture>;

// A serial no texture has had yet, for textures built by hand.
quint64 next_texture_serial();
// Builds a texture from decoded pixels (any format).
TexturePtr make_texture(const QImage& artwork, const QString& path);
// A PNG file, or an SVG file rendered at `svg_pixels` on its longer side.
// Null when the file is missing or does not decode.
TexturePtr load_texture(const QString& path, int svg_pixels = 512);
