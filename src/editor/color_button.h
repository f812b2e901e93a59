#pragma once

#include "editor/widgets.h"

#include <QColor>
#include <QPointer>

class QColorDialog;

// A colour picker button in the uniform style: shows a swatch of its colour
// and opens a colour dialog that reports every change while the user picks.
// `started` comes once before the first change of each picking session, so
// the owner can record one history entry for the whole gesture.
class ColorButton : public Button {
    Q_OBJECT
public:
    explicit ColorButton(const QString& text, const QColor& color, bool with_alpha = false,
                         QWidget* parent = nullptr);

    QColor color() const { return color_; }
    // Takes a colour as if the user had picked it in the dialog.
    void pick(const QColor& color);
    // Follows a colour set elsewhere, so the swatch and the dialog's start
    // (and what cancelling returns to) stay true; reports nothing.
    void set_color(const QColor& color);

signals:
    void started();
    void picked(const QColor& color);
    // Once after the last change of a session that had `started`.
    void ended();

private:
    void open_dialog();
    void show_swatch();

    QColor color_;
    QColor session_start_;
    bool with_alpha_;
    bool in_session_ = false;
    bool session_changed_ = false;
    QPointer<QColorDialog> dialog_;
};
