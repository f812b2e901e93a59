#pragma once

#include "render/texture.h"

#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>

class Canvas;
class PortraitRenderer;

// The eight directions of the outline band, in the order they are painted.
// The diagonals are 0.707, not the exact root of one half.
extern const std::array<QPointF, 8> OFFSETS;

// Width of the band in widget pixels for a view of `size`: it grows with the
// canvas from 1 to at most 4 pixels; the zoom does not enter.
double outline_radius(QSize size);

// Rings every layer ("layer") or the whole figure ("whole") with a dark band.
// Each ringed key has an outline source: a second renderer in mask mode that
// paints just that key as its owner does, kept as a black picture with the
// painting's alpha. The band is that picture painted eight times, shifted by
// the radius in each direction of OFFSETS, just beneath what it rings.
//
// A look handed to the sources is rendered on the repaint after the one that
// handed it, and that one follow-up repaint is requested from the owner;
// until then the previous pictures are painted. The follow-up hands nothing
// new, so the pass settles and never loops.
class OutlinePass {
public:
    struct Source {
        std::unique_ptr<PortraitRenderer> view;
        QSize size;           // widget size handed with the look
        bool pending = false; // handed a look it has not rendered yet
        TexturePtr picture;   // black with the view's alpha, cropped to its pixels; null when empty
        quint64 rendered = 0; // the view's frame serial `picture` was made from
    };

    // Layer key or "whole" → its source.
    std::map<QString, Source> sources;
    // The scope the sources were made for.
    QString mode = QStringLiteral("off");
    // Hash of the look and size last handed to the sources; 0 for none.
    quint64 signature = 0;

    // Brings the sources up to the owner's look for this repaint (`order` is
    // its layer order, `size` its widget size).
    void sync(PortraitRenderer& owner, const QStringList& order, QSize size, qreal dpr);
    // The band of `key` under the canvas transform from widget pixels to
    // device pixels; nothing when `key` has no source.
    void draw_mask(Canvas& canvas, const QString& key) const;
    bool settling() const;

private:
    void render(const QString& key, Source& source, qreal dpr);

    QSize widget; // the owner's size at the last sync
};
