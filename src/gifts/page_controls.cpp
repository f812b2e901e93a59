#include "gifts/page_controls.h"

#include "editor/widgets.h"
#include "render/portrait_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

// A button whose checked state only the page sets (see `choice`).
class PageButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void nextCheckState() override {}
};

} // namespace

QString page_button_style()
{
    return style::button_sheet(NO_TINT);
}

QPushButton* page_button(const QString& title, bool styled)
{
    auto* b = new PageButton;
    own_button(b);
    b->setText(title);
    use_interface_size(b, style::BODY_PX);
    if (styled)
        b->setStyleSheet(page_button_style());
    b->setCursor(Qt::PointingHandCursor);
    // A click leaves no focus behind, so only the current tab, filter or
    // sheet wears the pressed fill.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QPushButton* page_button(QLayout* parent, const QString& title, std::function<void()> action)
{
    QPushButton* b = page_button(title);
    QObject::connect(b, &QPushButton::clicked, b, [action = std::move(action)] { action(); });
    parent->addWidget(b);
    return b;
}

void mark_current(QPushButton* button, bool current, bool tab)
{
    choice(button, tab);
    // The chosen one wears the chosen tint, disabled or not.
    tint(button, current ? SELECTED_TINT : NO_TINT);
    button->setEnabled(!current);
}

QLabel* page_label(QLayout* parent, const QString& text, bool heading)
{
    auto* l = new QLabel(text);
    use_interface_size(l, heading ? style::HEADING_PX : style::BODY_PX);
    QPalette ink = l->palette();
    ink.setColor(QPalette::WindowText, style::TEXT);
    l->setPalette(ink);
    l->setWordWrap(true);
    if (auto* line = qobject_cast<QHBoxLayout*>(parent))
        line->addWidget(l, 1);
    else
        parent->addWidget(l);
    return l;
}

void style_input(QWidget* control)
{
    style::style_field(control);
}

void KeptViews::set_scale(double scale)
{
    if (scale == scale_)
        return;
    scale_ = scale;
    for (int i = 0; i < used_; ++i)
        views_[i]->setFixedSize(sizes_[i] * scale_);
}

void KeptViews::reclaim()
{
    for (PortraitView* view : views_) {
        view->hide();
        view->setParent(owner_);
    }
    used_ = 0;
}

PortraitView* KeptViews::portrait(QLayout* parent, const Look& look, QSize size)
{
    if (used_ == views_.size()) {
        auto* fresh = new PortraitView(owner_);
        fresh->setAttribute(Qt::WA_TransparentForMouseEvents);
        views_ << fresh;
    }
    PortraitView* view = views_[used_++];
    sizes_.resize(used_);
    sizes_[used_ - 1] = size;
    view->look = look;
    view->background = true;
    view->setFixedSize(size * scale_);
    parent->addWidget(view);
    view->show();
    view->update();
    return view;
}
