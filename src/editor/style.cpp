/*
 * Turns the colour constants of the style header into Qt style sheets and into a list of text and
 * background pairs with the contrast each must keep. Buttons take the longest path: button_face
 * picks the colours for a state, multiply darkens them by the tint, and both button_sheet and
 * contrast_pairs read the result, so a change to the face rules reaches the drawn buttons and the
 * listed pairs together. Fields need a palette besides their sheet, which style_field sets. No
 * function here keeps state between calls.
 */
#include "editor/style.h"

#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace style {

namespace {

QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

} // namespace

// Treats 255 as one, and the added 127 rounds to the nearest value instead of down. A channel of
// 248 under a tint of 163 gives (40424 + 127) / 255 = 159, while white leaves a colour unchanged.
// Alpha is dropped, so the result is opaque.
QColor multiply(const QColor& a, const QColor& b)
{
    return QColor((a.red() * b.red() + 127) / 255, (a.green() * b.green() + 127) / 255,
                  (a.blue() * b.blue() + 127) / 255);
}

Face button_face(State state, const QColor& tint)
{
    // A disabled button that is chosen matches neither branch below, so it goes on with the normal
    // colours and takes its tint at the end.
    const bool chosen = tint != QColor(0xffffff);
    Face face{BUTTON_FILL, BUTTON_BORDER, BUTTON_TEXT};
    if (state == State::Hovered)
        face = {BUTTON_HOVER, BUTTON_BORDER, BUTTON_HOVER_TEXT};
    else if (state == State::Disabled && !chosen)
        return {DISABLED_FILL, DISABLED_BORDER, DISABLED_TEXT};
    return {multiply(face.fill, tint), multiply(face.border, tint), multiply(face.text, tint)};
}

QString button_sheet(const QColor& tint)
{
    const Face normal = button_face(State::Normal, tint);
    // The hovered border is not passed to the sheet: it is the normal one, which the hover rule
    // leaves in force.
    const Face hovered = button_face(State::Hovered, tint);
    const Face disabled = button_face(State::Disabled, tint);
    const QString focus = hex(multiply(FOCUS, tint));
    // The focus ring takes one pixel from the padding, so the button keeps
    // its size when the keyboard reaches it.
    return QStringLiteral(
               "QToolButton, QPushButton { background: %1; border: 1px solid %2; border-radius: 7px;"
               " padding: 5px 9px; color: %3; }"
               " QToolButton:hover, QToolButton:pressed, QPushButton:hover, QPushButton:pressed"
               " { background: %4; color: %5; }"
               " QToolButton:focus, QPushButton:focus { border: 2px solid %6; padding: 4px 8px; }"
               " QToolButton:disabled, QPushButton:disabled { background: %7; border-color: %8; color: %9; }")
        .arg(hex(normal.fill), hex(normal.border), hex(normal.text), hex(hovered.fill), hex(hovered.text), focus,
             hex(disabled.fill), hex(disabled.border), hex(disabled.text));
}

QString field_sheet()
{
    // Border and padding add up to the same with and without focus, 1 + 4 = 2 + 3 pixels above and
    // 1 + 9 = 2 + 8 at the side, so the field does not jump.
    return QStringLiteral(
               "QLineEdit, QComboBox { background: %1; border: 1px solid %2; border-radius: 7px;"
               " padding: 4px 9px; min-height: 24px; }"
               // A sheet's text colour would make the placeholder a faint
               // half of it: a field's colours come from its palette.
               " QComboBox { color: %3; }"
               " QLineEdit:focus, QComboBox:focus { border: 2px solid %4; padding: 3px 8px; }"
               " QComboBox::drop-down { border: none; width: 24px; }"
               " QComboBox::down-arrow { image: none; }"
               " QComboBox QAbstractItemView { background: %1; color: %3; border: 1px solid %2;"
               " selection-background-color: %5; selection-color: %6; }")
        .arg(hex(FIELD_FILL), hex(FIELD_BORDER), hex(FIELD_TEXT), hex(FOCUS), hex(BUTTON_HOVER),
             hex(BUTTON_HOVER_TEXT));
}

void style_field(QWidget* field)
{
    field->setStyleSheet(field_sheet());
    // Starting from the field's own font keeps its family and weight; only the size changes.
    QFont f = field->font();
    f.setPixelSize(BODY_PX);
    field->setFont(f);
    QPalette p = field->palette();
    p.setColor(QPalette::Text, FIELD_TEXT);
    p.setColor(QPalette::PlaceholderText, PLACEHOLDER);
    field->setPalette(p);
}

QString plain_rail()
{
    // The sub-page is the stretch before the handle. It repeats the groove's height and radius so
    // that the filled part covers the rail exactly.
    return QStringLiteral(
               "QSlider::groove:horizontal { height: 6px; border-radius: 3px; background: %1; }"
               " QSlider::sub-page:horizontal { height: 6px; border-radius: 3px; background: %2; }")
        .arg(hex(RAIL), hex(RAIL_FILLED));
}

QList<Pair> contrast_pairs()
{
    constexpr double TEXT_LEAST = 4.5;
    QList<Pair> pairs = {
        {QStringLiteral("label"), TEXT, WINDOW, TEXT_LEAST},
        {QStringLiteral("feedback"), FEEDBACK, WINDOW, TEXT_LEAST},
        {QStringLiteral("label on a card"), TEXT, CARD, TEXT_LEAST},
        {QStringLiteral("field"), FIELD_TEXT, FIELD_FILL, TEXT_LEAST},
        {QStringLiteral("placeholder"), PLACEHOLDER, FIELD_FILL, TEXT_LEAST},
        // A ring against what it surrounds, as a control's edge.
        {QStringLiteral("focus ring"), FOCUS, WINDOW, 3.0},
    };
    // Four tints in three states add twelve pairs to the six above, with names such as "chosen
    // button hovered". A new button tint has to be added here to be listed.
    const QList<QPair<QString, QColor>> tints = {{QStringLiteral("plain"), QColor(0xffffff)},
                                                 {QStringLiteral("chosen"), QColor(0xa3ecd9)},
                                                 {QStringLiteral("palette mode"), QColor(0xb4e4d6)},
                                                 {QStringLiteral("outline mode"), QColor(0xffc597)}};
    for (const auto& [name, tint] : tints)
        for (const auto& [state, state_name] : {QPair{State::Normal, QStringLiteral("")},
                                                QPair{State::Hovered, QStringLiteral(" hovered")},
                                                QPair{State::Disabled, QStringLiteral(" disabled")}}) {
            const Face face = button_face(state, tint);
            pairs.append({name + QStringLiteral(" button") + state_name, face.text, face.fill, TEXT_LEAST});
        }
    return pairs;
}

} // namespace style
