/*
 * Paints the whole look at the widget's current size, and queues another repaint when the renderer
 * asks or the size changes.
 */
#include "render/portrait_view.h"

#include <QPainter>
#include <QTimer>

// The widget is the timer's context, so destroying it cancels a repaint still queued.
PortraitView::PortraitView(QWidget* parent) : QWidget(parent)
{
    // Asked for while painting; the follow-up comes once this frame is out.
    request_repaint = [this] { QTimer::singleShot(0, this, qOverload<>(&QWidget::update)); };
}

QPointF PortraitView::model_point(QPointF widget_point) const
{
    return PortraitRenderer::model_point(widget_point, size());
}

QImage PortraitView::preview_image()
{
    return settled_image(size());
}

void PortraitView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, size());
}

void PortraitView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}
