/*
 * Turns pointer events on the preview into changes to the marks and hair handles of the current
 * category. Positions are mapped to model coordinates first, and every change to the look goes
 * through the document. A stroke or a point drag opens a gesture at the press and closes it at the
 * release, so its many small edits form one history entry; the loop and the smoothing pass each
 * make a single change instead. The context carries the drawing flag and the loop between events.
 */
#include "editor/ink_tools.h"

#include "core/look_document.h"
#include "core/look_limits.h"
#include "geometry/contour_tools.h"
#include "geometry/polygon.h"
#include "render/portrait_view.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <cmath>

namespace {

// The label stored in the mark decides; loop, node and smoothing edits pass over marks of other
// kinds.
bool is_contour(const Mark& mark)
{
    return mark.tool() == QStringLiteral("套索") || mark.tool() == QStringLiteral("挖孔");
}

// Alpha comes last, unlike in Qt's own eight-digit names: opaque red gives "#ff0000ff".
QString color_text(const QColor& c)
{
    return QString::asprintf("#%02x%02x%02x%02x", c.red(), c.green(), c.blue(), c.alpha());
}

// The span borrows the list's storage, so the list must outlive it and stay unchanged meanwhile.
std::span<const QPointF> span_of(const QList<QPointF>& points)
{
    return {points.constData(), size_t(points.size())};
}

// Lists of different lengths are unequal, since both ends are given to std::equal.
bool same_points(std::span<const QPointF> a, std::span<const QPointF> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), geometry::same_point);
}

// The left-right partner of each hair handle.
constexpr int PARTNER[8] = {2, 1, 0, 7, 6, 5, 4, 3};

} // namespace

void StrokeTool::on_input(PointerKind kind, QPointF pos, Qt::MouseButton button)
{
    switch (kind) {
    case PointerKind::Press: {
        if (button != Qt::LeftButton)
            return;
        // A layer holds at most so many marks, and the recipe must stay
        // importable: such a press draws nothing.
        LookDocument& doc = c.document();
        if (doc.look().marks(c.category()).size() >= look_limits::MARKS) {
            c.say(look_limits::MSG_MARKS);
            return;
        }
        // Before anything else, so that one undo takes the whole stroke back,
        // even the list it created.
        doc.begin_gesture();
        if (!doc.take_room(look_limits::MARK_BYTES)) {
            doc.end_gesture();
            c.say(look_limits::MSG_SIZE);
            return;
        }
        // Set only once both limits have passed, so the moves after a refused press add no points.
        c.set_drawing(true);
        stopped_ = false;
        Mark mark;
        // A mark keeps the drawing tool's label as its kind.
        mark.set_tool(tools::label(c.tool()));
        mark.set_mirror(c.brush().mirror);
        mark.set_radius(c.brush().radius);
        mark.set_mosaic(c.brush().mosaic);
        mark.set_feather(c.brush().feather);
        mark.set_color(color_text(c.brush().color));
        // The mark starts with the pressed point, so a click without motion still leaves a mark.
        mark.set_points({point_at(pos)});
        doc.edit([&](LookEdit& look) { look.append_mark(c.category(), mark); });
        return;
    }
    case PointerKind::Move:
        if (c.drawing())
            add_point(pos);
        return;
    case PointerKind::Release:
        if (button == Qt::LeftButton) {
            c.set_drawing(false);
            // This also runs after a refused press, when no gesture of this stroke is open.
            c.document().end_gesture();
        }
        return;
    }
}

QPointF StrokeTool::point_at(QPointF pos) const
{
    QPointF p = c.view().model_point(pos);
    // In part space the points are kept in the layer's own coordinates, so the layer's transform
    // is undone before rounding.
    if (c.in_part_space())
        p = c.view().layer_transform(c.category()).inverted().map(p);
    // std::round takes halves away from zero.
    return look_limits::clamp(QPointF(std::round(p.x()), std::round(p.y())));
}

void StrokeTool::add_point(QPointF pos)
{
    LookDocument& doc = c.document();
    const QList<Mark>& marks = doc.look().marks(c.category());
    if (marks.isEmpty() || stopped_)
        return;
    // The stroke stops growing at a limit; the user is told once.
    const bool full = marks.last().points().size() >= look_limits::POINTS;
    // A full stroke is caught first and takes no further room from the document.
    if (full || !doc.take_room(look_limits::POINT_BYTES)) {
        stopped_ = true;
        c.say(full ? look_limits::MSG_POINTS : look_limits::MSG_SIZE);
        return;
    }
    const QPointF p = point_at(pos);
    doc.edit([&](LookEdit& look) { look.edit_marks(c.category())->last().append_point(p); });
}

void LoopTool::on_input(PointerKind kind, QPointF pos, Qt::MouseButton button)
{
    const QPointF p = c.view().model_point(pos);
    if (kind == PointerKind::Press && button == Qt::LeftButton) {
        c.set_drawing(true);
        c.set_selection_loop({p});
    } else if (kind == PointerKind::Move && c.drawing()) {
        c.extend_selection_loop(p);
    } else if (kind == PointerKind::Release && button == Qt::LeftButton) {
        c.set_drawing(false);
        // This must come before the loop is cleared, because apply reads it from the context.
        apply(c.tool() == ToolId::Straighten);
        c.set_selection_loop({});
    }
    c.show_loop();
}

void LoopTool::apply(bool straighten)
{
    LookDocument& doc = c.document();
    const QList<Mark>& marks = doc.look().marks(c.category());
    const std::span<const QPointF> loop = span_of(c.selection_loop());
    // Goes from the newest mark to the oldest and stops at the first contour the loop really
    // changes; one left as it was gives way to the next older one.
    for (qsizetype i = marks.size() - 1; i >= 0; --i) {
        if (!is_contour(marks.at(i)))
            continue;
        const QList<QPointF>& points = marks.at(i).points();
        const std::vector<QPointF> result = contour_tools::edit(span_of(points), loop, straighten);
        if (same_points(result, span_of(points)))
            continue;
        QString why;
        if (!doc.apply([&](LookEdit& look) {
                (*look.edit_marks(c.category()))[i].set_points(QList<QPointF>(result.begin(), result.end()));
            }, LookDocument::Scope::Refresh, &why))
            c.say(why);
        return;
    }
}

void NodeTool::on_input(PointerKind kind, QPointF pos, Qt::MouseButton)
{
    if (kind != PointerKind::Move) {
        // Any press or release drops the earlier grab first, so a press that hits nothing leaves
        // nothing to drag.
        node_mark = node_index = -1;
        // A press and its drag are one gesture: one that moves nothing leaves
        // no history.
        c.document().end_gesture();
        if (kind == PointerKind::Release)
            return;
        const QPointF p = c.view().model_point(pos);
        // The grab distance in model units. It shrinks with each closer hit and is shared by
        // contour points and handles, so a handle wins only when strictly nearer than the best
        // contour point.
        double best = 22;
        const QList<Mark>& marks = c.document().look().marks(c.category());
        for (qsizetype m = 0; m < marks.size(); ++m) {
            if (!is_contour(marks.at(m)))
                continue;
            const QList<QPointF>& points = marks.at(m).points();
            for (qsizetype k = 0; k < points.size(); ++k) {
                const double d = std::hypot(points.at(k).x() - p.x(), points.at(k).y() - p.y());
                if (d < best) {
                    best = d;
                    node_mark = int(m);
                    node_index = int(k);
                }
            }
        }
        if (c.category() == QStringLiteral("style") || c.category() == QStringLiteral("fringe")) {
            const QList<QPointF> handles = c.view().hair_handles(c.category());
            for (qsizetype k = 0; k < handles.size(); ++k) {
                const double d = std::hypot(handles.at(k).x() - p.x(), handles.at(k).y() - p.y());
                if (d < best) {
                    best = d;
                    node_mark = -1;
                    node_index = int(k);
                }
            }
        }
        // Opened only when something was grabbed; the next press or release closes it.
        if (node_index != -1)
            c.document().begin_gesture();
        return;
    }
    if (node_index == -1)
        return;
    const QPointF p = c.view().model_point(pos);
    if (node_mark == -1) {
        drag_handle(p);
        return;
    }
    c.document().edit([&](LookEdit& look) {
        // The indices date from the press, so they are checked again before use in case the marks
        // have changed since.
        if (QList<Mark>* marks = look.edit_marks(c.category());
            marks && node_mark < marks->size() && node_index < (*marks)[node_mark].points().size())
            (*marks)[node_mark].edit_points()[node_index] =
                look_limits::clamp(QPointF(std::round(p.x()), std::round(p.y())));
    });
}

void NodeTool::drag_handle(QPointF p)
{
    const QList<QPointF> base = c.view().base_handle_positions.value(c.category());
    // A category without base positions yields an empty list and ends here too.
    if (node_index >= base.size())
        return;
    // The offset is measured from the base position, not from the last one, so repeated moves
    // don't add up: base (100, 50) and pointer (110, 45) store [10, -5].
    const QPointF d = p - base.at(node_index);
    // The whole warp object is read, changed and written back, which keeps the offsets of other
    // handles and categories.
    QJsonObject warp = c.document().look().value(QStringLiteral("warp")).toObject();
    QJsonObject layer = warp.value(c.category()).toObject();
    layer.insert(QString::number(node_index), QJsonArray{d.x(), d.y()});
    if (c.brush().mirror) {
        // Handles 1 and 5 are their own partners: their entry is overwritten with a sideways
        // offset of 0, so they move only up and down. Dragging handle 0 by (5, -3) gives handle 2
        // (-5, -3).
        const int partner = PARTNER[node_index];
        layer.insert(QString::number(partner),
                     partner == node_index ? QJsonArray{0, d.y()} : QJsonArray{-d.x(), d.y()});
    }
    warp.insert(c.category(), layer);
    c.document().edit([&](LookEdit& look) { look.insert(QStringLiteral("warp"), warp); });
}

QString smooth_contour(ToolContext& c)
{
    const QList<Mark>& marks = c.document().look().marks(c.category());
    for (qsizetype i = marks.size() - 1; i >= 0; --i) {
        const Mark& mark = marks.at(i);
        if (!is_contour(mark) || mark.points().size() < 3)
            continue;
        // Each pass doubles the points, so a larger contour is left alone; the search doesn't go
        // on to an older one.
        if (mark.points().size() > 1024)
            return QStringLiteral("当前轮廓已足够平滑");
        QList<QPointF> ring = mark.points();
        // A repeated closing point would form an edge of no length and put two equal points into
        // the result.
        if (geometry::same_point(ring.first(), ring.last()))
            ring.removeLast();
        QList<QPointF> cut;
        cut.reserve(ring.size() * 2);
        for (qsizetype k = 0; k < ring.size(); ++k) {
            // The modulo joins the last point to the first. Each edge leaves its quarter points,
            // so (0, 0) to (8, 0) gives (2, 0) and (6, 0), and a square becomes eight points.
            const QPointF a = ring.at(k), b = ring.at((k + 1) % ring.size());
            cut << a + (b - a) * 0.25 << a + (b - a) * 0.75;
        }
        QString why;
        if (!c.document().apply([&](LookEdit& look) { (*look.edit_marks(c.category()))[i].set_points(cut); },
                                LookDocument::Scope::Refresh, &why))
            return why;
        return QStringLiteral("已平滑当前轮廓");
    }
    return QStringLiteral("请先用套索画出轮廓");
}
