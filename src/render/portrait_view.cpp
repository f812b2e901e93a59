#include "render/portrait_view.h"

#include <QPainter>

PortraitView::PortraitView(QWidget* parent) : QWidget(parent)
{
    request_repaint = [this] { update(); };
}

QPointF PortraitView::model_point(QPointF widget_point) const
{
    return PortraitRenderer::model_point(widget_point, size());
}

QImage PortraitView::preview_image()
{
    return render_image(size());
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
