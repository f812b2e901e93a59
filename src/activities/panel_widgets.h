#pragma once

#include <QFrame>
#include <QPushButton>

class QPainter;

// A button's icon and text side by side, centred as one, `gap` apart.
void paint_face(QPainter& painter, const QAbstractButton& button, const QFont& font, const QColor& ink, int gap);

// The panel's buttons and cards paint themselves, in the colours of the
// app's one style: a gallery of a hundred rows holds hundreds of them, and
// style sheets would re-polish each one on every rebuild. A button made a
// choice (`choice` in widgets.h) shows its checked state as the chosen tint;
// its state is the program's, never flipped by a click.
class PanelButton : public QPushButton {
    Q_OBJECT
public:
    explicit PanelButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
};

// A rounded card holding one gallery entry.
class Card : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent* event) override;
};
