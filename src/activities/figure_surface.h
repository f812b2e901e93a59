#pragma once

#include "recipe/look.h"
#include "render/portrait_view.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPainter;

// A portrait that keeps its picture: the look of a figure never changes, so
// it is rendered again only when the figure's size or pixel ratio does.
// Dragging figures about then costs a blit per figure, not a repaint of
// every layer.
class PortraitFigure : public PortraitView {
    Q_OBJECT
public:
    explicit PortraitFigure(const Look& look, QWidget* parent = nullptr);
    // The kept picture, rendered first if it is missing or stale.
    const QImage& picture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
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

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
