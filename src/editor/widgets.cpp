/*
 * Builds the editor's controls and gives them one look and one way of being read aloud. A button's
 * tint, its tab role and its being one of the app's own are stored as dynamic properties on the
 * widget; tint and the accessibility factory read them back, so a button needs no special class
 * for it. Those marks must be set before an accessible interface is first made for a button. The
 * labels and option lists shorten their text to the room they have, and show the whole of it as a
 * tool tip when something was cut.
 */
#include "editor/widgets.h"

#include "editor/flow_layout.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>

namespace {

// Keys of the dynamic properties that hold this file's state on the widgets themselves. Setting
// and reading must go through the same constant, since a misspelt property name merely reads as
// unset.
const char* const TINT_PROPERTY = "pinbloomTint";
const char* const TAB_PROPERTY = "pinbloomTab";
const char* const TAB_LIST_PROPERTY = "pinbloomTabList";
const char* const OWN_BUTTON_PROPERTY = "pinbloomButton";

// The app's own buttons, read as a screen reader should read them: a
// choice as a check box (a tab as a page tab, selected too) checked while it
// is the one chosen, and pressed, never merely flipped, by its actions: the
// program sets what is chosen, as a click would.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::Role role() const override
    {
        // The tab mark is tested first because choice makes a tab checkable too, and it would
        // otherwise be read as a check box.
        if (button()->property(TAB_PROPERTY).toBool())
            return QAccessible::PageTab;
        return button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }

    QString text(QAccessible::Text t) const override
    {
        // A name or description given explicitly wins; the button's own text and tool tip fill in
        // when the base class has none. The ampersands removed from the text are Qt's shortcut
        // markers, which should not be spoken.
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = button()->text().remove(u'&');
        if (t == QAccessible::Description && text.isEmpty())
            text = button()->toolTip();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        if (button()->isCheckable()) {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        // A tab reports its checked state a second time as selected, the form in which page tabs
        // are expected to tell which one is shown.
        if (role() == QAccessible::PageTab) {
            s.selectable = true;
            s.selected = button()->isChecked();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        if (!widget()->isEnabled())
            return {};
        QStringList names{pressAction()};
        if (button()->isCheckable())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        // Press and toggle both end in click(), so the handlers on clicked run as they do for the
        // mouse. A disabled button swallows either action without passing it to the base class.
        if (name == pressAction() || name == toggleAction()) {
            if (widget()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// Returning null lets Qt go on to its other factories, so widgets without one of the marks keep
// their usual interface.
QAccessibleInterface* tab_factory(const QString&, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (!w)
        return nullptr;
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->property(OWN_BUTTON_PROPERTY).toBool())
        return new ButtonAccessible(b);
    if (w->property(TAB_LIST_PROPERTY).toBool())
        return new QAccessibleWidget(w, QAccessible::PageTabList);
    return nullptr;
}

void install_tab_factory()
{
    // The static's initialiser runs on the first call alone, so own_button and tab_list can both
    // call this as often as they like.
    static const bool installed = [] {
        QAccessible::installFactory(tab_factory);
        return true;
    }();
    (void)installed;
}

QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

// A press on a slider's rail puts the handle where it was pressed, and the
// drag goes on from there.
class RailJumpStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        // Without this hint a press on the rail may, depending on the platform style, only move by
        // a page step, which Slider sets to 1.
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QStyle* rail_jump_style()
{
    // One for every slider; the application frees it at exit.
    static QPointer<QStyle> style;
    if (!style) {
        style = new RailJumpStyle;
        // QWidget::setStyle does not take ownership, so the style needs this parent. When the
        // application deletes it the QPointer turns null, and a later call makes a new one.
        style->setParent(qApp);
    }
    return style;
}

} // namespace

void tint(QAbstractButton* button, const QColor& color)
{
    // Rebuilding a style sheet re-polishes the button; skip when unchanged.
    if (button->property(TINT_PROPERTY).value<QColor>() == color && !button->styleSheet().isEmpty()) {
        // Needed even when the colour is unchanged: a click on a checkable button flips its
        // checked state by itself, and this puts it back in line with the tint.
        mark_chosen(button, color != NO_TINT);
        return;
    }
    button->setProperty(TINT_PROPERTY, color);
    button->setStyleSheet(style::button_sheet(color));
    mark_chosen(button, color != NO_TINT);
}

void own_button(QAbstractButton* button)
{
    // Before anything asks for its interface, which is made once.
    install_tab_factory();
    button->setProperty(OWN_BUTTON_PROPERTY, true);
}

void choice(QAbstractButton* button, bool tab)
{
    // Marks a tab but never clears the mark, so a button made a tab stays one.
    if (tab)
        button->setProperty(TAB_PROPERTY, true);
    button->setCheckable(true);
}

// A button that is not checkable is left alone, so tint can call this for plain buttons too.
// setChecked does not emit clicked, so no action connected to that signal runs.
void mark_chosen(QAbstractButton* button, bool chosen)
{
    if (button->isCheckable())
        button->setChecked(chosen);
}

void tab_list(QWidget* row)
{
    install_tab_factory();
    // Set before the query below, so that an interface made by the query itself already has the
    // tab list role and is kept.
    row->setProperty(TAB_LIST_PROPERTY, true);
    // An interface made for it before it was a tab list is made again.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(row);
        made && made->role() != QAccessible::PageTabList)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

QColor tint_of(const QAbstractButton* button)
{
    const QVariant v = button->property(TINT_PROPERTY);
    // A button never tinted has no such property; it reads as NO_TINT rather than as an invalid
    // colour.
    return v.isValid() ? v.value<QColor>() : NO_TINT;
}

void use_interface_size(QWidget* widget, int px)
{
    // Qt gives tool buttons a smaller class font of their own; only the size
    // is set here, so the family still comes from the window.
    QFont f;
    f.setPixelSize(px);
    widget->setFont(f);
}

Button* btn(const QString& text, std::function<void()> action)
{
    auto* b = new Button;
    // Comes before setText, which can announce a new name to assistive tools and so cause the
    // interface to be made.
    own_button(b);
    b->setText(text);
    use_interface_size(b);
    b->setMinimumHeight(32);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tint(b, NO_TINT);
    // An empty action is not connected, because calling an empty std::function throws. The button
    // is also the connection's context, so the stored action goes when the button does.
    if (action)
        QObject::connect(b, &QToolButton::clicked, b, [action = std::move(action)] { action(); });
    return b;
}

QLabel* label(const QString& text, int px)
{
    auto* l = new QLabel(text);
    use_interface_size(l, px);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, LABEL_COLOR);
    l->setPalette(p);
    return l;
}

// The holder exists because a layout needs a widget to wrap its items in. It passes to the parent
// layout's widget, and the caller fills the returned flow layout.
FlowLayout* row(QBoxLayout* parent)
{
    auto* holder = new QWidget;
    auto* flow = new FlowLayout(holder);
    parent->addWidget(holder);
    return flow;
}

void centre_in_page(QLayout* layout, int panel_width, int right)
{
    // A panel narrower than the page gets no inset. With 40 pixels to spare and `right` 12, both
    // sides get 20; with 10 to spare, the left gets 5 and the right keeps its 12. Top and bottom
    // margins are kept, and the sides do not depend on their old values, so repeated calls do not
    // add up.
    const int inset = std::max(0, (panel_width - PAGE_WIDTH) / 2);
    const QMargins m = layout->contentsMargins();
    layout->setContentsMargins(inset, m.top(), std::max(right, inset), m.bottom());
}

// One sheet serves both directions. The minimum of 32 pixels keeps the handle large enough to grab
// when the content is very long.
void thin_scrollbar(QScrollBar* bar)
{
    bar->setStyleSheet(QStringLiteral(
        "QScrollBar { background: transparent; border: none; }"
        " QScrollBar:horizontal { height: 8px; } QScrollBar:vertical { width: 8px; }"
        " QScrollBar::handle { background: #c3ccc2; border-radius: 4px; }"
        " QScrollBar::handle:hover { background: #a9b5a8; }"
        " QScrollBar::handle:horizontal { min-width: 32px; }"
        " QScrollBar::handle:vertical { min-height: 32px; }"
        " QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
        " QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
}

// Room left of the track for the focus ring.
constexpr int TRACK_LEFT = 4;

Switch::Switch(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    own_button(this);
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab like the buttons; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize Switch::sizeHint() const
{
    // Follows the layout in paintEvent: track of 38 pixels, gap of 8, then the text, with one
    // pixel to spare. The least height of 28 is the 20 of the track plus 4 above and below for the
    // focus ring, which stands 3 pixels off and is drawn with a pen 2 wide.
    const QFontMetrics fm(font());
    return QSize(TRACK_LEFT + 39 + 8 + fm.horizontalAdvance(text()), std::max(28, fm.height() + 6));
}

void Switch::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    // The ring is drawn from hasFocus() in paintEvent, so a change of focus has to ask for a
    // repaint.
    update();
}

void Switch::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

bool Switch::hitButton(const QPoint& pos) const
{
    // The text is part of the target, so pressing the words flips the switch as well.
    return rect().contains(pos);
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(TRACK_LEFT, (height() - 20) / 2.0, 38, 20);
    const bool on = isChecked();
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(0x4f9e83) : QColor(0xd8ded6));
    if (underMouse())
        p.setBrush(on ? QColor(0x468f76) : QColor(0xc9d1c7));
    p.drawRoundedRect(track, 10, 10);
    if (hasFocus()) {
        // A ring standing off the track, so it reads on the green of "on" too.
        p.setPen(QPen(FOCUS_COLOR, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-3, -3, 3, 3), 13, 13);
        // Back to no pen, or the knob would get the ring's outline.
        p.setPen(Qt::NoPen);
    }
    // Leaves 2 pixels between knob and track at either end: the track runs from 4 to 42, so the
    // knob of 16 covers 24 to 40 when on and 6 to 22 when off.
    const qreal knob_x = on ? track.right() - 18 : track.left() + 2;
    p.setBrush(QColor(0xffffff));
    p.drawEllipse(QRectF(knob_x, track.top() + 2, 16, 16));
    p.setPen(LABEL_COLOR);
    p.setFont(font());
    p.drawText(QRectF(track.right() + 8, 0, width() - track.right() - 8, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

Switch* toggle(const QString& text, bool value, std::function<void(bool)> action)
{
    auto* s = new Switch(text);
    s->setChecked(value);
    // Connected to clicked and not to toggled, so setting the value from the program, as the line
    // above does, does not run the action. The action is called without a test, so it must not be
    // empty.
    QObject::connect(s, &Switch::clicked, s, [action = std::move(action)](bool on) { action(on); });
    return s;
}

// `rail` is the sheet of the groove, such as plain_rail gives, and the handle rules follow it. The
// handle is 18 pixels high with its border, 16 + 2 or, focused, 14 + 4; the margins of -6 let it
// stand out evenly from a groove of 6, since 6 + 6 + 6 = 18. Another groove height needs other
// margins.
QString slider_style(const QString& rail)
{
    // The focused handle trades one pixel of its face for a darker, wider
    // ring, so it keeps its size and the rail keeps its scale.
    return QStringLiteral(
               "%1 QSlider::handle:horizontal { width: 16px; height: 16px; margin: -6px 0;"
               " border-radius: 9px; background: #ffffff; border: 1px solid #4f9e83; }"
               " QSlider::handle:horizontal:hover { background: #d9eee4; }"
               " QSlider::handle:horizontal:focus { width: 14px; height: 14px;"
               " border: 2px solid %2; background: #d9eee4; }")
        .arg(rail, hex(FOCUS_COLOR));
}

Slider::Slider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setStyle(rail_jump_style());
    setMinimumHeight(24);
    setSingleStep(1);
    setPageStep(1);
    setFocusPolicy(Qt::StrongFocus);
}

void Slider::wheelEvent(QWheelEvent* event)
{
    // An ignored wheel event goes on to the parent, so turning the wheel over a slider scrolls the
    // page instead of changing the value.
    event->ignore();
}

namespace {

// `data` may be shorter than `texts`: the items past its end carry no user data. The model takes
// over the items, and a null `parent` leaves the model itself to the caller.
QStandardItemModel* make_choices(const QStringList& texts, const QStringList& data, QObject* parent)
{
    auto* choices = new QStandardItemModel(parent);
    QList<QStandardItem*> items;
    items.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto* item = new QStandardItem(texts[i]);
        if (i < data.size())
            item->setData(data[i], Qt::UserRole);
        items.append(item);
    }
    // One insertion: added one by one, the list would hear of each.
    choices->appendColumn(items);
    return choices;
}

void show_choices(QComboBox* list, QStandardItemModel* choices, int current)
{
    // With this policy the width hint comes from the 16 characters set below, not from measuring
    // each text, which keeps long lists cheap and narrow.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(16);
    list->setModel(choices);
    // Every row is one line of text: the popup lays thousands out at the
    // cost of one, whenever its palette, font or parent changes.
    if (auto* rows = qobject_cast<QListView*>(list->view()))
        rows->setUniformItemSizes(true);
    // Must follow setModel, which picks a current row of its own.
    list->setCurrentIndex(current);
}

} // namespace

void fill_choices(QComboBox* list, const QStringList& texts, const QStringList& data, int current)
{
    // The list is the model's parent, so the model is freed with it, or when a later fill replaces
    // it.
    show_choices(list, make_choices(texts, data, list), current);
}

// Defined here, where QStandardItemModel is a complete type, as the pointer in items_ needs in
// order to delete it.
KeptChoices::KeptChoices() = default;
KeptChoices::~KeptChoices() = default;

void KeptChoices::fill(QComboBox* list, const QStringList& texts, const QStringList& data, int current)
{
    // The same texts and data reuse the model, so reopening a long list builds no items; `current`
    // plays no part in the test. A change destroys the old model, so a list still showing it has
    // to be filled again.
    if (!items_ || texts != texts_ || data != data_) {
        texts_ = texts;
        data_ = data;
        items_.reset(make_choices(texts, data, nullptr));
    }
    show_choices(list, items_.get(), current);
}

// Breaks the text into at most `most` lines and shortens the last one if more would follow. For a
// text that needs five lines with `most` 2, three are laid out: the first is returned as it is,
// and the second becomes all the text from its start onwards, elided to the width. With `most` 0
// the result is empty.
QStringList fitted_lines(const QString& text, const QFont& font, int width, int most)
{
    const QFontMetrics fm(font);
    QTextLayout layout(text, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    QList<QTextLine> lines;
    // One line more than allowed is tried on purpose: its presence is what tells that the text
    // does not fit.
    while (lines.size() <= most) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how much text this line takes and so where the next one starts; it has
        // to be set before the next createLine. It is kept at 1 or more for a widget without width
        // yet.
        line.setLineWidth(std::max(1, width));
        lines << line;
    }
    layout.endLayout();
    QStringList fitted;
    const qsizetype used = std::min<qsizetype>(lines.size(), most);
    for (qsizetype i = 0; i < used; ++i) {
        const QTextLine& line = lines[i];
        if (i == used - 1 && lines.size() > used)
            fitted << fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
        else
            fitted << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    return fitted;
}

ElidedLabel::ElidedLabel(const QString& text, int lines, QWidget* parent) : QLabel(text, parent), lines_(lines)
{
    // Ignoring the width hint lets the layout squeeze the label, where a long text would otherwise
    // widen the whole panel.
    setSizePolicy(QSizePolicy::Ignored, lines == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + 1, fm.lineSpacing() * std::max(1, lines_));
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(u'…') * 3, fm.lineSpacing() * std::max(1, lines_));
}

void ElidedLabel::show_text(const QString& text)
{
    setText(text);
    // Sets the tip at once instead of at the next repaint.
    update_tip();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    update_tip();
}

void ElidedLabel::update_tip()
{
    const QFontMetrics fm(font());
    // A line count of 0 or less means as many lines as the height holds, at least one. paintEvent
    // computes the same number, and the two must agree or the tip would not match what is drawn.
    const int most = lines_ > 0 ? lines_ : std::max(1, height() / fm.lineSpacing());
    const QStringList shown = fitted_lines(text(), font(), width(), most);
    // A text that ends in an ellipsis of its own is not taken for a shortened one.
    const bool cut = !shown.isEmpty() && shown.last().endsWith(u'…') && !text().endsWith(u'…');
    const QString tip = cut ? text() : QString();
    // This also runs from paintEvent, so the tip is set only when it differs, sparing a change
    // event at each repaint.
    if (toolTip() != tip)
        setToolTip(tip);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    // The text may have been set as a plain label's is.
    update_tip();
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm(font());
    const int most = lines_ > 0 ? lines_ : std::max(1, height() / fm.lineSpacing());
    const QStringList shown = fitted_lines(text(), font(), width(), most);
    const int block = int(shown.size()) * fm.lineSpacing();
    // drawText takes the baseline, hence the ascent. Two lines with a spacing of 20 and an ascent
    // of 15 in a height of 60 start at (60 - 40) / 2 + 15 = 35 - 10 = 25, and the second stands at
    // 45.
    int y = ((alignment() & Qt::AlignTop) ? 0 : (height() - block) / 2) + fm.ascent();
    for (const QString& line : shown) {
        const int x = (alignment() & Qt::AlignHCenter) ? (width() - fm.horizontalAdvance(line)) / 2 : 0;
        p.drawText(x, y, line);
        y += fm.lineSpacing();
    }
}

ChoiceList::ChoiceList(QColor arrow) : arrow_(arrow)
{
    connect(this, &QComboBox::currentTextChanged, this, [this] { update_tip(); });
}

// Elides to the smaller of the style's text field and the width less 26 pixels for the arrow. At
// width 200, with a field starting at 10 and 180 wide, the room is min(180, 164) = 164.
QString ChoiceList::shown_text() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Room for the arrow drawn in paintEvent.
    const int room = std::min(field.width(), width() - field.left() - 26);
    return fontMetrics().elidedText(option.currentText, Qt::ElideRight, std::max(0, room));
}

void ChoiceList::update_tip()
{
    const QString shown = shown_text();
    setToolTip(shown == currentText() ? QString() : currentText());
}

void ChoiceList::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    update_tip();
}

void ChoiceList::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only the label is drawn with the shortened text; the list's current text stays whole for its
    // readers.
    option.currentText = shown_text();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    // A widget can have one active painter at a time, so this one ends before the next begins.
    painter.end();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(arrow_, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The arrow reaches 4 pixels either side of this point, from 18 to 10 pixels off the right
    // edge, inside the 26 that shown_text keeps free. field_sheet turns the style's own arrow off.
    const QPointF c(width() - 14, height() / 2.0);
    p.drawPolyline(QList<QPointF>{c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)});
}
