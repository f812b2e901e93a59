#include "render/patterns.h"

#include "render/portrait_renderer.h"
#include "render/render_util.h"

#include <QPainter>
#include <cmath>

#define S QStringLiteral

namespace {

enum class Pattern { NONE, DOTS, PAPER, GRID };

Pattern pattern_of(const Look& look)
{
    const QString p = look_text(look, S("bgTexture"), S("plain"));
    if (p == QLatin1String("dots"))
        return Pattern::DOTS;
    if (p == QLatin1String("paper"))
        return Pattern::PAPER;
    if (p == QLatin1String("grid"))
        return Pattern::GRID;
    return Pattern::NONE;
}

// What one cell of the lattice holds, with its corner at (x, y): the dot or
// the paper fleck. Grid lines span the widget and are drawn apart.
void draw_cell(QPainter& p, Pattern pattern, const QColor& ink, int x, int y)
{
    if (pattern == Pattern::DOTS) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(x + 8, y + 8), 1.3, 1.3);
    } else if (pattern == Pattern::PAPER) {
        const int dx = (17 * x + 7 * y) % 13;
        p.setPen(QPen(ink, 1));
        p.drawLine(QPointF(x + dx, y + 3), QPointF(x + dx + 4, y + 2));
    }
}

void draw_direct(QPainter& p, Pattern pattern, const QColor& ink, QSize size, int spacing)
{
    const int w = size.width(), h = size.height();
    for (int x = 0; x < w; x += spacing) {
        if (pattern == Pattern::GRID) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(ink, 1));
            p.drawLine(QPointF(x, 0), QPointF(x, h));
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int y = 0; y < h; y += spacing)
            draw_cell(p, pattern, ink, x, y);
    }
    if (pattern == Pattern::GRID) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(ink, 1));
        for (int y = 0; y < h; y += spacing)
            p.drawLine(QPointF(0, y), QPointF(w, y));
    }
}

} // namespace

QColor pattern_ink(const QColor& base)
{
    const double r = base.redF(), g = base.greenF(), b = base.blueF();
    const double luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    if (luminance > 0.35)
        return QColor::fromRgbF(float(r * 0.86), float(g * 0.86), float(b * 0.86));
    auto lighten = [](double c) { return float(c + (1 - c) * 0.24); };
    return QColor::fromRgbF(lighten(r), lighten(g), lighten(b));
}

void draw_pattern(QPainter& painter, const Look& look, QSize size)
{
    const Pattern pattern = pattern_of(look);
    if (pattern == Pattern::NONE || size.isEmpty())
        return;
    const int spacing = pattern == Pattern::DOTS ? 18 : 26;
    const QColor ink = pattern_ink(render_util::look_colour(look, S("bg"), "#f5f5ed"));
    painter.save();
    // Thousands of dots on a large view are slow to draw one by one, but
    // every cell holds the same picture (the paper offset is (17x + 7y) mod 13
    // with x and y multiples of 26, so always 0): when a cell is a whole
    // number of device pixels, one cell drawn once tiles the widget exactly.
    const QTransform t = painter.transform();
    const double scale = t.m11();
    const double cell = spacing * scale;
    const bool tiles = t.type() <= QTransform::TxScale && t.m22() == scale && t.dx() == 0 && t.dy() == 0 &&
                       scale > 0 && cell == std::round(cell) && cell <= 512;
    if (tiles) {
        const int n = int(cell);
        QImage tile(n, n, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        {
            QPainter p(&tile);
            p.scale(scale, scale);
            // The cell drawn with its neighbours' overhang, so lines and
            // discs that cross a cell edge are whole where they land.
            const QSize around(3 * spacing, 3 * spacing);
            p.translate(-spacing, -spacing);
            draw_direct(p, pattern, ink, around, spacing);
        }
        painter.resetTransform();
        painter.fillRect(QRectF(0, 0, std::ceil(size.width() * scale), std::ceil(size.height() * scale)),
                         QBrush(tile));
    } else {
        draw_direct(painter, pattern, ink, size, spacing);
    }
    painter.restore();
}

void PortraitRenderer::draw_pattern(QPainter& painter, QSize size)
{
    ::draw_pattern(painter, look, size);
}
