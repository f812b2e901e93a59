#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QScrollArea;

// A long list of items inside a scroll area, each item one cell, the cells
// standing in rows of as many as the list's width holds. Only the cells of
// the rows in view (and half a view either side) are widgets; they are
// handed other items as the list scrolls, so a list of thousands opens,
// changes and scrolls at the cost of a screenful. Every cell has the same
// real buttons: Tab and Shift+Tab walk through every item's buttons in
// order, scrolling the cell they reach into view, and a scroll that takes
// the focused cell away keeps its place for the next Tab.
class VirtualList : public QWidget {
    Q_OBJECT
public:
    ~VirtualList() override;

    // Fills the cells for the part in view; call once the handlers are set.
    void place_rows();

protected:
    // `count` items of `buttons` buttons each. A cell is `cell_height` high
    // and `cell_width` wide (0: as wide as the list, one to a row); `gap`
    // lies between two rows and between two cells of a row. With `stretch`
    // the width is the least a cell takes, and the cells of a row share the
    // list's whole width.
    VirtualList(QScrollArea* scroll, int count, int buttons, QWidget* parent);
    void set_cell_size(int cell_width, int cell_height, int gap, bool stretch = false);

    // A new cell with its buttons; the list parents, places and shows it.
    virtual QWidget* make_cell() = 0;
    // Button `b` of a cell made by make_cell.
    virtual QAbstractButton* button(QWidget* cell, int b) const = 0;
    // The cell shows `item` from now on.
    virtual void show_item(QWidget* cell, int item) = 0;
    // Button `b` of the cell showing `item` was pressed.
    virtual void pressed_button(int item, int b) = 0;

    // The cells showing items now, and the item each shows.
    int shown() const { return shown_; }
    QWidget* shown_cell(int k) const { return cells_[k]; }
    int item_of_shown(int k) const { return first_ + k; }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QPointer<QScrollArea> scroll_;
    const int count_;
    const int buttons_;
    int cell_width_ = 0;
    int cell_height_ = 40;
    int gap_ = 10;
    bool stretch_ = false;
    int columns_ = 1;
    QList<QWidget*> cells_;
    QList<int> items_; // the item each cell shows, -1 for none
    int first_ = 0;    // the item of cells_[0]
    int shown_ = 0;    // cells in use from cells_[0]
    // An item whose button had the focus when it scrolled away: Tab goes on
    // from there.
    int parked_item_ = -1;
    int parked_button_ = 0;
    bool placing_ = false;

    int pitch() const { return cell_height_ + gap_; }
    int columns_for(int width) const;
    QWidget* cell_of(int item) const;
    // The item and button index of a button of a cell; false for others.
    bool locate(const QWidget* widget, int& item, int& button) const;
    // Scrolls item into view and gives its button the focus.
    void focus_item(int item, int button, Qt::FocusReason reason);
    void scroll_to(int item);
};
