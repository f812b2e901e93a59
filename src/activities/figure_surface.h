#pragma once

#include "recipe/look.h"
#include "render/look_pictures.h"
#include "render/portrait_view.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QPainter;
class PortraitFigure;

// Renders the pictures of figures, thumbnails and exported figures beside
// the interface thread, through the few renderers of its LookPictures that
// every thumbnail, figure and exported figure shares: they share their
// artwork caches, and neither loading artwork nor rendering a heavy look
// holds up the window. Each look crosses over as a copy of the Look, which
// shares its data with the original: a heavy look is neither written out
// as text nor held twice while its picture is on the way.
class FigurePainter : public QObject {
    Q_OBJECT
public:
    explicit FigurePainter(QObject* parent = nullptr);
    ~FigurePainter() override;
    // The settled picture of `look`, `size` logical pixels at `dpr`, handed
    // to `done` on this thread; dropped if `context` is gone by then.
    void render(const Look& look, QSize size, qreal dpr, QObject* context,
                std::function<void(const QImage&)> done);
    // Asks for the figure's picture at its current size.
    void request(PortraitFigure* figure);
    // Pictures asked for and not yet delivered.
    int pending() const { return pictures_->pending(); }

private:
    LookPictures* pictures_;
    // Figures with a picture on the way; an entry whose figure is gone
    // counts for nothing (a new figure may come at the same address).
    QHash<const PortraitFigure*, QPointer<PortraitFigure>> asked_;
};

// `kept` may be shared with a record that outlives the widget (a cast item),
// so a page rebuilt around the same figure does not render it again. With a
// painter the picture is rendered by it, later; until then the figure shows
// its last picture stretched, or nothing.
class PortraitFigure : public PortraitView {
    Q_OBJECT
public:
    explicit PortraitFigure(const Look& look, std::shared_ptr<QImage> kept = {},
                            FigurePainter* painter = nullptr, QWidget* parent = nullptr);
    // The kept picture; without a painter it is rendered at once when it is
    // missing or stale, with one it is asked for.
    const QImage& picture();
    // The kept picture is for the figure's current size.
    bool ready() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class FigurePainter;
    std::shared_ptr<QImage> picture_;
    QPointer<FigurePainter> painter_;
};

// The part of a picture that is not fully transparent, in its logical
// pixels; empty when there is none.
QRect used_rect(const QImage& picture);

// A sticker: its vector picture stretched to the widget's size with its
// proportions kept, centred, kept as a picture like a figure's.
class StickerFigure : public QWidget {
    Q_OBJECT
public:
    explicit StickerFigure(const QString& svg_path, std::shared_ptr<QImage> kept = {},
                           QWidget* parent = nullptr);
    const QString path;
    const QImage& picture();
    // Paints the picture into `target`, proportions kept and centred.
    static void draw(QPainter& painter, const QString& svg_path, const QRectF& target);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<QImage> picture_;
};

// The area on which the room and the stage place their figures: a filled
// rectangle that clips its children, paints its scene beneath them and takes
// every pointer event itself.
class FigureSurface : public QWidget {
    Q_OBJECT
public:
    explicit FigureSurface(QWidget* parent = nullptr);

    QColor fill = QColor(0xf3ebd8);
    // Painted beneath the children, in surface pixels.
    std::function<void(QPainter&, QSize)> draw;
    // Painted over the children (the ring of the one selected).
    std::function<void(QPainter&, QSize)> draw_over;
    // Pointer events; true when the event was consumed.
    std::function<bool(QEvent*)> input;
    // Called whenever the surface changes size.
    std::function<void()> arrange;

    // The figures and stickers in stacking order, bottom first.
    QList<QPointer<QWidget>> items;
    void add_item(QWidget* item);
    // Item i, or null when there is none (any more).
    QWidget* item(qsizetype i) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Above every item, letting every pointer event through; paints draw_over.
    QWidget* over_ = nullptr;
};
