#pragma once

#include "recipe/look.h"
#include "render/portrait_view.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QPainter;
class PortraitFigure;

// Renders the pictures of figures and thumbnails through one renderer, a
// few per turn of the event loop: they share its artwork caches, and a page
// with many heavy figures opens at once while its pictures arrive.
class FigurePainter : public QObject {
    Q_OBJECT
public:
    explicit FigurePainter(QObject* parent = nullptr);
    // The settled picture of `look`, `size` logical pixels at `dpr`.
    QImage render(const Look& look, QSize size, qreal dpr);
    // Asks for the figure's picture at its current size.
    void request(PortraitFigure* figure);
    int pending() const { return int(queue_.size()); }

private:
    PortraitRenderer renderer_;
    QList<QPointer<PortraitFigure>> queue_;
    bool scheduled_ = false;
    void run();
};

// A portrait that keeps its picture: the look of a figure never changes, so
// it is rendered again only when the figure's size or pixel ratio does.
// Dragging figures about then costs a blit per figure, not a repaint of
// every layer.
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
};
