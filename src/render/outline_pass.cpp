#include "render/outline_pass.h"

#include "render/canvas.h"
#include "render/portrait_renderer.h"

#include <QJsonObject>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#define S QStringLiteral

const std::array<QPointF, 8> OFFSETS = {QPointF(-1, 0),          QPointF(1, 0),          QPointF(0, -1),
                                        QPointF(0, 1),           QPointF(-0.707, -0.707), QPointF(0.707, -0.707),
                                        QPointF(-0.707, 0.707), QPointF(0.707, 0.707)};

double outline_radius(QSize size)
{
    return std::clamp(std::min(size.width() / 400.0, size.height() / 330.0) * 1.7, 1.0, 4.0);
}

namespace {

bool is_hidden(const Look& look, const QString& key)
{
    const QJsonValue h = look.value(S("hidden")).toObject().value(key);
    return h.isBool() && h.toBool();
}

quint64 look_hash(const Look& look)
{
    return quint64(qHash(look));
}

} // namespace

void OutlinePass::sync(PortraitRenderer& owner, const QStringList& order, QSize size, qreal dpr)
{
    const QString next = look_text(owner.look, S("outlineScope"), S("off"));
    if (next != mode) {
        sources.clear();
        mode = next;
        signature = 0;
    }
    const bool whole = mode == QLatin1String("whole");
    if ((!whole && mode != QLatin1String("layer")) || size.width() < 1 || size.height() < 1)
        return;

    // This is the repaint after the one that handed these looks over.
    for (auto& [key, source] : sources)
        if (source.pending)
            render(key, source, dpr);

    Hasher h;
    h.add(look_hash(owner.look));
    h.add(size.width());
    h.add(size.height());
    h.add(dpr);
    const quint64 next_signature = std::max<quint64>(h.value(), 1);
    if (next_signature == signature)
        return;
    signature = next_signature;

    QStringList keys;
    if (whole)
        keys << S("whole");
    else
        for (const QString& key : order)
            if (key != QLatin1String("bg") && !is_hidden(owner.look, key))
                keys << key;
    for (const QString& key : keys) {
        Source& source = sources[key];
        if (!source.view) {
            source.view = std::make_unique<PortraitRenderer>();
            source.view->background = false;
            source.view->mask_key = key;
            source.view->mask_owner = &owner;
        }
        source.view->look = owner.look;
        source.size = size;
        source.pending = true;
    }
    if (owner.request_repaint)
        owner.request_repaint();
}

void OutlinePass::render(const QString& key, Source& source, qreal dpr)
{
    source.pending = false;
    PortraitRenderer& view = *source.view;
    const QImage& painting = view.compose(source.size, dpr);
    if (source.rendered == view.frame_serial)
        return;
    source.rendered = view.frame_serial;
    source.band.reset();
    source.dpr = dpr;
    if (painting.isNull())
        return;
    const double shift = outline_radius(source.size) * dpr;
    const int reach = int(std::ceil(shift)) + 1;
    const QRect area = QRect(view.frame_origin, painting.size()).adjusted(-reach, -reach, reach, reach);
    QImage band(area.size(), QImage::Format_ARGB32_Premultiplied);
    band.fill(Qt::transparent);
    {
        QPainter p(&band);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF at(view.frame_origin - area.topLeft());
        for (const QPointF& u : OFFSETS)
            p.drawImage(QRectF(at + u * shift, QSizeF(painting.size())), painting);
        // Painted over one another the copies' alpha is the same whatever
        // their colour: black now is black copies then.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(band.rect(), Qt::black);
    }
    auto texture = std::make_shared<Texture>();
    texture->path = S("outline:") + key;
    texture->serial = next_texture_serial();
    texture->size = QSize(int(std::ceil(source.size.width() * dpr)), int(std::ceil(source.size.height() * dpr)));
    texture->used = area;
    texture->image = band;
    texture->origin = area.topLeft();
    source.band = std::move(texture);
}

void OutlinePass::draw_mask(Canvas& canvas, const QString& key) const
{
    const auto it = sources.find(key);
    if (it == sources.end() || !it->second.band)
        return;
    // Unscaled: the band lands on the device pixels it was made for.
    const Texture& band = *it->second.band;
    canvas.draw_texture(band, QRectF(QPointF(0, 0), QSizeF(band.size) / it->second.dpr));
}

bool OutlinePass::settling() const
{
    return std::any_of(sources.begin(), sources.end(), [](const auto& entry) { return entry.second.pending; });
}

// ---- The renderer's side ------------------------------------------------

void PortraitRenderer::sync_outline_pass(const QStringList& order, QSize size, qreal dpr)
{
    outline_pass->sync(*this, order, size, dpr);
}

void PortraitRenderer::draw_mask(Canvas& canvas, const QString& key)
{
    outline_pass->draw_mask(canvas, key);
}

bool PortraitRenderer::outline_settling() const
{
    return outline_pass->settling();
}

QImage PortraitRenderer::settled_image(QSize size)
{
    QImage image = render_image(size);
    if (outline_settling())
        image = render_image(size);
    return image;
}

bool PortraitRenderer::borrow_surface(const Step& step, Surface& surface) const
{
    if (!mask_owner)
        return false;
    const auto it = mask_owner->surfaces.constFind(step.id);
    if (it == mask_owner->surfaces.constEnd())
        return false;
    const Surface& theirs = *it;
    if (theirs.hash != step.hash || theirs.image.isNull() || theirs.origin != surface.origin ||
        theirs.image.size() != surface.image.size())
        return false;
    for (int y = 0; y < surface.image.height(); ++y)
        std::memcpy(surface.image.scanLine(y), theirs.image.constScanLine(y), size_t(surface.image.width()) * 4);
    return true;
}
