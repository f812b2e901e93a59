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

const QString BUTTON_STYLE = uR"(
QPushButton { background: #f5f5ec; border: 1px solid #d8ddd3; border-radius: 6px;
              padding: 5px 10px; color: #34544b; }
QPushButton:hover, QPushButton:pressed, QPushButton:focus, QPushButton:disabled {
              background: #ddeae3; }
QPushButton:disabled { color: #93a69e; }
QPushButton[current="true"]:disabled { color: #34544b; }
)"_s;

} // namespace

QString page_button_style()
{
    return BUTTON_STYLE;
}

QPushButton* page_button(const QString& title, bool styled)
{
    auto* b = new QPushButton(title);
    use_interface_size(b, 15);
    if (styled)
        b->setStyleSheet(BUTTON_STYLE);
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

void mark_current(QPushButton* button, bool current)
{
    button->setEnabled(!current);
    button->setProperty("current", current);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

QLabel* page_label(QLayout* parent, const QString& text, bool heading)
{
    auto* l = new QLabel(text);
    use_interface_size(l, heading ? 20 : 14);
    l->setStyleSheet(u"color: #3e514b;"_s);
    l->setWordWrap(true);
    if (auto* line = qobject_cast<QHBoxLayout*>(parent))
        line->addWidget(l, 1);
    else
        parent->addWidget(l);
    return l;
}

void style_input(QWidget* control)
{
    control->setStyleSheet(uR"(
QLineEdit, QComboBox { background: #fffdf5; border: 1px solid #cdd9d0; border-radius: 5px;
                       padding: 4px 9px; color: #334d43; }
QComboBox::drop-down { border: none; width: 24px; }
QComboBox::down-arrow { image: none; }
QComboBox QAbstractItemView { background: #fffdf5; color: #334d43; border: 1px solid #cdd9d0;
                              selection-background-color: #ddeae3; selection-color: #334d43; }
)"_s);
    use_interface_size(control, 15);
    QPalette p = control->palette();
    p.setColor(QPalette::Text, QColor(0x334d43));
    control->setPalette(p);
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
