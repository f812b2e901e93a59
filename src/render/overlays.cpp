// The editing aids painted over the finished portrait: hair handles, the
// loop of the local tools, control points, and in the custom outline mode the
// centre axis, the numbered vertices and the outline being drawn. They are
// painted straight into the target on every repaint, from the host's fields
// alone, and never enter the composed frame or its caches.

#include "geometry/custom_contour.h"
#include "render/overlays.h"
#include "render/portrait_renderer.h"
#include "render/render_util.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

using namespace render_util;

#define S QStringLiteral

namespace {

// A circle as a closed polyline of `count` points, the first repeated last.
QPolygonF circle(QPointF c, double r, int count)
{
    QPolygonF ring;
    ring.reserve(count);
    for (int k = 0; k < count; ++k) {
        const double a = 2 * std::numbers::pi * k / (count - 1);
        ring << c + QPointF(r * std::cos(a), r * std::sin(a));
    }
    return ring;
}

void dot(QPainter& p, QPointF c, double r, const QColor& fill, const QColor& rim, int count)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(rim, 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(circle(c, r, count));
}

enum DotKind { HANDLE, VERTEX, SELECTED_VERTEX };

void paint_dot(QPainter& p, DotKind kind)
{
    if (kind == HANDLE)
        dot(p, {}, 2.6, Qt::white, QColor(0xc4, 0x5d, 0x73), 10);
    else
        dot(p, {}, 2.2, kind == SELECTED_VERTEX ? QColor(0xff, 0x86, 0x45) : QColor(0xff, 0xf8, 0xee),
            QColor(0xc9, 0x66, 0x37), 12);
}

void polyline(QPainter& p, const QList<QPointF>& points, const QColor& colour, double width)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(points.constData(), int(points.size()));
}

bool is_contour(const Mark& m)
{
    return m.tool() == S("套索") || m.tool() == S("挖孔");
}

// Boxes that only touch do not overlap.
bool overlaps(const QRectF& a, const QRectF& b)
{
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

QRectF label_box(QPointF origin, int number)
{
    const int digits = int(QString::number(number).size());
    return QRectF(origin.x(), origin.y() - 11, 8 * digits + 2, 13);
}

constexpr QPointF LABEL_SHIFTS[] = {{4, -4}, {4, 12}, {-18, -5}, {-19, 14}, {5, -16}, {5, 24}};

// The label boxes placed so far, bucketed by area so that hundreds of
// vertices do not compare every box with every other.
class LabelBoxes {
public:
    bool free(const QRectF& box) const
    {
        for (int cy = cell(box.top()); cy <= cell(box.bottom()); ++cy)
            for (int cx = cell(box.left()); cx <= cell(box.right()); ++cx)
                for (const QRectF& other : cells.value(key(cx, cy)))
                    if (overlaps(box, other))
                        return false;
        return true;
    }
    void add(const QRectF& box)
    {
        for (int cy = cell(box.top()); cy <= cell(box.bottom()); ++cy)
            for (int cx = cell(box.left()); cx <= cell(box.right()); ++cx)
                cells[key(cx, cy)] << box;
    }

private:
    static int cell(double v) { return int(std::floor(v / 32)); }
    static qint64 key(int cx, int cy) { return (qint64(cx) << 32) ^ quint32(cy); }
    QHash<qint64, QList<QRectF>> cells;
};

} // namespace

std::vector<QPointF> vertex_label_origins(std::span<const QPointF> anchors)
{
    LabelBoxes boxes;
    std::vector<QPointF> origins;
    origins.reserve(anchors.size());
    for (size_t i = 0; i < anchors.size(); ++i) {
        const int number = int(i) + 1;
        QPointF origin = anchors[i] + LABEL_SHIFTS[0];
        for (QPointF shift : LABEL_SHIFTS) {
            const QRectF box = label_box(anchors[i] + shift, number);
            if (boxes.free(box)) {
                boxes.add(box);
                origin = anchors[i] + shift;
                break;
            }
        }
        origins.push_back(origin);
    }
    return origins;
}

// A vertex number drawn once per device pixel ratio and kept: white outline,
// then the fill. Its origin (left end of the baseline) sits at `origin`.
const PortraitRenderer::Label& PortraitRenderer::vertex_label(int number, qreal dpr)
{
    const quint64 key = (quint64(number) << 16) ^ quint64(std::lround(dpr * 64));
    if (auto it = labels.constFind(key); it != labels.constEnd())
        return *it;
    // The platform's own default face, not the interface font of the app.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(12);
    QPainterPath path;
    path.addText(QPointF(0, 0), font, QString::number(number));
    const QRectF bounds = path.boundingRect().adjusted(-3, -3, 3, 3);
    const QRect whole = bounds.toAlignedRect();
    Label label;
    label.offset = whole.topLeft();
    label.image = QImage((QSizeF(whole.size()) * dpr).toSize().expandedTo({1, 1}),
                         QImage::Format_ARGB32_Premultiplied);
    label.image.setDevicePixelRatio(dpr);
    label.image.fill(Qt::transparent);
    QPainter p(&label.image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(-label.offset);
    p.strokePath(path, QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, QColor(0x6a, 0x32, 0x26));
    p.end();
    return *labels.insert(key, label);
}

// Hundreds of dots are stamped from one picture each, drawn for the shape the
// current transform gives them, at whole device pixels.
void PortraitRenderer::stamp_dot(QPainter& painter, int kind, const QTransform& to_widget, QPointF at)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform shape = QTransform(to_widget.m11(), to_widget.m12(), to_widget.m21(), to_widget.m22(), 0, 0) *
                             QTransform::fromScale(dpr, dpr);
    const DotKey key{kind, shape.m11(), shape.m12(), shape.m21(), shape.m22()};
    auto it = std::find_if(dots.begin(), dots.end(), [&](const Dot& d) { return d.key == key; });
    if (it == dots.end()) {
        // Only the shapes of the last few transforms are kept.
        if (dots.size() >= 8)
            dots.erase(dots.begin());
        Dot made;
        made.key = key;
        made.corner = shape.mapRect(QRectF(-3.5, -3.5, 7, 7)).toAlignedRect().topLeft();
        const QSize pixels = shape.mapRect(QRectF(-3.5, -3.5, 7, 7)).toAlignedRect().size();
        made.image = QImage(pixels.expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
        made.image.fill(Qt::transparent);
        QPainter p(&made.image);
        p.translate(-made.corner);
        p.setWorldTransform(shape, true);
        paint_dot(p, DotKind(kind));
        p.end();
        made.image.setDevicePixelRatio(dpr);
        dots.push_back(made);
        it = dots.end() - 1;
    }
    const QPointF device = to_widget.map(at) * dpr;
    const QPoint centre(int(std::lround(device.x())), int(std::lround(device.y())));
    painter.drawImage(QPointF(centre + it->corner) / dpr, it->image);
}

void PortraitRenderer::draw_overlays(QPainter& painter, QSize size)
{
    // Whatever transform the host painter came with is the widget's own.
    const QTransform widget = painter.transform();
    const QTransform model = base_transform(size);
    painter.setTransform(widget);

    const bool hair = nodes_for == QLatin1String("style") || nodes_for == QLatin1String("fringe");
    if (!custom_axis && hair && base_handle_positions.contains(nodes_for))
        for (QPointF h : hair_handles(nodes_for))
            stamp_dot(painter, HANDLE, model, h);

    if (selection_loop.size() > 1) {
        painter.setTransform(model * widget);
        polyline(painter, selection_loop, QColor(0xcb, 0x66, 0x82), 1.6);
        painter.setTransform(widget);
    }

    if (!custom_axis) {
        if (!nodes_for.isEmpty())
            for (const Mark& m : look.marks(nodes_for))
                if (is_contour(m))
                    for (QPointF q : m.points())
                        stamp_dot(painter, HANDLE, model, q);
        return;
    }

    // The centre axis across the whole widget: dashes of 5 with the gaps
    // stretched so that the first and the last dash are whole.
    painter.setTransform(widget);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0x81, 0x7e, 0x80, 0xaa), 1.2, Qt::SolidLine, Qt::FlatCap));
    const double x = size.width() / 2.0, h = size.height();
    const int dashes = std::max(1, int(std::lround((h + 5) / 10)));
    const double step = dashes > 1 ? (h - 5) / (dashes - 1) : 0;
    for (int k = 0; k < dashes; ++k) {
        const double y = k * step;
        painter.drawLine(QPointF(x, y), QPointF(x, std::min(h, y + 5)));
    }

    // Part space to widget pixels, and the same onto the painter's device.
    const QTransform to_widget = part_transform(custom_key) * model;
    const QTransform pose = to_widget * widget;
    if (custom_points) {
        QList<Mark> outlines = part_edges(custom_key);
        if (outlines.isEmpty())
            outlines = seed_edges(look);
        // Every vertex in numbering order: each stored ring, then its mirror
        // image when the outline is mirrored.
        struct Vertex {
            QPointF at;
            bool selected;
        };
        std::vector<Vertex> vertices;
        for (qsizetype i = 0; i < outlines.size(); ++i) {
            const Mark& m = outlines.at(i);
            const QList<QPointF>& pts = m.points();
            const std::span<const QPointF> stored(pts.constData(), size_t(pts.size()));
            for (const bool mirrored : {false, true}) {
                if (mirrored && !m.mirror())
                    break;
                const custom_contour::Ring ring = custom_contour::ring(stored, mirrored);
                for (size_t j = 0; j < ring.size(); ++j)
                    vertices.push_back({ring[j], selected_nodes.contains(qMakePair(int(i), int(j)))});
            }
        }
        std::vector<QPointF> anchors;
        anchors.reserve(vertices.size());
        for (const Vertex& v : vertices)
            anchors.push_back(to_widget.map(v.at));
        const std::vector<QPointF> origins = vertex_label_origins(anchors);
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // Dots and labels alternate, so a later dot covers an earlier label.
        for (size_t k = 0; k < vertices.size(); ++k) {
            stamp_dot(painter, vertices[k].selected ? SELECTED_VERTEX : VERTEX, to_widget, vertices[k].at);
            const Label& label = vertex_label(int(k) + 1, dpr);
            painter.drawImage(origins[k] + label.offset, label.image);
        }
    }
    painter.setTransform(pose);

    if (custom_preview.size() > 1) {
        const QColor green(0x44, 0xa9, 0x76);
        polyline(painter, custom_preview, green, 1.2);
        if (preview_mirror) {
            QList<QPointF> mirrored = custom_preview;
            for (QPointF& q : mirrored)
                q.setX(400 - q.x());
            polyline(painter, mirrored, green, 1.2);
        }
    }
}
