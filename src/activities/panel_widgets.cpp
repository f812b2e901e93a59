/*
 * Paints the panel's buttons and cards by hand, with colours taken from the shared style. A
 * button's paintEvent() picks the face for its state, draws the rounded frame and leaves icon and
 * text to paint_face(). sizeHint() reserves room for the same content, so the two must agree on
 * spacing.
 */
#include "activities/panel_widgets.h"

#include "editor/widgets.h"

#include <QPainter>

void paint_face(QPainter& p, const QAbstractButton& button, const QFont& font, const QColor& ink, int gap)
{
    p.setFont(font);
    const QFontMetrics fm(font);
    const int text_w = fm.horizontalAdvance(button.text());
    const QSize is = button.icon().isNull() ? QSize() : button.iconSize();
    if (is.isEmpty())
        gap = 0;
    // In a button 100 wide, an icon of 16, a gap of 6 and a text of 38 make 60, so the icon starts
    // at 20 and the text at 42.
    int x = (button.width() - (is.width() + gap + text_w)) / 2;
    if (!is.isEmpty()) {
        button.icon().paint(&p, QRect(x, (button.height() - is.height()) / 2, is.width(), is.height()),
                            Qt::AlignCenter, button.isEnabled() ? QIcon::Normal : QIcon::Disabled);
        x += is.width() + gap;
    }
    p.setPen(ink);
    p.drawText(QRect(x, 0, text_w + 2, button.height()), Qt::AlignVCenter | Qt::AlignLeft, button.text());
}

PanelButton::PanelButton(const QString& text, QWidget* parent) : QPushButton(parent)
{
    own_button(this);
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Repaints the button when the pointer enters or leaves, which the underMouse() test in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    QFont f = font();
    f.setPixelSize(style::BODY_PX);
    setFont(f);
}

QSize PanelButton::sizeHint() const
{
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(text()) + 24;
    // The 6 matches the gap paintEvent() passes to paint_face(); change both together.
    if (!icon().isNull())
        w += iconSize().width() + 6;
    return QSize(w, std::max(34, fm.height() + 14));
}

void PanelButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const style::State state = !isEnabled()               ? style::State::Disabled
                               : isDown() || underMouse() ? style::State::Hovered
                                                          : style::State::Normal;
    const QColor tint = isChecked() ? SELECTED_TINT : NO_TINT;
    const style::Face face = style::button_face(state, tint);
    const bool ring = hasFocus();
    p.setPen(QPen(ring ? style::multiply(style::FOCUS, tint) : face.border, ring ? 2 : 1));
    p.setBrush(face.fill);
    // Half the pen's width, since a stroke is centred on its path: the 2 pixel focus ring and the
    // 1 pixel border both stay inside the widget.
    const qreal inset = ring ? 1 : 0.5;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 7, 7);
    paint_face(p, *this, font(), face.text, 6);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(style::CARD_BORDER, 1));
    p.setBrush(style::CARD);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
