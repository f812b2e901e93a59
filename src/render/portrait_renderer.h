#pragma once

#include "recipe/look.h"
#include "render/canvas.h"
#include "render/ink.h"
#include "render/texture.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>
#include <functional>
#include <optional>
#include <memory>
#include <span>
#include <vector>

class QPainter;
class Canvas;
class OutlinePass;

// The layers, drawn first to last. "visual" is not among them: it is painted
// after all of them.
extern const QStringList ORDER;

// Paints one look into any QPainter target of any size. Knows nothing of
// widgets, so it runs headless in tests, benchmarks and pinbloom-tool.
// It never changes the look it was handed; its caches only save work.
class PortraitRenderer {
public:
    PortraitRenderer();
    virtual ~PortraitRenderer();
    PortraitRenderer(const PortraitRenderer&) = delete;
    PortraitRenderer& operator=(const PortraitRenderer&) = delete;

    // Fields set by the hosts; ask for a repaint after changing any of them.
    Look look;
    bool background = true;
    QString mask_key;
    QString nodes_for;
    QList<QPair<int, int>> selected_nodes; // (edge-mark index, vertex index)
    QString custom_key = QStringLiteral("fringe");
    bool custom_axis = false;
    bool custom_points = false;
    QList<QPointF> custom_preview; // part space
    bool preview_mirror = false;
    QList<QPointF> selection_loop; // model space

    // The whole repaint pipeline into `painter`, for a target of `size` pixels.
    void paint(QPainter& painter, QSize size);
    // The same pipeline into a new transparent premultiplied image.
    QImage render_image(QSize size);
    // render_image once the outline pass has caught up: what a host that
    // repaints on request would show after its follow-up repaint. Every
    // picture handed to the user (photo, thumbnail, file) comes from here.
    QImage settled_image(QSize size);
    // Whether a repaint sets every pixel of its target opaque (an opaque
    // background colour fills it first), so nothing beneath need be drawn.
    bool covers_target() const;

    QTransform base_transform(QSize size) const;
    QPointF model_point(QPointF widget_point, QSize size) const;
    QTransform layer_transform(const QString& key) const;
    QTransform limb_transform(const QString& key) const;
    QRectF part_rect(const QString& key) const;
    QTransform part_transform(const QString& key) const;
    // The layer order of the current look ("lashFront" applied).
    QStringList layer_order() const;

    // Hair handles in model space; empty until the layer has been painted.
    QList<QPointF> hair_handles(const QString& key) const;
    QHash<QString, QList<QPointF>> base_handle_positions;

    // Called when the renderer needs one more repaint after the next frame
    // (the outline pass has new masks to render). May be empty.
    std::function<void()> request_repaint;
    // True while the outline pass holds a look it has not rendered yet: the
    // next repaint paints different outlines.
    bool outline_settling() const;

    // Set by a host that repaints on request (the editor's preview). When a
    // repaint must build much ink whole (a look just loaded, imported or
    // taken from the gallery), that ink is made beside the interface thread:
    // the layers are painted without it meanwhile, and `request_repaint` is
    // called once it is ready. What was being made for marks the look no
    // longer holds is dropped. settled_image always waits for it.
    bool ink_beside = false;
    // The same holds for the mask of a custom outline: what is judged too
    // much to make at once (pixel_work.h) is made beside, the layer showing
    // the mask it had meanwhile (or nothing, when it had none).
    // Whether ink or outline masks of the look are being made beside.
    bool ink_pending() const;
    // Called whenever ink_pending() changes.
    std::function<void()> ink_pending_changed;
    // Called on the worker thread as it starts to make ink or a mask beside;
    // tests hold the worker there.
    std::function<void()> ink_worker_starts;
    // Makes, here and now, the ink and masks still being made beside.
    void finish_ink();

    // Set by a host while the user drags the zoom (the editor's zoom slider
    // held down). A repaint whose look differs from the one last composed
    // only in "zoom" then lays that frame's layer pictures, scaled smoothly
    // to the new zoom, over the background, instead of painting every layer
    // again; a frame whose layers reach its edge is not shrunk (what lay
    // beyond it would be missing), and composes instead. The host clears it
    // and repaints when the drag ends, and that repaint composes exactly.
    // render_image and settled_image never take this way.
    bool quick_zoom = false;

    // Set on the outline sources only: the view whose outline this one
    // paints. Its artwork and its already painted layers are borrowed, so a
    // source loads nothing twice and repaints what the owner has not.
    PortraitRenderer* mask_owner = nullptr;

    // Custom outlines. The layer's edge marks, in stored order.
    QList<Mark> part_edges(const QString& key) const;
    // The artwork a custom outline of the layer clips: `assets/`, then
    // `assets/contours/`, else a transparent 400 x 330 stand-in. No hair
    // colour suffix.
    const Texture& source_texture(const QString& key);
    // Outlines traced from the `custom_key` layer's artwork (the view's own
    // look decides which file), traced once per file; empty without artwork.
    QList<Mark> seed_edges(const Look& look);
    // `source` cut to the inside of `marks` and filled, where the artwork is
    // empty, with a colour found in it (or the last mark's "fill").
    TexturePtr masked_texture(const QString& key, const Texture& source, const QList<Mark>& marks);

    // The artwork `assets/<name>.png` (or a sticker by its full path), loaded
    // once: the same name always yields the same texture object. Null while
    // the file does not exist; the check is repeated on every call.
    const Texture* texture(const QString& name);

private:
    friend class OutlinePass;

    struct Step {
        enum Kind { BACKGROUND, MASK, LAYER, BG, VISUAL } kind;
        QString key;
        QString id;
        quint64 hash = 0;
        QRect bounds = {};
        // Set when the step is one unscaled texture (see Canvas::sole_blit);
        // valid only during the composition that measured it.
        Canvas::Blit blit = {};

        // Whether this step measured what `other` did.
        bool same_as(const Step& other) const { return id == other.id && hash == other.hash; }
    };
    // A step's painting at the frame's resolution, cropped to the pixels it
    // touches. Rebuilt when the step's measured hash changes.
    struct Surface {
        quint64 hash = 0;
        QImage image; // over `pixels`
        QPoint origin;
        // Kept from repaint to repaint and grown only, so that a step whose
        // size changes on every repaint (a zoom drag) does not ask the system
        // for fresh pages each time.
        std::vector<uint32_t> pixels;
        // The texture whose pixels alone the image holds, laid at `blit_at`
        // (see Canvas::sole_blit); 0 when it was painted.
        quint64 blit_serial = 0;
        QPoint blit_at;

        // Whether the image holds the pixels of exactly `bounds`.
        bool covers(const QRect& bounds) const
        {
            return !image.isNull() && origin == bounds.topLeft() && image.size() == bounds.size();
        }
    };

    QImage& compose(QSize size, qreal dpr);
    // What one composition is for: the widget size, its device pixel ratio
    // and device pixels, and whether the frame is filled with `bg`.
    struct Pass {
        QSize size;
        qreal dpr;
        QSize device;
        bool fill;
        QColor bg;
    };
    // The phases of `compose`, in its order.
    void measure_steps(std::vector<Step>& steps, const Pass& pass);
    void place_frame(const std::vector<Step>& steps, QSize device);
    size_t unchanged_steps(const std::vector<Step>& steps) const;
    static bool same_prefix(const std::vector<Step>& a, const std::vector<Step>& b, size_t n);
    const Surface& surface_for(const Step& step, const Pass& pass, QRegion* damage = nullptr);
    static const Step* sole_painted_step(const std::vector<Step>& steps);
    bool borrow_into_frame(const Step& step);
    bool lays_dirty_rects_only(const std::vector<Step>& steps, size_t changed) const;
    QRegion dirty_rects(const std::vector<Step>& steps, size_t changed, const Pass& pass);
    void lay_dirty_rects(const QRegion& dirty, const std::vector<Step>& steps, const Pass& pass);
    void lay_steps(const std::vector<Step>& steps, size_t changed, const Pass& pass);
    void keep_snapshot(const std::vector<Step>& steps, size_t count);
    void lay_background(const Step& step, const Pass& pass);
    // The quick_zoom repaint; false, painting nothing, where it does not apply.
    bool paint_zoomed(QPainter& painter, QSize size, qreal dpr);
    std::vector<Step> steps_for(QSize size) const;
    void run_step(Canvas& canvas, const Step& step, QSize size, qreal dpr);
    QString variant(const QString& key) const;

    void draw_layer(Canvas& canvas, const QString& key);
    bool draw_custom_layer(Canvas& canvas, const QString& key);
    void draw_ink(Canvas& canvas, const QString& key);
    // Rebuilds the ink of layers that need it whole side by side, before the
    // repaint's steps (which then find it up to date).
    void prepare_ink();
    void draw_mask(Canvas& canvas, const QString& key);
    void draw_pattern(QPainter& painter, QSize size);
    void sync_outline_pass(const QStringList& order, QSize size, qreal dpr);
    // The painting of a surface of `mask_owner` built from exactly what
    // `step` measured, over `size` pixels from device pixel `origin`; null
    // when the owner has none.
    const QImage* borrowable(const Step& step, QPoint origin, QSize size) const;
    void draw_overlays(QPainter& painter, QSize size);
    // A vertex number of the overlays, drawn once per device pixel ratio;
    // `offset` is where the image's corner sits from the label's origin.
    struct Label {
        QImage image;
        QPoint offset;
    };
    const Label& vertex_label(int number, qreal dpr);
    QHash<quint64, Label> labels;
    // A handle or vertex dot (kind) at the part or model point `at`, shaped
    // by `to_widget`, stamped from a picture kept per shape.
    void stamp_dot(QPainter& painter, int kind, const QTransform& to_widget, QPointF at);
    struct DotKey {
        int kind;
        double m11, m12, m21, m22;
        bool operator==(const DotKey&) const = default;
    };
    struct Dot {
        DotKey key;
        QImage image;
        QPoint corner; // of the picture, from the dot's centre, device pixels
    };
    std::vector<Dot> dots;

    void draw_extra(Canvas& canvas, const QString& key, const QString& v);
    void draw_lashes(Canvas& canvas, const QString& v);
    void draw_accessory(Canvas& canvas, const QString& v);
    void draw_split(Canvas& canvas, const QString& key, const Texture& texture);
    void draw_hand_thickness(Canvas& canvas, const Texture& texture);

    void draw_hair(Canvas& canvas, const QString& key, const QString& form, const QRectF& rect,
                   double hue, bool front);
    void draw_hair_texture(Canvas& canvas, const QString& key, std::span<const FanSource> textures,
                           const QRectF& rect);
    bool draw_masked_hair(Canvas& canvas, const QString& key, std::span<const FanSource> textures,
                          const QRectF& rect);
    // The eight-triangle fan of `textures` over `rect`, its handles on the
    // corners and side midpoints of `used`; moved by the look's warp only
    // when `warped`.
    void draw_fan_over(Canvas& canvas, const QString& key, std::span<const FanSource> textures,
                       const QRectF& rect, const QRect& used, bool warped);
    QRect hair_bound(const Texture& texture);

    // Per layer: the mask of its edge marks, keyed by their signature, and
    // the masked textures made with it, by source texture serial. A change
    // of the marks drops that layer's textures; nothing else is evicted.
    struct MaskJob;
    struct EdgeImage {
        quint64 signature = 0;
        QImage mask;
        QHash<quint64, TexturePtr> textures;
        // The mask of other marks being made beside, if any.
        std::shared_ptr<MaskJob> pending;
    };
    // A mask made beside has come (or was made here by finish_ink).
    void take_mask(const QString& key, const std::shared_ptr<MaskJob>& job, QImage mask);
    // Makes, here and now, the masks still being made beside.
    void finish_masks();
    QHash<QString, EdgeImage> edge_images;
    // Sources of masked textures reduced to 400 x 330, by texture serial,
    // with the colour found straight below the centre of their used rect.
    struct SourceImage {
        QImage image;
        std::optional<QRgb> fill;
    };
    QHash<quint64, SourceImage> source_images;
    // Traced seed outlines by artwork path.
    QHash<QString, QList<Mark>> seed_cache;
    TexturePtr empty_source;
    // Artwork by file name (or sticker path); never evicted.
    QHash<QString, TexturePtr> texture_cache;
    // Used rect of each hair texture, by its file path.
    QHash<QString, QRect> hair_bounds;
    // Rasterised ink by layer key; see InkLayer. Never dropped.
    QHash<QString, InkLayer> ink_cache;
    // Ink made beside (see ink_beside): layers handed to a worker together,
    // and the way its result comes back to this renderer's thread.
    struct InkBatch;
    struct InkMailbox;
    // A layer being made beside: the marks it was handed and its batch,
    // numbered by `ink_generation` when handed out.
    struct InkWaiting {
        int generation = 0;
        QList<Mark> marks;
        std::shared_ptr<InkBatch> batch;
        bool whole = true; // made from nothing, so nothing is shown meanwhile
    };
    // A layer handed out: made from `from` (an empty layer, or a copy of
    // the one shown) up to `marks`.
    struct InkHandout {
        QString key;
        QList<Mark> marks;
        InkLayer from;
        bool whole = true;
    };
    QHash<QString, InkWaiting> ink_waiting;
    int ink_generation = 0;
    std::shared_ptr<InkMailbox> ink_mailbox;
    // Hands these layers to a worker.
    void make_ink_beside(std::vector<InkHandout> layers);
    // The way results made beside come back to this renderer's thread.
    const std::shared_ptr<InkMailbox>& beside_mailbox();
    // An object of this renderer's thread that lives until the renderer
    // closes its mailbox: continuations of work beside run in its context.
    QObject* beside_context();
    // A batch is done: its layers whose marks the look still holds are taken.
    void take_ink(const std::shared_ptr<InkBatch>& batch);
    // No result is delivered to this renderer any more.
    void close_ink_mailbox();
    // Hair samples by layer key; see FanSamples.
    QHash<QString, FanSamples> hair_samples;
    // Keyed by step id; see Surface.
    QHash<QString, Surface> surfaces;
    // The composed frame and the steps it was composed from. A normal view's
    // frame covers the whole target; in mask mode it is cropped to the pixels
    // the steps touch and sits at `frame_origin` (device pixels).
    QImage frame;
    QPoint frame_origin;
    QSize frame_device; // the target's device pixels `frame` was composed for (mask mode)
    std::vector<Step> frame_steps;
    // The look, widget size and device pixel ratio `frame` was composed for
    // (normal views only).
    Look composed_look;
    QSize composed_size;
    qreal composed_dpr = 0;
    // Counts the compositions that changed `frame`.
    quint64 frame_serial = 0;
    // The frame as it stood after the first `snapshot_count` steps of
    // `snapshot_steps`, kept just below the step that changed last, so that
    // while one layer changes repaint after repaint the layers beneath it are
    // not composed again. Restoring it is exact: it is those very pixels.
    QImage snapshot;
    std::vector<Step> snapshot_steps;
    size_t snapshot_count = 0;
    // The frame's background with its pattern, as the first step paints it,
    // and that step's hash; null while there is no pattern to keep.
    QImage backdrop;
    quint64 backdrop_hash = 0;
    // The off-screen outline sources; see OutlinePass.
    std::unique_ptr<OutlinePass> outline_pass;
};
