#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

// The app's one look, shared by the editor and both side panels: the type
// sizes, the colours and the style sheets made from them. Every text colour
// keeps at least 4.5:1 against the background it is drawn on, a disabled
// control's too, since its text still says what it is (the countdown of the
// next gift is one); `contrast_pairs` lists those pairs.
namespace style {

inline constexpr int BODY_PX = 16;
inline constexpr int CAPTION_PX = 14;
inline constexpr int HEADING_PX = 19;
inline constexpr int TITLE_PX = 24;

inline const QColor WINDOW = QColor(0xeef2ec);
inline const QColor TEXT = QColor(0x273b34);
inline const QColor FEEDBACK = QColor(0x385f51);
// The ring that marks the control the keyboard is on.
inline const QColor FOCUS = QColor(0x2f7a60);

inline const QColor CARD = QColor(0xfbfcf7);
inline const QColor CARD_BORDER = QColor(0xdfe6dd);

inline const QColor BUTTON_FILL = QColor(0xf8f8f4);
inline const QColor BUTTON_BORDER = QColor(0xd8ded6);
inline const QColor BUTTON_TEXT = QColor(0x243b32);
inline const QColor BUTTON_HOVER = QColor(0xd9eee4);
inline const QColor BUTTON_HOVER_TEXT = QColor(0x20382d);
// Flat and greyer than an enabled button, its text still readable.
inline const QColor DISABLED_FILL = QColor(0xe9eee8);
inline const QColor DISABLED_BORDER = QColor(0xdfe5de);
inline const QColor DISABLED_TEXT = QColor(0x5b6d65);

inline const QColor FIELD_FILL = QColor(0xfffdf5);
inline const QColor FIELD_BORDER = QColor(0xcdd9d0);
inline const QColor FIELD_TEXT = QColor(0x334d43);
inline const QColor PLACEHOLDER = QColor(0x667870);

// The rail of a plain slider and its filled part.
inline const QColor RAIL = QColor(0xd8ded6);
inline const QColor RAIL_FILLED = QColor(0x8fcab5);

// Channel-wise product of two colours, as a tint darkens a button.
QColor multiply(const QColor& a, const QColor& b);

enum class State { Normal, Hovered, Disabled };
struct Face {
    QColor fill, border, text;
};
// A button's colours in `state` under `tint` (white: none). A tinted button
// is a chosen one, and a chosen button that is disabled because it is the
// one chosen (the page shown) keeps its tinted face.
Face button_face(State state, const QColor& tint);

// The sheet of push and tool buttons, every colour multiplied by `tint`.
QString button_sheet(const QColor& tint);
// The sheet of text fields and option lists, with their pop-up list.
QString field_sheet();
// Gives a text field or an option list the fields' sheet, type size, text
// and placeholder colours.
void style_field(QWidget* field);
// The sheet of a plain slider.
QString plain_rail();

// A text colour over the background it is drawn on, and the least contrast
// it keeps.
struct Pair {
    QString what;
    QColor text, background;
    double least;
};
QList<Pair> contrast_pairs();

} // namespace style
