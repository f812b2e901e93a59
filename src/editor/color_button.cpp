/*
 * Paints the button's colour as its icon and turns a colour dialog's live changes into signals
 * that the owner can group. Dialog changes go through pick(), which stores the colour, repaints
 * and emits. Two flags tell it whether a dialog session is running and whether `started` has gone
 * out. The dialog's finish handler restores the starting colour on cancel, then ends the session.
 */
#include "editor/color_button.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

ColorButton::ColorButton(const QString& text, const QColor& color, bool with_alpha, QWidget* parent)
    : color_(color), with_alpha_(with_alpha)
{
    setParent(parent);
    setText(text);
    use_interface_size(this);
    setMinimumHeight(32);
    setCursor(Qt::PointingHandCursor);
    setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    tint(this, NO_TINT);
    show_swatch();
    connect(this, &QToolButton::clicked, this, &ColorButton::open_dialog);
}

void ColorButton::show_swatch()
{
    const QSize size = text().isEmpty() ? QSize(24, 17) : QSize(16, 16);
    // A transparent strip on the right keeps the caption off the swatch.
    const int gap = text().isEmpty() ? 0 : 4;
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels but painted in logical ones: at a ratio of 2, a captioned button gets
    // (16 + 4) x 16 doubled, 40 x 32.
    QPixmap pixmap((size + QSize(gap, 0)) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A checkerboard under translucent brush colours shows their alpha.
    if (color_.alpha() < 255) {
        p.setPen(Qt::NoPen);
        for (int y = 0; y < size.height(); y += 4)
            for (int x = 0; x < size.width(); x += 4)
                p.fillRect(x, y, 4, 4, ((x + y) / 4) % 2 ? QColor(0xcccccc) : QColor(0xffffff));
    }
    p.setPen(QPen(QColor(0x9aa59c), 1));
    p.setBrush(color_);
    // The half-unit inset keeps the one-unit pen inside: at width 16 the outline is centred on 0.5
    // and 15.5.
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 3, 3);
    p.end();
    setIcon(QIcon(pixmap));
    setIconSize(size + QSize(gap, 0));
}

void ColorButton::pick(const QColor& color)
{
    if (!color.isValid())
        return;
    if (!session_changed_) {
        session_changed_ = true;
        emit started();
    }
    color_ = color;
    show_swatch();
    emit picked(color);
    // Outside a dialog session every pick is a gesture of its own.
    if (!in_session_) {
        session_changed_ = false;
        emit ended();
    }
}

void ColorButton::set_color(const QColor& color)
{
    // During a session an outside colour is dropped, or it would overwrite the live preview.
    if (!color.isValid() || in_session_)
        return;
    color_ = color;
    show_swatch();
}

void ColorButton::open_dialog()
{
    if (dialog_)
        return;
    auto* dialog = new QColorDialog(color_, this);
    dialog_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (with_alpha_)
        dialog->setOption(QColorDialog::ShowAlphaChannel);
    dialog->setWindowTitle(text().isEmpty() ? QStringLiteral("笔刷颜色") : text());
    in_session_ = true;
    session_changed_ = false;
    session_start_ = color_;
    connect(dialog, &QColorDialog::currentColorChanged, this, &ColorButton::pick);
    connect(dialog, &QDialog::finished, this, [this](int result) {
        // Cancelling takes back what the live preview showed.
        if (result != QDialog::Accepted && session_changed_ && color_ != session_start_)
            pick(session_start_);
        // The restoring pick ran with in_session_ still true, so it sent no `ended`. Both flags
        // are cleared before the signal, so a slot's set_color() is not refused.
        const bool changed = session_changed_;
        in_session_ = false;
        session_changed_ = false;
        if (changed)
            emit ended();
    });
    dialog->open();
}
