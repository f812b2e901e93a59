#pragma once

#include "recipe/mark.h"
#include "render/stamp.h"
#include "render/texture.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <vector>

// The rasterised ink of one layer, kept from repaint to repaint. Its key is
// the layer's non-edge marks, every field the rasteriser reads and every
// point, in order; the picture is always exactly that of stamping them all
// into a fresh image, but it is rebuilt only as far as it has to be:
// - nothing when the marks are as before;
// - only the newest mark, over a kept image of all the others, when the
//   others are unchanged (a stroke being drawn, a point dragged);
// - nothing but a copy when the newest mark is taken away (a stroke undone);
// - only the dabs of the new points when the newest brush-walk mark grew at
//   its end, so a point added to a stroke costs the same on an empty layer
//   and on one with a thousand marks.
class InkLayer {
public:
    // Brings the image up to date with a layer's marks (edge marks are passed
    // over) and returns its texture; null when no mark is drawn.
    const Texture* update(const QList<Mark>& marks);

    // What update(marks) would do, reckoned without doing it: its pixel
    // work (pixel_work.h), whether it stamps every mark from nothing, and
    // whether it only adds the dabs of points appended to the newest stroke
    // (with, for a mirrored one, its mirrored pass again).
    struct Plan {
        long long work = 0;
        bool whole = false;
        bool growing = false;
    };
    Plan plan(const QList<Mark>& marks) const;

    // The straight-alpha image the texture was made from.
    const QImage& image_now() const { return image; }
    // The texture of the marks last drawn; null when none is drawn.
    const Texture* texture_now() const { return texture.get(); }
    // Rebuilds from an empty image so far: a change below the newest mark.
    int rebuilds() const { return rebuild_count; }

private:
    struct Seen {
        StampMark settings; // its `points` are not used: see `points`
        QString color_text; // the "color" that settings.color was read from
        // A share of the mark's points. While the renderer holds it, the
        // look cannot change these points in place (a change detaches), so
        // the same data pointer means the same points.
        QList<QPointF> points;
        quint64 points_hash = 0;
        quint64 hash = 0; // settings and points
    };

    void draw_newest(const Seen& newest);

    std::vector<Seen> seen; // the marks the image shows
    QImage image;           // every mark of `seen`
    QImage base;            // every mark of `seen` but the newest, while `base_ok`
    bool base_ok = false;
    QImage
        unmirrored; // `base` and the newest's unmirrored pass, while the newest is a mirrored walk
    TexturePtr texture;
    int rebuild_count = 0;
};
