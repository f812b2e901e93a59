#pragma once

#include "render/portrait_renderer.h"

#include <QWidget>

// The widget that shows a look: a thin host for PortraitRenderer that
// forwards its size and paint events. The view fields (`look`,
// `background`, `mask_key`, ...) are the renderer's.
class PortraitView : public QWidget, public PortraitRenderer {
    Q_OBJECT
public:
    explicit PortraitView(QWidget* parent = nullptr);

    using PortraitRenderer::model_point;
    // A widget point to model space, for this widget's current size.
    QPointF model_point(QPointF widget_point) const;
    // What the view shows once its outlines have caught up, as a transparent
    // premultiplied image.
    QImage preview_image();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
