/*
 * Lays widgets out from left to right and starts a new line when the next one no longer fits the
 * width. One pass does both the measuring and the placing: heightForWidth runs it on a rectangle
 * of the asked width, and setGeometry runs it on the real one and moves the items, so the reported
 * height agrees with the placement. The layout owns the items it holds and deletes those left at
 * its end.
 */
#include "editor/flow_layout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt gives up ownership of the item and returns null once the list is empty, which ends
    // the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

int FlowLayout::count() const
{
    return int(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    // One line holding everything is the natural size; the height for the
    // actual width comes from heightForWidth.
    const QMargins m = contentsMargins();
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        // The gap counts only between shown items: three items 40 wide with a spacing of 6 give
        // 132.
        width += s.width() + (shown ? spacing() : 0);
        height = std::max(height, s.height());
        ++shown;
    }
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const
{
    // Narrow enough for the widest single item: everything else can wrap.
    QSize size;
    // arrange places items by their size hint, so the hint counts here beside the minimum.
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize().expandedTo(item->sizeHint()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    int x = area.x();
    int y = area.y();
    int line_height = 0;
    bool any = false;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint().boundedTo(item->maximumSize());
        // An item wider than the area is cut to the area's width, and a collapsed area still
        // counts as 1 wide.
        const int w = std::min(s.width(), std::max(area.width(), 1));
        // Wrap unless this is the first item of the line.
        if (x > area.x() && x + w > area.x() + area.width()) {
            // In an area 100 wide with a gap of 6, a third item 40 wide would run from 92 to 132,
            // so it moves down.
            x = area.x();
            y += line_height + gap;
            line_height = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), QSize(w, s.height())));
        x += w + gap;
        line_height = std::max(line_height, s.height());
        any = true;
    }
    const QMargins m = contentsMargins();
    // The last line adds no gap below it; with nothing shown only the margins remain.
    return (any ? y + line_height - area.y() : 0) + m.top() + m.bottom();
}
