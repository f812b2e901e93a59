/*
 * Makes styled buttons, labels and fields for a page, and shows portraits whose pictures arrive
 * later. A new portrait is registered, given the last picture kept under its key and passed to
 * `ask`, which either finds that picture fitting or requests one from `pictures_`. The answer
 * updates the shared cache first, then the portrait if it still exists, and asks again if the size
 * has changed since. A new scale sends the live portraits down the same path, while painting only
 * reads what these steps left in the portrait.
 */
#include "gifts/page_controls.h"

#include "editor/widgets.h"
#include "render/look_pictures.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

// A button whose checked state only the page sets (see `choice`).
class PageButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // Qt calls this on a click and would toggle a checkable button; doing nothing leaves the state
    // that `mark_current` gave it.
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
    // With the button as context, the connection ends when the button is destroyed.
    QObject::connect(b, &QPushButton::clicked, b, [action = std::move(action)] { action(); });
    parent->addWidget(b);
    return b;
}

void mark_current(QPushButton* button, bool current, bool tab)
{
    choice(button, tab);
    // The chosen one wears the chosen tint, disabled or not.
    tint(button, current ? SELECTED_TINT : NO_TINT);
    // A disabled button emits no `clicked`, so the current choice cannot run its action again.
    button->setEnabled(!current);
}

namespace {

QLabel* place_label(QLayout* parent, QLabel* l, bool heading)
{
    use_interface_size(l, heading ? style::HEADING_PX : style::BODY_PX);
    QPalette ink = l->palette();
    ink.setColor(QPalette::WindowText, style::TEXT);
    l->setPalette(ink);
    // In a horizontal row the label takes the spare width through stretch 1; a caller wanting a
    // narrow one resets the stretch afterwards, as the arrow between two portraits does.
    if (auto* line = qobject_cast<QHBoxLayout*>(parent))
        line->addWidget(l, 1);
    else
        parent->addWidget(l);
    return l;
}

} // namespace

QLabel* page_label(QLayout* parent, const QString& text, bool heading)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    return place_label(parent, l, heading);
}

QLabel* page_name_label(QLayout* parent, const QString& text, bool heading)
{
    return place_label(parent, new ElidedLabel(text, 1), heading);
}

void style_input(QWidget* control)
{
    style::style_field(control);
}

PagePortraits::PagePortraits(QObject* parent)
    : QObject(parent), pictures_(new LookPictures(2, this))
{
}

PagePortraits::~PagePortraits() = default;

int PagePortraits::pending() const
{
    return pictures_->pending();
}

LookPortrait* PagePortraits::portrait(QLayout* parent, const QString& key, const Look& look, QSize size)
{
    auto* view = new LookPortrait(look, size);
    view->key_ = key;
    view->setFixedSize(size * scale_);
    parent->addWidget(view);
    shown_ << view;
    // Without this, `set_scale` would follow a pointer to a deleted widget. The view is only
    // compared by address here, since its derived part is already gone when `destroyed` is
    // emitted.
    connect(view, &QObject::destroyed, this, [this, view] { shown_.removeOne(view); });
    if (const Last* last = last_.object(key))
        view->picture_ = last->picture;
    ask(view);
    return view;
}

void PagePortraits::set_scale(double scale)
{
    if (scale == scale_)
        return;
    scale_ = scale;
    for (LookPortrait* view : std::as_const(shown_)) {
        // Scaled from the size first asked for, so scales do not multiply: 120 wide at 1.5 and
        // then at 2 gives 180 and then 240.
        view->setFixedSize(view->base_ * scale_);
        ask(view);
    }
}

// Device pixels, rounded: a 120 x 99 view at a ratio of 1.5 needs 180 x 149. It reads the widget's
// size, so `setFixedSize` must come before `ask`.
QSize PagePortraits::pixels(const LookPortrait* view)
{
    return (QSizeF(view->size()) * qApp->devicePixelRatio()).toSize();
}

void PagePortraits::ask(LookPortrait* view)
{
    const QSize wanted = pixels(view);
    const Last* last = last_.object(view->key_);
    view->ready_ = last && last->picture.size() == wanted && last->look == view->look_;
    if (view->ready_) {
        view->picture_ = last->picture;
        view->update();
        return;
    }
    // One picture on its way per portrait; a size that changed meanwhile
    // is asked for again when it comes.
    if (view->asking_)
        return;
    view->asking_ = true;
    const quint64 asked = ++next_ask_;
    // An existing entry keeps its old picture, which portraits of this key can still show
    // meanwhile. A new one holds a null image, whose 0 x 0 size does not match a portrait with a
    // real size.
    if (Last* kept = last_.object(view->key_))
        kept->asked = asked;
    else
        last_.insert(view->key_, new Last{Look(), QImage(), asked});
    const QPointer<LookPortrait> target(view);
    const qreal dpr = qApp->devicePixelRatio();
    pictures_->draw({view->look_, wanted, true, {}, dpr}, this,
                    [this, target, key = view->key_, look = view->look_, asked](const QImage& picture) {
                        // A later picture asked for the same character stays the last one.
                        Last* kept = last_.object(key);
                        if (!kept || kept->asked == asked) {
                            // The cache may have dropped the entry while the picture was being
                            // drawn.
                            if (!kept)
                                last_.insert(key, kept = new Last);
                            kept->look = look;
                            kept->picture = picture;
                            kept->asked = asked;
                        }
                        LookPortrait* shown = target.data();
                        // The portrait may be gone by now; its picture has still been kept for the
                        // next one under this key.
                        if (!shown)
                            return;
                        // Cleared before the `ask` below, which would otherwise return early and
                        // leave the portrait at the old size.
                        shown->asking_ = false;
                        shown->picture_ = picture;
                        // If the scale went from 1 to 2 during drawing, a 120 x 99 picture meets a
                        // wanted 240 x 198 at ratio 1: it is shown stretched and the larger one is
                        // requested.
                        shown->ready_ = picture.size() == pixels(shown);
                        shown->update();
                        if (!shown->ready_)
                            ask(shown);
                    });
}

LookPortrait::LookPortrait(const Look& look, QSize size) : look_(look), base_(size)
{
    // Mouse events go to the widget beneath, as if the portrait were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LookPortrait::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (ready_) {
        p.drawImage(QPoint(0, 0), picture_);
        return;
    }
    if (!picture_.isNull()) {
        // The character's last picture, while this one is on its way.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), picture_);
        return;
    }
    p.setPen(QColor(0x93a69e));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("正在绘制…"));
}
