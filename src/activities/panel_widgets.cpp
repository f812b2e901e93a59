#include "activities/panel_widgets.h"

#include <QPainter>

void paint_face(QPainter& p, const QAbstractButton& button, const QFont& font, const QColor& ink, int gap)
{
    p.setFont(font);
    const QFontMetrics fm(font);
    const int text_w = fm.horizontalAdvance(button.text());
    const QSize is = button.icon().isNull() ? QSize() : button.iconSize();
    if (is.isEmpty())
        gap = 0;
    int x = (button.width() - (is.width() + gap + text_w)) / 2;
    if (!is.isEmpty()) {
        button.icon().paint(&p, QRect(x, (button.height() - is.height()) / 2, is.width(), is.height()),
                            Qt::AlignCenter, button.isEnabled() ? QIcon::Normal : QIcon::Disabled);
        x += is.width() + gap;
    }
    p.setPen(ink);
    p.drawText(QRect(x, 0, text_w + 2, button.height()), Qt::AlignVCenter | Qt::AlignLeft, button.text());
}

PanelButton::PanelButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QSize PanelButton::sizeHint() const
{
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(text()) + (tab ? 34 : 24);
    if (!icon().isNull())
        w += iconSize().width() + 6;
    return QSize(w, std::max(34, fm.height() + 14));
}

void PanelButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill(0xfbf8f3), border(0xded3cb), ink(0x4d4352);
    if (!isEnabled() && tab) {
        fill = QColor(0xf4d3e0);
        border = QColor(0xe2aec3);
        ink = QColor(0x5b3650);
    } else if (!isEnabled()) {
        fill = QColor(0xf1eeea);
        border = QColor(0xe6e0da);
        ink = QColor(0xb3aab1);
    } else if (isDown()) {
        fill = QColor(0xefd5e1);
    } else if (underMouse()) {
        fill = QColor(0xf6e6ee);
    }
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    QFont f = font();
    f.setBold(tab && !isEnabled());
    paint_face(p, *this, f, ink, 6);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xefe4da), 1));
    p.setBrush(QColor(0xfffaf4));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
