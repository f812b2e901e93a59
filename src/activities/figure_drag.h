#pragma once

#include <QPointF>
#include <functional>

class FigureSurface;
class QEvent;

// Taking a figure of a surface by mouse or touch and moving it: a press
// takes the topmost item under it, at the offset it was taken, a motion
// moves its centre (kept 0.04 to 0.96 across and 0.06 to 0.94 down), a
// release lets go. The page says what its figures are.
class FigureDrag {
public:
    // Items that can be taken, first ones bottom.
    std::function<int()> count;
    // Item i's centre, in units of the surface.
    std::function<QPointF(int)> centre;
    // Item i was moved to this centre.
    std::function<void(int, QPointF)> moved;
    // Item i was let go.
    std::function<void(int)> released;

    // A pointer event of `surface`; true when it was consumed.
    bool input(FigureSurface* surface, QEvent* event);
    // The item held, -1 for none.
    int held() const { return held_; }
    void reset() { held_ = -1; }

private:
    int held_ = -1;
    QPointF offset_;
};
