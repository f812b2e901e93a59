/*
 * Paints a field of saturation across and brightness upward for one hue, and turns left-button
 * drags into picks. A press sends started and a first pick, each move during the drag sends
 * another, and the release sends ended. Picks carry fractions of the widget's size and leave the
 * fields alone until set_values stores new ones and schedules a repaint.
 */
#include "editor/inline_sv.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>

InlineSV::InlineSV(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(200, 115);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::CrossCursor);
}

QSize InlineSV::sizeHint() const
{
    return QSize(240, 130);
}

void InlineSV::set_values(double h, double s, double v)
{
    hue = h;
    saturation = s;
    brightness = v;
    update();
}

void InlineSV::paintEvent(QPaintEvent*)
{
    const int w = width(), h = height();
    if (fill_.size() != size() || fill_hue_ != hue) {
        // White to the pure hue across, darkened toward black downward.
        const double turn = hue - std::floor(hue); // hue 1 is red again, like 0
        const QColor pure = QColor::fromHsvF(float(turn), 1, 1);
        fill_ = QImage(size(), QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(fill_.scanLine(y));
            const double dark = 1.0 - (h > 1 ? double(y) / (h - 1) : 0.0);
            for (int x = 0; x < w; ++x) {
                const double u = w > 1 ? double(x) / (w - 1) : 0.0;
                // Blends from 255 at the left to the channel's own value at the right, then scales
                // by the row: c 0, u 0.5 and dark 0.5 give 63.75, stored as 64.
                auto mix = [&](double c) { return int(std::lround((255 + (c * 255 - 255) * u) * dark)); };
                line[x] = qRgb(mix(pure.redF()), mix(pure.greenF()), mix(pure.blueF()));
            }
        }
        fill_hue_ = hue;
    }
    QPainter p(this);
    p.drawImage(0, 0, fill_);
    p.setRenderHint(QPainter::Antialiasing);
    // Kept a ring's width inside the edges, where a clipped half ring would
    // be easy to miss; the default colour sits in the very corner.
    constexpr double INSET = 6;
    // std::clamp needs its low bound no greater than its high one, so a width of 8 gives 6 and 6,
    // not 6 and 2.
    const QPointF c(std::clamp(saturation * w, INSET, std::max(INSET, w - INSET)),
                    std::clamp((1.0 - brightness) * h, INSET, std::max(INSET, h - INSET)));
    QPolygonF ring;
    // Point 20 falls on point 0 again, which closes the open polyline.
    for (int i = 0; i <= 20; ++i) {
        const double a = 2 * std::numbers::pi * i / 20;
        ring << c + QPointF(5 * std::cos(a), 5 * std::sin(a));
    }
    p.setPen(QPen(Qt::black, 3));
    p.drawPolyline(ring);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawPolyline(ring);
}

void InlineSV::emit_pick(QPointF position)
{
    // Qt keeps sending moves while the button is held outside the widget: x 300 at width 240 gives
    // 1.
    const double s = std::clamp(position.x() / std::max(1, width()), 0.0, 1.0);
    const double v = std::clamp(1.0 - position.y() / std::max(1, height()), 0.0, 1.0);
    emit picked(s, v);
}

void InlineSV::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging = true;
    emit started();
    emit_pick(event->position());
    event->accept();
}

void InlineSV::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging) {
        event->ignore();
        return;
    }
    emit_pick(event->position());
    event->accept();
}

void InlineSV::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const bool was = dragging;
    // Cleared before ended goes out, so its slots already see the drag as over.
    dragging = false;
    if (was)
        emit ended();
    event->accept();
}
