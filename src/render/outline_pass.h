#pragma once

#include "render/texture.h"

#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <vector>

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
// paints just that key as its owner does. The band is that painting in black
// with its own alpha, painted eight times, shifted by the radius in each
// direction of OFFSETS, just beneath what it rings. The eight copies are
// laid over one another once, when the source is rendered, each at its exact
// fractional offset with bilinear filtering, and repaints paint that one image.
//
// A look handed to the sources is rendered on the repaint after the one that
// handed it, and that one follow-up repaint is requested from the owner;
// until then the previous pictures are painted. The follow-up hands nothing
// new, so the pass settles and never loops.
class OutlinePass {
public:
    // The source alpha, in 0..1 with a margin, and its tables, that a band
    // is made from; kept with the band to be reused.
    struct Planes {
        int width = 0, height = 0, reach = 0; // of the painting, and the band's margin
        double shift = 0;
        std::vector<quint8> kind; // per row and block of 16 columns: empty, partly or fully covered
        std::vector<float> alpha;
        std::vector<int> lo, hi;  // per row, the columns that may be non-zero
    };
    struct Source {
        std::unique_ptr<PortraitRenderer> view;
        QSize size;           // widget size handed with the look
        bool pending = false; // handed a look it has not rendered yet
        TexturePtr band;      // the eight copies in black, cropped to their pixels; null when empty
        quint64 rendered = 0; // the view's frame serial `band` was made from
        qreal dpr = 1;        // device pixels per widget pixel of `band`
        QSize made_for;       // widget size `band` was made for
        std::vector<quint8> alpha; // the alpha of the painting `band` was made from, row by row
        std::vector<quint8> changed_rows; // per row of `alpha`, whether the last painting changed it
        std::vector<quint8> changed_runs; // per row of `alpha` and run of 16 pixels, the same
        Planes planes;
        QImage band_image; // the pixels of `band`, shared with it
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
};
