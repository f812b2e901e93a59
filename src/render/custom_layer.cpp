// Layers whose silhouette is replaced by a custom outline: the outline's mask,
// the artwork clipped and filled by it, and the seed outlines traced from the
// artwork.
#include "core/executor.h"
#include "geometry/custom_contour.h"
#include "recipe/json.h"
#include "recipe/paths.h"
#include "render/canvas.h"
#include "render/outline_pass.h"
#include "render/pixel_work.h"
#include "render/portrait_renderer.h"
#include "render/render_util.h"
#include "render/stamp.h"

#include <QPainter>
#include <atomic>

using namespace render_util;

// A mask made beside: whoever claims it first makes it, the worker or
// finish_ink (which otherwise waits for the worker's result).
struct PortraitRenderer::MaskJob {
    QList<Mark> marks;
    quint64 signature = 0;
    std::atomic<bool> claimed{false};
    QFuture<QImage> made;
};

#define S QStringLiteral

namespace {

// Every field of every mark, in order; the points by their bytes.
quint64 marks_signature(const QList<Mark>& marks)
{
    Hasher h;
    h.add(int(marks.size()));
    for (const Mark& m : marks) {
        const QStringList keys = m.keys();
        h.add(int(keys.size()));
        for (const QString& key : keys) {
            h.add(key);
            if (key == QLatin1String("points") && m.has(Mark::Points)) {
                const QList<QPointF>& p = m.points();
                h.add(int(p.size()));
                h.add(p.constData(), size_t(p.size()) * sizeof(QPointF));
            } else {
                const QByteArray text = json_text(m.field(key));
                h.add(text.constData(), size_t(text.size()));
            }
        }
    }
    return h.value();
}

// Outlines add white, holes cut back to transparent, each mirrored too when
// its "mirror" is on.
QImage outline_mask(const QList<Mark>& marks)
{
    QImage mask = new_ink_image();
    for (const Mark& m : marks) {
        StampMark s;
        s.tool = ink_tool(m.tool());
        s.color = 0xffffffff;
        s.radius = m.radius(4);
        s.mosaic = m.mosaic(1);
        s.feather = m.feather(0);
        s.mirror = m.mirror();
        s.points = std::span<const QPointF>(m.points().constData(), size_t(m.points().size()));
        stamp_mark(mask, s);
    }
    return mask;
}

// The whole artwork, not just its kept crop, as straight-alpha pixels.
QImage full_artwork(const Texture& texture)
{
    QImage full(texture.size.isEmpty() ? QSize(400, 330) : texture.size, QImage::Format_ARGB32_Premultiplied);
    full.fill(Qt::transparent);
    if (!texture.image.isNull()) {
        QPainter p(&full);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(texture.origin, texture.image);
    }
    return full;
}

QRect used_rect(const QImage& image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QList<Mark> PortraitRenderer::part_edges(const QString& key) const
{
    QList<Mark> edges;
    for (const Mark& m : look.marks(key))
        if (m.edge())
            edges << m;
    return edges;
}

const Texture& PortraitRenderer::source_texture(const QString& key)
{
    QString v = variant(key);
    if (v.isEmpty())
        v = S("none");
    QString name = key == QLatin1String("style") ? v
                   : key == QLatin1String("body") ? S("body-base")
                                                  : key + S("-") + v;
    if (key == QLatin1String("face") && !look_flag(look, S("blush"), true))
        name += S("-plain");
    if (const Texture* t = texture(name))
        return *t;
    // Artwork kept only for outlines: never painted by the plain path.
    if (const Texture* t = texture(asset_path(S("assets/contours/") + name + S(".png"))))
        return *t;
    if (!empty_source) {
        QImage clear(400, 330, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        empty_source = make_texture(clear, QString());
    }
    return *empty_source;
}

QList<Mark> PortraitRenderer::seed_edges(const Look&)
{
    const Texture& source = source_texture(custom_key);
    if (source.image.isNull() || source.path.isEmpty())
        return {};
    auto it = seed_cache.constFind(source.path);
    if (it == seed_cache.constEnd()) {
        QList<Mark> seeds;
        for (const custom_contour::Ring& ring : custom_contour::trace(full_artwork(source))) {
            Mark m;
            m.set_points(QList<QPointF>(ring.begin(), ring.end()));
            m.set_edge(true);
            m.set_tool(S("套索"));
            m.set_mirror(false);
            m.set_radius(1);
            m.set_color(S("#ffffff"));
            seeds << m;
        }
        it = seed_cache.insert(source.path, seeds);
    }
    // Marks are values: the caller's changes never reach the cache.
    return *it;
}

TexturePtr PortraitRenderer::masked_texture(const QString& key, const Texture& source, const QList<Mark>& marks)
{
    if (mask_owner)
        return mask_owner->masked_texture(key, source, marks);

    const quint64 signature = marks_signature(marks);
    EdgeImage& entry = edge_images[key];
    if (entry.mask.isNull() || entry.signature != signature) {
        const bool was_pending = ink_pending();
        if (entry.pending && entry.pending->signature == signature) {
            // Still being made.
        } else if (ink_beside && !pixel_work::at_once(pixel_work::of_outline(marks))) {
            auto job = std::make_shared<MaskJob>();
            job->marks = marks;
            job->signature = signature;
            entry.pending = job;
            job->made = executor::beside([job, starts = ink_worker_starts] {
                if (starts)
                    starts();
                // Made already by finish_ink, which got there first.
                if (job->claimed.exchange(true))
                    return QImage();
                return outline_mask(job->marks);
            });
            // The job holds its own future: the continuation does not hold the job.
            executor::then(job->made, beside_context(), [this, key, weak = std::weak_ptr<MaskJob>(job)](QImage mask) {
                if (const auto held = weak.lock(); held && !mask.isNull())
                    take_mask(key, held, std::move(mask));
            });
        } else {
            entry.pending.reset();
            entry.signature = signature;
            entry.mask = outline_mask(marks);
            entry.textures.clear();
        }
        if (was_pending != ink_pending() && ink_pending_changed)
            ink_pending_changed();
        // Meanwhile the mask of the marks before, if there was one.
        if (entry.pending && entry.mask.isNull())
            return nullptr;
    }
    if (const auto it = entry.textures.constFind(source.serial); it != entry.textures.constEnd())
        return *it;

    // The reduced source and the colour found in it do not depend on the
    // marks: kept, so a vertex drag only masks again.
    auto base = source_images.constFind(source.serial);
    if (base == source_images.constEnd()) {
        SourceImage made;
        made.image = full_artwork(source)
                         .scaled(INK_WIDTH, INK_HEIGHT, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32);
        if (const QRect used = used_rect(made.image); !used.isEmpty()) {
            const int cx = used.x() + used.width() / 2, cy = used.y() + used.height() / 2;
            for (int y = cy; y <= used.bottom(); ++y) {
                const QRgb px = reinterpret_cast<const QRgb*>(made.image.constScanLine(y))[cx];
                if (qAlpha(px) > 0.8 * 255) {
                    made.fill = px;
                    break;
                }
            }
        }
        base = source_images.insert(source.serial, made);
    }
    QImage image = base->image;
    QRgb fill = 0;
    if (base->fill) {
        fill = *base->fill;
    } else {
        const QString text = marks.isEmpty() ? QString() : marks.last().fill(QString());
        fill = parse_colour(text, QColor(0x35, 0x32, 0x3a)).rgba();
    }

    for (int y = 0; y < INK_HEIGHT; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uchar* mask = entry.mask.constScanLine(y);
        for (int x = 0; x < INK_WIDTH; ++x) {
            if (mask[4 * x + 3] < 0.5 * 255)
                row[x] = 0;
            else if (qAlpha(row[x]) < 0.5 * 255)
                row[x] = fill;
        }
    }
    TexturePtr masked = make_texture(image, QString());
    entry.textures.insert(source.serial, masked);
    return masked;
}

void PortraitRenderer::take_mask(const QString& key, const std::shared_ptr<MaskJob>& job, QImage mask)
{
    const auto it = edge_images.find(key);
    // Other marks were handed out since, or made here.
    if (it == edge_images.end() || it->pending != job)
        return;
    it->pending.reset();
    it->signature = job->signature;
    it->mask = std::move(mask);
    it->textures.clear();
    // The outline sources paint this layer too: hand them the look again.
    outline_pass->signature = 0;
    if (request_repaint)
        request_repaint();
    if (!ink_pending() && ink_pending_changed)
        ink_pending_changed();
}

void PortraitRenderer::finish_masks()
{
    std::vector<std::pair<QString, std::shared_ptr<MaskJob>>> jobs;
    for (auto it = edge_images.cbegin(); it != edge_images.cend(); ++it)
        if (it->pending)
            jobs.emplace_back(it.key(), it->pending);
    for (const auto& [key, job] : jobs) {
        // Made here unless a worker has begun; else its result is waited for.
        QImage mask = job->claimed.exchange(true) ? job->made.result() : outline_mask(job->marks);
        take_mask(key, job, std::move(mask));
    }
}

bool PortraitRenderer::draw_custom_layer(Canvas& canvas, const QString& key)
{
    const QList<Mark> marks = part_edges(key);
    if (marks.isEmpty())
        return false;
    // Being made beside, with nothing to show meanwhile: the layer waits.
    if (const TexturePtr masked = masked_texture(key, source_texture(key), marks))
        canvas.draw_texture(*masked, part_rect(key));
    return true;
}
