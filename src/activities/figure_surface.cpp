#include "activities/figure_surface.h"

#include <QPainter>
#include <QPaintEvent>

PortraitFigure::PortraitFigure(const Look& look_copy, QWidget* parent) : PortraitView(parent)
{
    look = look_copy;
    background = false;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The renderer asks again when something it paints has caught up.
    request_repaint = [this] {
        picture_ = QImage();
        update();
    };
}

const QImage& PortraitFigure::picture()
{
    const qreal dpr = devicePixelRatioF();
    const QSize device = (QSizeF(size()) * dpr).toSize();
    if (picture_.size() != device || picture_.devicePixelRatio() != dpr) {
        picture_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(dpr);
        picture_.fill(Qt::transparent);
        QPainter p(&picture_);
        paint(p, size());
    }
    return picture_;
}

void PortraitFigure::paintEvent(QPaintEvent*)
{
    if (size().isEmpty())
        return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), picture());
}

FigureSurface::FigureSurface(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMinimumHeight(210);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void FigureSurface::add_item(QWidget* item)
{
    item->setParent(this);
    item->show();
    items.append(item);
}

bool FigureSurface::event(QEvent* e)
{
    if (input && input(e)) {
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

void FigureSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), fill);
    if (draw)
        draw(p, size());
}

void FigureSurface::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (arrange)
        arrange();
}
