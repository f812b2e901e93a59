#pragma once

#include <QImage>
#include <QWidget>

// The saturation/brightness square of the hair palette. It never moves its
// own marker in answer to input: the owner calls set_values after it has
// stored the picked colour, so the square always shows what the look holds.
class InlineSV : public QWidget {
    Q_OBJECT
public:
    explicit InlineSV(QWidget* parent = nullptr);

    // Fractions from 0 to 1.
    double hue = 0;
    double saturation = 1;
    double brightness = 1;
    bool dragging = false;

    void set_values(double h, double s, double v);
    QSize sizeHint() const override;

signals:
    void started();
    // After the last pick of a drag.
    void ended();
    void picked(double saturation, double brightness);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void emit_pick(QPointF position);
    // The fill for the current hue and size; rebuilt only when either changes.
    QImage fill_;
    double fill_hue_ = -1;
};
