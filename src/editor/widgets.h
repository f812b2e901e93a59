#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QString>
#include <QToolButton>
#include <functional>
#include <memory>

#include "editor/style.h"

class QBoxLayout;
class QLabel;
class QLayout;
class QScrollBar;
class QStandardItemModel;
class FlowLayout;

// The editor's push button. A tool button rather than a QPushButton because
// variant buttons show their icon above the text. A button that shows a
// choice (made with `choice`) is checkable, and its checked state is the
// program's alone: a click reports the press and leaves the state to what
// the program then marks, so it always reads as the tint shows.
class Button : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;

protected:
    void nextCheckState() override {}
};

// Whole-button tints (colours are multiplied by these); white is untinted.
inline const QColor NO_TINT = QColor(0xffffff);
inline const QColor SELECTED_TINT = QColor(0xa3ecd9);
inline const QColor PALETTE_TINT = QColor(0xb4e4d6);
inline const QColor CUSTOM_TINT = QColor(0xffc597);

inline const QColor LABEL_COLOR = style::TEXT;
inline const QColor FEEDBACK_COLOR = style::FEEDBACK;
inline const QColor FOCUS_COLOR = style::FOCUS;

// Sets the pixel size of the widget's font and nothing else.
void use_interface_size(QWidget* widget, int px = 16);

// A push button in the uniform style, at least 32 high; pressing it calls
// `action`.
Button* btn(const QString& text, std::function<void()> action);
// A text label at `px` pixels in the label colour.
QLabel* label(const QString& text, int px = 16);
// Appends a new wrapping row to `parent` and returns it.
FlowLayout* row(QBoxLayout* parent);

using style::multiply;
// Tints the whole button: background, border, hover and text colours. A
// choice's button is checked exactly while it wears a tint.
void tint(QAbstractButton* button, const QColor& color);
// Marks a button made here, before its text is set, so that assistive
// technology reads and presses it as the app means (see `choice`).
void own_button(QAbstractButton* button);
// Makes `button` show one choice of a row (a view, tab, variant, tool or
// mode): checkable, checked while `chosen`. With `tab` it reads as a tab of
// a tab list, and its row should be made a tab list with `tab_list`.
void choice(QAbstractButton* button, bool tab = false);
// Checks or unchecks a choice's button (a no-op on any other button).
void mark_chosen(QAbstractButton* button, bool chosen);
// Makes `row` read as a list of tabs to assistive technology.
void tab_list(QWidget* row);
// The tint last given to the button (white when never tinted).
QColor tint_of(const QAbstractButton* button);

// The widest a side panel's page grows. A wider panel shows the page as a
// column of this width in its middle, so that on a very wide screen rows,
// cards and fields stay together and the page does not hug the window's
// left edge; up to it the page uses the whole panel.
inline constexpr int PAGE_WIDTH = 1600;
// Gives `layout` the side margins that place its items in the page column
// of a panel `panel_width` pixels wide, keeping at least `right` on the
// right (room for a scroll bar).
void centre_in_page(QLayout* layout, int panel_width, int right = 0);

// The lines `text` takes in `font` at `width`, at most `most` of them,
// broken between words or, where a word is too long for a line (a long
// Latin name), inside it; the last line ends in "…" when the text goes on.
QStringList fitted_lines(const QString& text, const QFont& font, int width, int most);

// A label that shows its text on as many lines as its height holds (one when
// `lines` is 1), cut with "…" rather than clipped; the whole text is its
// tooltip when cut, and always what a screen reader reads. It never widens
// its row: a long name is cut to the room it is given.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = QString(), int lines = 0, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Sets the text, and the tooltip when the text is cut.
    void show_text(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int lines_;
    void update_tip();
};

// An option list whose arrow is drawn here, in `arrow`: a styled box loses
// the platform's arrow, and without one it reads as a text field.
class ChoiceList : public QComboBox {
public:
    explicit ChoiceList(QColor arrow = QColor(0x5d7a6f));
    // The choice as shown: cut with "…" to the box. The whole of it is then
    // the tooltip, and always the value a screen reader reads.
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor arrow_;
    void update_tip();
};

// Fills the option list with `texts` at once, each with the `data` of the
// same place (when given) as its user data, and chooses `current`. Its
// width comes from a name's usual length rather than from measuring every
// text, so a list of thousands fills in a few milliseconds. Style and place
// the list first: styling or moving a full list measures every item again.
void fill_choices(QComboBox* list, const QStringList& texts, const QStringList& data, int current);

// The items of an option list kept for the next list of the same names: a
// page built again over thousands of unchanged names hands the same items
// to its new list instead of making (and freeing) them all again. A list
// left with items that were replaced meanwhile is left empty.
class KeptChoices {
public:
    KeptChoices();
    ~KeptChoices();
    // As fill_choices, through the kept items while the texts and data are
    // the same.
    void fill(QComboBox* list, const QStringList& texts, const QStringList& data, int current);

private:
    QStringList texts_, data_;
    std::unique_ptr<QStandardItemModel> items_;
};

// A slim scroll bar without arrows, so the parameter column keeps its width.
void thin_scrollbar(QScrollBar* bar);

// An on/off switch with its caption to the right. `clicked` (user action)
// carries the new state; setChecked does not fire it.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// Makes a switch starting at `value`; flipping it calls `action` with the
// new state.
Switch* toggle(const QString& text, bool value, std::function<void(bool)> action);

// The slider style sheet: `rail` holds the rules of the groove (and of its
// filled part); the handle is the same on every rail.
QString slider_style(const QString& rail);

// A slider that leaves the mouse wheel to the scrolling column around it, so
// scrolling the parameters never changes a value by accident. A press on the
// rail jumps to the value pressed.
class Slider : public QSlider {
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};
