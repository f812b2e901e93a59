/*
 * Turns artwork files or decoded pixels into cropped textures, and cuts halves and row splits from
 * them on demand. Loading decodes a file and hands the pixels to make_texture, which stamps a
 * serial, finds the used rect and keeps just that part. The cuts repaint the crop at its origin on
 * a transparent canvas and go through make_texture again, so each has its own serial and crop.
 * They are cached in mutable members, as textures are shared as const.
 */
#include "render/texture.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>
#include <atomic>

namespace {

// Starts at 1, leaving 0 as the default of `serial` and `changed_from`.
std::atomic<quint64> next_serial{1};

QRect alpha_bounds(const QImage& image)
{
    const int w = image.width(), h = image.height();
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x0 = 0;
        while (x0 < w && qAlpha(row[x0]) == 0)
            ++x0;
        if (x0 == w)
            continue;
        int x1 = w - 1;
        // Needs no bounds check: the pixel at x0 has alpha, so the scan stops there at the latest.
        while (qAlpha(row[x1]) == 0)
            --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

quint64 next_texture_serial()
{
    return next_serial++;
}

TexturePtr make_texture(const QImage& artwork, const QString& path)
{
    auto t = std::make_shared<Texture>();
    t->path = path;
    t->serial = next_texture_serial();
    const QImage full = artwork.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    t->size = full.size();
    t->used = alpha_bounds(full);
    // With no visible pixel, `image` stays null and `rows` empty, but `size` is still set.
    if (!t->used.isEmpty()) {
        const QRect crop = t->used.adjusted(-2, -2, 2, 2) & full.rect();
        t->image = full.copy(crop);
        t->origin = crop.topLeft();
        t->rows = row_extents(t->image);
    }
    return t;
}

const Texture& Texture::half(int side) const
{
    if (!halves[side]) {
        QImage region(400, 660, QImage::Format_ARGB32_Premultiplied);
        region.fill(Qt::transparent);
        if (!image.isNull()) {
            QPainter p(&region);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            // For side 1, artwork column 400 lands on column 0; what falls outside the region is
            // cut off.
            p.drawImage(origin - QPoint(400 * side, 0), image);
        }
        halves[side] = make_texture(region, path);
    }
    return *halves[side];
}

const Texture& Texture::split(int row, int part) const
{
    // One row is cached at a time: a new row drops both parts, so references returned for the
    // earlier row must no longer be used.
    if (split_row != row) {
        split_row = row;
        splits[0] = splits[1] = nullptr;
    }
    if (!splits[part]) {
        QImage region(size, QImage::Format_ARGB32_Premultiplied);
        region.fill(Qt::transparent);
        if (!image.isNull()) {
            QPainter p(&region);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            // For row 100, part 0 keeps rows 0 to 101 and part 1 starts at 98.
            p.setClipRect(part == 0 ? QRect(0, 0, size.width(), row + SPLIT_OVERLAP)
                                    : QRect(0, row - SPLIT_OVERLAP, size.width(), size.height()));
            p.drawImage(origin, image);
        }
        splits[part] = make_texture(region, path);
    }
    return *splits[part];
}

TexturePtr load_texture(const QString& path, int svg_pixels)
{
    if (!QFileInfo::exists(path))
        return nullptr;
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer svg(path);
        if (!svg.isValid())
            return nullptr;
        QSizeF natural = svg.viewBoxF().size();
        if (natural.isEmpty())
            natural = QSizeF(1, 1);
        const QSize pixels = natural.scaled(svg_pixels, svg_pixels, Qt::KeepAspectRatio).toSize();
        // A 200 x 100 view box at 512 gives 512 x 256; a very thin one could round to zero, hence
        // the minimum of one pixel.
        QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
        p.end();
        return make_texture(image, path);
    }
    QImage image(path);
    if (image.isNull())
        return nullptr;
    return make_texture(image, path);
}
