/*
 * Turns mouse and touch events into one press, move, release or cancel, and drags the item that
 * the press took. Positions are divided by the surface's size, so the callbacks work in fractions
 * of it. The held index and the offset last from the press to the release.
 */
#include "activities/figure_drag.h"

#include "activities/figure_surface.h"

#include <QMouseEvent>
#include <QTouchEvent>
#include <algorithm>

bool FigureDrag::input(FigureSurface* surface, QEvent* e)
{
    if (!surface)
        return false;
    enum { PRESS, MOVE, RELEASE, CANCEL } kind;
    QPointF p;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton)
            return false;
        kind = e->type() == QEvent::MouseButtonRelease ? RELEASE : PRESS;
        p = m->position();
        break;
    }
    case QEvent::MouseMove:
        kind = MOVE;
        p = static_cast<QMouseEvent*>(e)->position();
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* t = static_cast<QTouchEvent*>(e);
        // Without a point there is no position to use; the event is consumed and the held item
        // stays as it is.
        if (t->points().isEmpty())
            return true;
        kind = e->type() == QEvent::TouchBegin ? PRESS : e->type() == QEvent::TouchEnd ? RELEASE : MOVE;
        p = t->points().first().position();
        break;
    }
    case QEvent::TouchCancel:
        kind = CANCEL;
        break;
    default:
        return false;
    }

    // At least 1 each way, so a surface without a size does not divide by zero.
    const QSizeF box(std::max(1, surface->width()), std::max(1, surface->height()));
    const QPointF unit(p.x() / box.width(), p.y() / box.height());
    const int placed = count ? count() : 0;

    if (kind == PRESS) {
        held_ = -1;
        for (int i = int(surface->items.size()) - 1; i >= 0; --i) {
            QWidget* child = surface->items[i];
            if (child && i < placed && QRectF(child->geometry()).contains(p)) {
                held_ = i;
                // With the centre at 0.50 and the press at 0.45 the offset is 0.05; a move to 0.60
                // then puts the centre at 0.65, without a jump.
                offset_ = centre(i) - unit;
                break;
            }
        }
    } else if (kind == MOVE) {
        if (held_ < 0 || held_ >= placed)
            return true;
        const QPointF next = unit + offset_;
        moved(held_, QPointF(std::clamp(next.x(), 0.04, 0.96), std::clamp(next.y(), 0.06, 0.94)));
    } else if (kind == RELEASE) {
        const int let_go = held_;
        // Cleared before the callback, so held() already gives -1 inside released.
        held_ = -1;
        if (let_go >= 0 && released)
            released(let_go);
    } else {
        // A cancelled touch lets go without calling released.
        held_ = -1;
    }
    return true;
}
