#pragma once

#include "recipe/look.h"

#include <QList>
#include <QSize>
#include <QString>
#include <functional>

class PortraitView;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

// The controls both pages of the gifts panel are built from; each appends
// what it makes to `parent`.
QPushButton* page_button(QLayout* parent, const QString& title, std::function<void()> action);
// The same button on its own, placed and connected by the caller; unless
// `styled`, it takes its style from a parent given page_button_style(),
// which many buttons share far more cheaply than a style each.
QPushButton* page_button(const QString& title, bool styled = true);
QString page_button_style();
QLabel* page_label(QLayout* parent, const QString& text, bool heading = false);
// Text fields and option lists.
void style_input(QWidget* control);
// Disables the button of the current tab, filter or sheet, which then wears
// the chosen tint and reads as chosen (checked; selected, for a `tab`)
// rather than unavailable.
void mark_current(QPushButton* button, bool current, bool tab = false);

// Portrait views that outlive the rebuilds and are handed out again in the
// order a page asks for them: a new view loads all of the artwork, which
// would cost every press a noticeable wait.
class KeptViews {
public:
    // Views are made as children of `owner`.
    explicit KeptViews(QWidget* owner) : owner_(owner) {}
    // Takes every view back before a rebuild.
    void reclaim();
    // The next view, showing `look` at `size` times the scale, added to
    // `parent`.
    PortraitView* portrait(QLayout* parent, const Look& look, QSize size);
    // Portraits grow with the page: every view in use, and those handed out
    // later, are `scale` times the size asked for.
    void set_scale(double scale);

private:
    QWidget* owner_;
    QList<PortraitView*> views_;
    QList<QSize> sizes_; // as asked for, of the views in use
    int used_ = 0;
    double scale_ = 1.0;
};
