#include "editor/virtual_list.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Rows made at least, so that a list not laid out yet shows its first
// items all the same.
constexpr int MIN_ROWS = 12;

} // namespace

VirtualList::VirtualList(QScrollArea* scroll, int count, int buttons, QWidget* parent)
    : QWidget(parent), scroll_(scroll), count_(std::max(0, count)), buttons_(std::max(1, buttons))
{
    set_cell_size(0, cell_height_, gap_);
    if (scroll_) {
        connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &VirtualList::place_rows);
        scroll_->viewport()->installEventFilter(this);
    }
}

VirtualList::~VirtualList() = default;

void VirtualList::set_cell_size(int cell_width, int cell_height, int gap, bool stretch)
{
    stretch_ = stretch;
    cell_width_ = std::max(0, cell_width);
    cell_height_ = std::max(1, cell_height);
    gap_ = std::max(0, gap);
    columns_ = columns_for(width());
    const int rows = (count_ + columns_ - 1) / columns_;
    setFixedHeight(rows == 0 ? 0 : rows * pitch() - gap_);
}

int VirtualList::columns_for(int width) const
{
    if (cell_width_ == 0)
        return 1;
    const int fit = std::max(1, (width + gap_) / (cell_width_ + gap_));
    // Cells that share the width fill it even when they are few.
    return stretch_ ? std::clamp(count_, 1, fit) : fit;
}

QWidget* VirtualList::cell_of(int item) const
{
    const int k = item - first_;
    return k >= 0 && k < shown_ ? cells_[k] : nullptr;
}

bool VirtualList::locate(const QWidget* widget, int& item, int& button_index) const
{
    for (int k = 0; widget && k < shown_; ++k)
        for (int b = 0; b < buttons_; ++b)
            if (button(cells_[k], b) == widget) {
                item = first_ + k;
                button_index = b;
                return true;
            }
    return false;
}

void VirtualList::place_rows()
{
    // A list not shown yet is filled all the same; one hidden is a page
    // replaced, on its way out.
    const bool replaced = isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (placing_ || replaced || count_ == 0 || !scroll_)
        return;
    placing_ = true;
    // The list is as high as its rows at the width it has now.
    if (const int columns = columns_for(width()); columns != columns_)
        set_cell_size(cell_width_, cell_height_, gap_, stretch_);
    const int rows = (count_ + columns_ - 1) / columns_;
    QWidget* view = scroll_->viewport();
    // A list not in its scroll area yet shows its first rows.
    const int top = view->isAncestorOf(this) ? mapFrom(view, QPoint(0, 0)).y() : 0;
    const int height = view->height();
    const int from_row = std::clamp((top - height / 2) / pitch(), 0, rows - 1);
    int to_row = std::clamp((top + height + height / 2) / pitch() + 1, from_row + 1, rows);
    to_row = std::max(to_row, std::min(rows, from_row + MIN_ROWS));
    const int from = from_row * columns_, to = std::min(count_, to_row * columns_);

    int focus_item = -1, focus_button = 0;
    const bool had_focus = locate(QApplication::focusWidget(), focus_item, focus_button);

    // As many cells as any place of the list will show, made at once, so
    // that scrolling never makes more.
    const int most_rows = std::min(rows, std::max(MIN_ROWS, 2 * height / pitch() + 2));
    const int made = std::max(to - from, std::min(count_, most_rows * columns_));
    while (cells_.size() < made) {
        QWidget* cell = make_cell();
        cell->setParent(this);
        cell->hide();
        const qsizetype k = cells_.size();
        for (int b = 0; b < buttons_; ++b) {
            QAbstractButton* pressable = button(cell, b);
            pressable->installEventFilter(this);
            connect(pressable, &QAbstractButton::clicked, this, [this, k, b] {
                if (k < shown_)
                    pressed_button(first_ + int(k), b);
            });
        }
        // Cells made later still follow the others for Tab.
        if (!cells_.isEmpty())
            QWidget::setTabOrder(button(cells_.last(), buttons_ - 1), button(cell, 0));
        for (int b = 1; b < buttons_; ++b)
            QWidget::setTabOrder(button(cell, b - 1), button(cell, b));
        cells_.append(cell);
        items_.append(-1);
    }
    // Cells as wide as the list or of their own width; one to a row is no
    // wider than the list.
    int cell_width = cell_width_ == 0 ? width() : cell_width_;
    if (stretch_ && width() > 0)
        cell_width = std::max(1, (width() - gap_ * (columns_ - 1)) / columns_);
    else if (columns_ == 1 && width() > 0)
        cell_width = std::min(cell_width, width());
    for (int k = 0; k < cells_.size(); ++k) {
        QWidget* cell = cells_[k];
        const int item = from + k;
        if (item >= to) {
            cell->hide();
            items_[k] = -1;
            continue;
        }
        if (items_[k] != item) {
            items_[k] = item;
            show_item(cell, item);
        }
        const int row = item / columns_, column = item % columns_;
        cell->setGeometry(column * (cell_width + gap_), row * pitch(), cell_width, cell_height_);
        cell->show();
    }
    first_ = from;
    shown_ = to - from;

    if (had_focus) {
        if (QWidget* cell = cell_of(focus_item)) {
            button(cell, focus_button)->setFocus(Qt::OtherFocusReason);
        } else {
            parked_item_ = focus_item;
            parked_button_ = focus_button;
            setFocus(Qt::OtherFocusReason);
        }
    }
    placing_ = false;
}

void VirtualList::scroll_to(int item)
{
    if (!scroll_ || !scroll_->widget())
        return;
    const QPoint at = mapTo(scroll_->widget(), QPoint(0, item / columns_ * pitch()));
    scroll_->ensureVisible(at.x(), at.y() + cell_height_ / 2, 0, cell_height_ / 2 + 4);
    place_rows();
}

void VirtualList::focus_item(int item, int button_index, Qt::FocusReason reason)
{
    parked_item_ = -1;
    scroll_to(item);
    if (QWidget* cell = cell_of(item))
        button(cell, button_index)->setFocus(reason);
}

bool VirtualList::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
        place_rows();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool VirtualList::eventFilter(QObject* watched, QEvent* event)
{
    if (scroll_ && watched == scroll_->viewport()) {
        if (event->type() == QEvent::Resize)
            place_rows();
    } else if (event->type() == QEvent::FocusIn) {
        int item = -1, b = 0;
        // A cell reached from the keyboard comes into view.
        if (!placing_ && locate(static_cast<QWidget*>(watched), item, b))
            scroll_to(item);
    }
    return QWidget::eventFilter(watched, event);
}

bool VirtualList::focusNextPrevChild(bool next)
{
    int item = -1, b = 0;
    if (placing_)
        return QWidget::focusNextPrevChild(next);
    if (QApplication::focusWidget() == this && parked_item_ >= 0) {
        item = parked_item_;
        b = parked_button_;
    } else if (!locate(QApplication::focusWidget(), item, b)) {
        return QWidget::focusNextPrevChild(next);
    }
    const int last = buttons_ - 1;
    b += next ? 1 : -1;
    if (b > last) {
        ++item;
        b = 0;
    } else if (b < 0) {
        --item;
        b = last;
    }
    if (item < 0 || item >= count_) {
        // Out of the list: on along the window's order from its end.
        parked_item_ = -1;
        if (QWidget* edge = cell_of(item < 0 ? 0 : count_ - 1))
            if (QApplication::focusWidget() == this)
                button(edge, item < 0 ? 0 : last)->setFocus(Qt::OtherFocusReason);
        return QWidget::focusNextPrevChild(next);
    }
    focus_item(item, b, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
