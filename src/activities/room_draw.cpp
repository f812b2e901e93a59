#include "activities/room_draw.h"

#include "activities/figure_surface.h"
#include "activities/meeting_room.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// `rows` bounds the rows the wallpaper's dots are drawn in: those of a
// surface far taller than what shows need not all be drawn.
void draw_wall(QPainter& p, qreal w, qreal floor, std::pair<qreal, qreal> rows)
{
    QLinearGradient wall(0, 0, 0, floor);
    wall.setColorAt(0, QColor(0xfdeee4));
    wall.setColorAt(1, QColor(0xf8ddd0));
    p.fillRect(QRectF(0, 0, w, floor), wall);
    // Soft wallpaper stripes with a row of small dots between them.
    const qreal step = 34;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    for (qreal x = step / 2; x < w; x += step)
        p.drawRect(QRectF(x - 5, 0, 10, floor));
    p.setBrush(QColor(0xeec3b6));
    for (qreal x = step; x < w; x += step)
        for (qreal y = 18; y < floor - 20; y += 30)
            if (y + 20 >= rows.first && y - 20 <= rows.second)
                p.drawEllipse(QPointF(x, y + (int(x / step) % 2) * 15), 1.6, 1.6);
    // Skirting board along the foot of the wall.
    p.fillRect(QRectF(0, floor - 9, w, 9), QColor(0xfff6ef));
    p.fillRect(QRectF(0, floor - 10, w, 1.2), QColor(0xe7c8b9));
}

void draw_floor(QPainter& p, qreal w, qreal h, qreal floor)
{
    QLinearGradient wood(0, floor, 0, h);
    wood.setColorAt(0, QColor(0xdcae84));
    wood.setColorAt(1, QColor(0xcf9b6f));
    p.fillRect(QRectF(0, floor, w, h - floor), wood);
    // Two rows of planks with staggered joints.
    const qreal depth = h - floor;
    p.setPen(QPen(QColor(0xbd8960), 1.2));
    const qreal mid = floor + depth * 0.45;
    p.drawLine(QPointF(0, mid), QPointF(w, mid));
    const qreal plank = std::max<qreal>(90, w / 7);
    for (int row = 0; row < 2; ++row) {
        const qreal top = row == 0 ? floor : mid;
        const qreal bottom = row == 0 ? mid : h;
        for (qreal x = row == 0 ? plank * 0.6 : plank * 0.1; x < w; x += plank)
            p.drawLine(QPointF(x, top + 2), QPointF(x, bottom - 2));
    }
    // A round rug in the middle of the room.
    const QRectF rug(w * 0.22, floor + depth * 0.18, w * 0.56, depth * 0.64);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2bfcf));
    p.drawEllipse(rug);
    p.setPen(QPen(QColor(255, 255, 255, 170), 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(rug.adjusted(8, 4, -8, -4));
}

void draw_window(QPainter& p, qreal w, qreal h)
{
    const QRectF glass(0.13 * w, 0.13 * h, std::min(0.19 * w, 120.0), 0.46 * h);
    const QRectF frame = glass.adjusted(-5, -5, 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xfffaf3));
    p.drawRoundedRect(frame, 3, 3);
    QLinearGradient sky(glass.topLeft(), glass.bottomLeft());
    sky.setColorAt(0, QColor(0x9fd3f0));
    sky.setColorAt(1, QColor(0xdff2fb));
    p.fillRect(glass, sky);
    p.save();
    p.setClipRect(glass);
    // A sun and two clouds in the sky.
    const qreal u = glass.width();
    p.setBrush(QColor(0xffe08a));
    p.drawEllipse(QPointF(glass.right() - u * 0.22, glass.top() + u * 0.24), u * 0.12, u * 0.12);
    p.setBrush(QColor(255, 255, 255, 235));
    auto cloud = [&](QPointF c, qreal r) {
        p.drawEllipse(c, r * 1.6, r * 0.8);
        p.drawEllipse(c + QPointF(-r * 0.7, -r * 0.35), r * 0.8, r * 0.7);
        p.drawEllipse(c + QPointF(r * 0.45, -r * 0.5), r * 0.9, r * 0.8);
    };
    cloud(QPointF(glass.left() + u * 0.3, glass.top() + glass.height() * 0.3), u * 0.13);
    cloud(QPointF(glass.left() + u * 0.75, glass.top() + glass.height() * 0.62), u * 0.1);
    // A far hill at the bottom of the view.
    p.setBrush(QColor(0xb9dcae));
    p.drawEllipse(QPointF(glass.center().x(), glass.bottom() + u * 0.2), u * 0.85, u * 0.4);
    p.restore();
    // The bars through the centre.
    p.setBrush(QColor(0xfffaf3));
    const QPointF c = glass.center();
    p.drawRect(QRectF(c.x() - 2, glass.top(), 4, glass.height()));
    p.drawRect(QRectF(glass.left(), c.y() - 2, glass.width(), 4));
    p.setPen(QPen(QColor(0xe3cfc2), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 3, 3);
    // Sill.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf1e0d3));
    p.drawRoundedRect(QRectF(frame.left() - 5, frame.bottom() - 1, frame.width() + 10, 6), 2, 2);
}

void draw_shelf(QPainter& p, qreal w, qreal h)
{
    const QRectF board(0.78 * w, 0.36 * h, 0.13 * w, 6);
    const QRectF small(0.81 * w, 0.28 * h, 7, 0.08 * h);
    const QRectF tall(0.81 * w + 9, 0.25 * h, 10, 0.11 * h);
    p.setPen(Qt::NoPen);
    // Brackets under the board.
    p.setBrush(QColor(0xc99a76));
    p.drawRect(QRectF(board.left() + board.width() * 0.15, board.bottom(), 3, 8));
    p.drawRect(QRectF(board.right() - board.width() * 0.15 - 3, board.bottom(), 3, 8));
    p.setBrush(QColor(0xb47f58));
    p.drawRoundedRect(board, 2, 2);
    // The two blocks are books, each with a band across its spine.
    p.setBrush(QColor(0x8ec1e0));
    p.drawRoundedRect(small, 1.5, 1.5);
    p.setBrush(QColor(0xee9aae));
    p.drawRoundedRect(tall, 1.5, 1.5);
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawRect(QRectF(small.left(), small.top() + small.height() * 0.25, small.width(), 2));
    p.drawRect(QRectF(tall.left(), tall.top() + tall.height() * 0.25, tall.width(), 2));
    // A little potted plant beside them, if the board has room.
    const qreal pot_x = tall.right() + 8;
    if (pot_x + 14 < board.right()) {
        p.setBrush(QColor(0xe8a277));
        QPainterPath pot;
        pot.moveTo(pot_x, board.top() - 12);
        pot.lineTo(pot_x + 14, board.top() - 12);
        pot.lineTo(pot_x + 11, board.top());
        pot.lineTo(pot_x + 3, board.top());
        pot.closeSubpath();
        p.drawPath(pot);
        p.setBrush(QColor(0x86c28f));
        p.drawEllipse(QPointF(pot_x + 4, board.top() - 17), 4, 7);
        p.drawEllipse(QPointF(pot_x + 10, board.top() - 18), 4, 8);
        p.drawEllipse(QPointF(pot_x + 7, board.top() - 22), 3.5, 6);
    }
}

void draw_bunting(QPainter& p, qreal w, qreal h)
{
    const qreal left = 0.40 * w, right = 0.70 * w, top = 0.07 * h;
    const qreal sag = 0.06 * h;
    p.setPen(QPen(QColor(0xd9b3a6), 1.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath string;
    string.moveTo(left, top);
    string.quadTo((left + right) / 2, top + sag * 2, right, top);
    p.drawPath(string);
    const QColor colours[] = {QColor(0xf7b7c8), QColor(0xffe29a), QColor(0xb6e0c8), QColor(0xb9d6f2)};
    const int flags = std::max(3, int((right - left) / 34));
    p.setPen(Qt::NoPen);
    for (int i = 0; i <= flags; ++i) {
        const qreal t = qreal(i) / flags;
        const QPointF at = string.pointAtPercent(t);
        p.setBrush(colours[i % 4]);
        const QPointF tri[] = {at + QPointF(-7, 0), at + QPointF(7, 0), at + QPointF(0, 14)};
        p.drawPolygon(tri, 3);
    }
}

// The room itself, which only its size changes: wall, floor, window, shelf
// and bunting, every pixel opaque.
void draw_scene(QPainter& p, qreal w, qreal h, std::pair<qreal, qreal> rows)
{
    const qreal floor = 0.82 * h;
    draw_wall(p, w, floor, rows);
    draw_floor(p, w, h, floor);
    p.fillRect(QRectF(0, floor - 1.5, w, 3), QColor(0xa8795a));
    draw_window(p, w, h);
    draw_shelf(p, w, h);
    draw_bunting(p, w, h);
}

// The largest scene kept, in device pixels: a large screen's worth.
constexpr qint64 KEPT_SCENE_PIXELS = 3840LL * 2160;

// The scene drawn once per size and pixel ratio, and laid as it is on every
// repaint of the room (a drag repaints it with every motion).
const QImage& kept_scene(QSize size, qreal dpr)
{
    static QImage scene;
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    if (scene.size() != pixels || scene.devicePixelRatio() != dpr) {
        scene = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        scene.setDevicePixelRatio(dpr);
        scene.fill(Qt::transparent);
        QPainter q(&scene);
        q.setRenderHint(QPainter::Antialiasing);
        draw_scene(q, size.width(), size.height(), {0, size.height()});
    }
    return scene;
}

} // namespace

void draw_room(QPainter& p, QSize size, const MeetingRoom& room, const FigureSurface* surface, const QFont& font)
{
    const qreal w = size.width(), h = size.height();
    const qreal floor = 0.82 * h;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal dpr = p.device() ? p.device()->devicePixelRatio() : 1;
    // A surface stretched for a moment far past the screen (a long page
    // just replaced) is drawn as it is, only where it shows.
    if (qint64(size.width()) * size.height() * dpr * dpr <= KEPT_SCENE_PIXELS)
        p.drawImage(QPointF(0, 0), kept_scene(size, dpr));
    else {
        const QRectF shown = p.hasClipping() ? p.clipBoundingRect() : QRectF(0, 0, w, h);
        draw_scene(p, w, h, {shown.top(), shown.bottom()});
    }

    // A soft shadow on the floor under each figure; it shrinks as a figure
    // is lifted above the floor.
    if (surface)
        for (QWidget* child : surface->items) {
            if (!child)
                continue;
            const QRectF r = child->geometry();
            // Under the lowest pixel the figure shows, even where that is
            // above the floor line (a figure without legs ends well above its
            // box's lower edge); until its picture is there, near that edge.
            qreal feet = r.bottom() - r.height() * 0.06;
            if (auto* figure = qobject_cast<PortraitFigure*>(child); figure && figure->ready())
                if (const QRect used = used_rect(figure->picture()); !used.isEmpty())
                    feet = r.top() + used.bottom() + 1 - r.height() * 0.01;
            const qreal lift = std::clamp((floor - feet) / h + 0.04, 0.0, 0.6);
            const qreal k = 1 - lift;
            QRadialGradient shade(QPointF(0, 0), 1);
            shade.setColorAt(0, QColor(120, 70, 60, int(70 * k)));
            shade.setColorAt(1, QColor(120, 70, 60, 0));
            p.save();
            p.translate(r.center().x(), std::min(h - 6, feet));
            p.scale(r.width() * 0.32 * k, 7 * k + 2);
            p.setBrush(shade);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(0, 0), 1, 1);
            p.restore();
        }

    if (room.touching()) {
        const RelationRecord record = room.tie();
        const QString mark = MeetingRoom::symbol(record.kind);
        const QString words = u" "_s + MeetingRoom::greeting(record);
        QFont f = font;
        f.setPixelSize(15);
        const QFontMetricsF metrics(f);
        const int speaker = room.direction() == u"in"_s ? 1 : 0;
        const QPointF at = room.points()[size_t(speaker)];
        const QPointF c(at.x() * w, at.y() * h);
        const QRectF bubble = MeetingRoom::bubble_rect(c, size, metrics.horizontalAdvance(mark + words));
        // The tail points down toward the speaker.
        QPainterPath shape;
        shape.addRoundedRect(bubble, 12, 12);
        QPainterPath tail;
        const qreal tx = bubble.left() + std::min<qreal>(22, bubble.width() / 3);
        tail.moveTo(tx - 7, bubble.bottom() - 2);
        tail.lineTo(tx + 7, bubble.bottom() - 2);
        tail.lineTo(tx - 2, bubble.bottom() + 9);
        tail.closeSubpath();
        shape = shape.united(tail);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 50, 60, 40));
        p.drawPath(shape.translated(0, 2));
        p.setBrush(QColor(0xfffdf8));
        p.setPen(QPen(QColor(0xe2c6cf), 1.5));
        p.drawPath(shape);
        p.setClipRect(QRectF(bubble.left() + 9, bubble.top(), bubble.width() - 16, bubble.height()));
        p.setFont(f);
        const QPointF baseline(bubble.left() + 9, bubble.top() + 23);
        p.setPen(QColor(0xe0627f));
        p.drawText(baseline, mark);
        p.setPen(QColor(0x544d59));
        p.drawText(baseline + QPointF(metrics.horizontalAdvance(mark), 0), words);
    }
    p.restore();
}
