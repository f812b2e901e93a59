/*
 * Lets the user redraw a part's outline and move, add or delete its vertices with the pointer. An
 * event is turned into part space, then goes to the vertex tool or to freehand drawing; both write
 * edge marks through the document. While a part has no edge mark, its seed outlines are searched
 * instead, and the first edit copies them into the look. A press leaves its state in the node
 * fields or in `selecting`, which the following moves and the release read.
 */
#include "editor/contour_mode.h"

#include "core/look_document.h"
#include "core/look_limits.h"
#include "editor/color_button.h"
#include "editor/widgets.h"
#include "editor/flow_layout.h"
#include "editor/ink_tools.h"
#include "editor/part_presets.h"
#include "geometry/custom_contour.h"
#include "geometry/polygon.h"
#include "render/portrait_view.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString OUTLINE_TAB = QStringLiteral("轮廓");
const QString PATTERN_TAB = QStringLiteral("图案");

std::span<const QPointF> span_of(const QList<QPointF>& points)
{
    return {points.constData(), size_t(points.size())};
}

// Reflects across the axis x = 200 of the part space: x 150 becomes 250, and a second call
// restores it.
QPointF mirrored(QPointF p)
{
    return {400 - p.x(), p.y()};
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

bool has_edge(const QList<Mark>& marks)
{
    for (const Mark& m : marks)
        if (m.edge())
            return true;
    return false;
}

// The index in `marks` of the edge mark with ring index `ring`; -1 when there
// are fewer.
int mark_of_ring(const QList<Mark>& marks, int ring)
{
    // `ring` counts down at edge marks alone, since && skips the decrement for others: with ink,
    // edge, edge, ring 1 ends at index 2.
    for (qsizetype i = 0; i < marks.size(); ++i)
        if (marks.at(i).edge() && ring-- == 0)
            return int(i);
    return -1;
}

// The inverse of mark_of_ring() for an edge mark. A ring number stays right when seeds are
// appended behind existing ink, while a list index does not.
int ring_of_mark(const QList<Mark>& marks, int mark)
{
    int ring = 0;
    for (int i = 0; i < mark; ++i)
        ring += marks.at(i).edge() ? 1 : 0;
    return ring;
}

// A hit of the vertex or edge search: candidate index, vertex or edge index,
// found on the mirror image.
struct Hit {
    int mark = -1;
    int index = -1;
    bool reflected = false;
};

// Equal but for the noise of a few real operations.
bool nearly(double a, double b)
{
    // The tolerance grows with the values: near 107 it is about 1e-10, below 1 it stays at 1e-12.
    return std::abs(a - b) <= 1e-12 * std::max({1.0, std::abs(a), std::abs(b)});
}

// Undoing the view's and the part's transforms is seldom exact: a press on
// a whole position comes back as 106.99999999999999. A coordinate that a
// whole number replaces while the point still maps onto the pressed pixel
// is that whole number; every other coordinate stays as it came.
QPointF settle_whole(QPointF p, const QTransform& to_pixel, QPointF pixel)
{
    const double x = std::round(p.x()), y = std::round(p.y());
    // Both coordinates are tried first, then one at a time. For (106.99999999999999, 50.3), (107,
    // 50) maps elsewhere, so (107, 50.3) is returned.
    for (const QPointF q : {QPointF(x, y), QPointF(x, p.y()), QPointF(p.x(), y)}) {
        const QPointF back = to_pixel.map(q);
        if (nearly(back.x(), pixel.x()) && nearly(back.y(), pixel.y()))
            return q;
    }
    return p;
}

} // namespace

QPointF ContourMode::part_point(QPointF pos) const
{
    const PortraitView& view = h.view();
    const QTransform part = view.part_transform(h.category());
    const QPointF p = part.inverted().map(view.model_point(pos));
    // Qt applies the left factor first, so the product leads from part space through the part's
    // transform to pixels. Clamping comes last because the comparison needs the point that was
    // really pressed.
    return look_limits::clamp(settle_whole(p, part * view.base_transform(view.size()), pos));
}

void ContourMode::enter()
{
    // set_tab() builds the panel, which reads the mirror and point flags, so they are set before
    // it.
    on = true;
    h.state().set_mirror(true);
    show_points = true;
    allow_nodes = false;
    set_tab(OUTLINE_TAB);
}

void ContourMode::set_tab(const QString& name)
{
    tab = name;
    node_selection.clear();
    selecting.clear();
    preview.clear();
    // Both tabs offer the brush, while Node and Lasso belong to one tab each. The tool is set
    // before the rebuild because the panel tints the current one.
    h.set_tool(ToolId::Brush);
    h.rebuild_panel();
}

void ContourMode::leave()
{
    on = false;
    node_selection.clear();
    selecting.clear();
    outline.clear();
    preview.clear();
    node_mark = node_index = paired_index = -1;
}

void ContourMode::show_on(PortraitRenderer& view) const
{
    view.selected_nodes = node_selection;
    view.custom_axis = on;
    // These are the conditions under which edit_vertex() answers the pointer, so the vertices show
    // when they can be grabbed.
    view.custom_points = on && tab == OUTLINE_TAB && show_points && h.tool() == ToolId::Node;
    view.custom_preview = preview;
    view.preview_mirror = preview_mirror;
}

void ContourMode::build_panel(QVBoxLayout* column)
{
    column->addWidget(btn(QStringLiteral("‹ 返回") + h.part_name(), [this] { h.choose_group(h.category()); }));

    FlowLayout* tabs = row(column);
    tab_list(tabs->parentWidget());
    for (const QString& name : {OUTLINE_TAB, PATTERN_TAB}) {
        Button* b = btn(name, [this, name] { set_tab(name); });
        choice(b, true);
        tint(b, name == tab ? CUSTOM_TINT : NO_TINT);
        tabs->addWidget(b);
    }

    FlowLayout* tools = row(column);
    const QList<ToolId> ids = tab == OUTLINE_TAB ? QList{ToolId::Brush, ToolId::Node, ToolId::Eraser}
                                                 : QList{ToolId::Brush, ToolId::Lasso, ToolId::Eraser};
    for (const ToolId tool : ids) {
        Button* b = btn(tools::label(tool), [this, tool] {
            h.set_tool(tool);
            h.rebuild_panel();
        });
        // On the outline tab the tools work on the outline itself.
        static const QHash<ToolId, QString> outline_tips = {
            {ToolId::Brush, QStringLiteral("画出这个部件的新轮廓。")},
            {ToolId::Node, QStringLiteral("拖动轮廓的顶点，改变轮廓的形状。")},
            {ToolId::Eraser, QStringLiteral("擦掉画过的轮廓。")},
        };
        b->setToolTip(tab == OUTLINE_TAB ? outline_tips.value(tool) : tools::of(tool).tip);
        choice(b);
        tint(b, tool == h.tool() ? CUSTOM_TINT : NO_TINT);
        tools->addWidget(b);
    }

    column->addWidget(toggle(QStringLiteral("左右对称编辑"), h.brush().mirror, [this](bool v) { h.state().set_mirror(v); }));

    if (tab == OUTLINE_TAB) {
        column->addWidget(toggle(QStringLiteral("显示控制点"), show_points, [this](bool v) {
            show_points = v;
            h.refresh();
        }));
        if (h.tool() == ToolId::Node) {
            FlowLayout* shapes = row(column);
            for (const QString& shape : {QStringLiteral("框选"), QStringLiteral("圈选")}) {
                Button* b = btn(shape, [this, shape] {
                    select_shape = shape;
                    node_selection.clear();
                    h.rebuild_panel();
                });
                b->setToolTip(shape == QStringLiteral("框选") ? QStringLiteral("拖出一个方框，选中框里的控制点")
                                                              : QStringLiteral("随手圈一圈，选中圈里的控制点"));
                choice(b);
                tint(b, shape == select_shape ? CUSTOM_TINT : NO_TINT);
                shapes->addWidget(b);
            }
            column->addWidget(toggle(QStringLiteral("允许增加和删除控制点"), allow_nodes, [this](bool v) {
                allow_nodes = v;
                h.rebuild_panel();
            }));
            if (allow_nodes) {
                QLabel* hint = label(QStringLiteral("点边线增加点 · 右键点顶点删除"), 14);
                hint->setWordWrap(true);
                column->addWidget(hint);
            }
        }
    } else {
        auto* picker = new ColorButton(QStringLiteral("图案颜色"), h.brush().color, true);
        QObject::connect(picker, &ColorButton::picked, picker, [this](const QColor& c) { h.state().set_brush_color(c); });
        FlowLayout* colour = row(column);
        colour->addWidget(picker);
        h.add_slider({QStringLiteral("画笔粗细"), QStringLiteral("radius"), 1, 16, double(h.brush().radius)});
    }

    h.add_slider({QStringLiteral("画布缩放"), QStringLiteral("zoomPercent"), 70, 180, 100});

    // Only the save buttons: saving leaves the mode.
    FlowLayout* presets = row(column);
    presets->parentWidget()->setObjectName(QStringLiteral("preset_row"));
    presets->addWidget(btn(QStringLiteral("保存为新预设"), [this] { h.presets().save_part(); }));
    if (h.presets().active_preset >= 0)
        presets->addWidget(btn(QStringLiteral("保存当前预设"), [this] { h.presets().overwrite_part(); }));
}

void ContourMode::on_input(PointerKind kind, QPointF pos, Qt::MouseButton button)
{
    const QPointF p = part_point(pos);
    if (h.tool() == ToolId::Node)
        edit_vertex(kind, p, button);
    else if (h.tool() == ToolId::Brush || h.tool() == ToolId::Eraser)
        draw_outline(kind, p, button);
}

QList<Mark>* ContourMode::ensure_edges(LookEdit& look) const
{
    // Seeds go behind ink that is already there. With neither ink nor seeds, an empty list is set
    // so that edit_marks() has one to return. The pointer leads into the look being edited, so
    // callers use it within the same edit.
    if (!has_edge(look.marks(h.category())))
        for (const Mark& seed : h.seed_edges(look.look()))
            look.append_mark(h.category(), seed);
    if (!look.has_marks(h.category()))
        look.set_marks(h.category(), {});
    return look.edit_marks(h.category());
}

void ContourMode::draw_outline(PointerKind kind, QPointF p, Qt::MouseButton button)
{
    if (kind == PointerKind::Press && button == Qt::LeftButton) {
        h.set_drawing(true);
        outline = {p};
    } else if (kind == PointerKind::Move && h.drawing()) {
        // The outline stops growing at a mark's point limit; told once.
        if (distance(p, outline.last()) >= 3) {
            // Moves shorter than 3 units add no point. Moves keep arriving once the list is full,
            // and the check of said() avoids setting the message again while it still shows.
            if (outline.size() < look_limits::POINTS)
                outline.append(p);
            else if (outline.size() == look_limits::POINTS && h.said() != look_limits::MSG_POINTS)
                h.say(look_limits::MSG_POINTS);
        }
    } else if (kind == PointerKind::Release && button == Qt::LeftButton) {
        h.set_drawing(false);
        // A loop that could not be cut into triangles would mask nothing
        // sensible: dropped without a word. One that would take the look
        // past a limit is taken back with the reason.
        if (outline.size() >= 3 && geometry::simple_polygon(span_of(outline))) {
            Mark mark;
            mark.set_edge(true);
            mark.set_tool(tools::label(h.tool() == ToolId::Eraser ? ToolId::Hole : ToolId::Lasso));
            mark.set_points(outline);
            mark.set_fill(h.brush().color.name(QColor::HexRgb));
            mark.set_mirror(h.brush().mirror);
            mark.set_radius(1);
            mark.set_color(QStringLiteral("#ffffff"));
            QString why;
            // Seeding and appending share one apply(), so a refused outline leaves no newly added
            // seeds behind.
            if (!h.document().apply([&](LookEdit& look) { ensure_edges(look)->append(mark); },
                                    LookDocument::Scope::Refresh, &why))
                h.say(why);
        }
        outline.clear();
    }
    preview = outline;
    preview_mirror = h.brush().mirror;
    h.refresh();
}

QList<QPointF> ContourMode::selection_polygon() const
{
    // A box dragged from (10, 20) to (50, 60) gives (10, 20), (50, 20), (50, 60), (10, 60) and the
    // first corner again. A single point is returned as it is, too few for finish_selection() to
    // test.
    if (select_shape != QStringLiteral("框选") || selecting.size() < 2)
        return selecting;
    const QPointF a = selecting.first(), b = selecting.last();
    return {a, QPointF(b.x(), a.y()), b, QPointF(a.x(), b.y()), a};
}

void ContourMode::edit_vertex(PointerKind kind, QPointF p, Qt::MouseButton button)
{
    if (!show_points)
        return;
    switch (kind) {
    case PointerKind::Release:
        // Ends the gesture begun by press_vertex(); the cleared indices make moves without a new
        // press do nothing.
        h.document().end_gesture();
        node_mark = node_index = paired_index = -1;
        if (!selecting.isEmpty())
            finish_selection();
        return;
    case PointerKind::Press:
        press_vertex(p, button);
        return;
    case PointerKind::Move:
        // A press starts either a selection or a vertex drag, and a non-empty `selecting` tells
        // which. The preview is not mirrored because finish_selection() tests stored points, not
        // their mirror images.
        if (!selecting.isEmpty()) {
            selecting.append(p);
            preview = selection_polygon();
            preview_mirror = false;
            h.refresh();
        } else if (node_mark >= 0 && node_index >= 0) {
            drag_vertex(p);
        }
        return;
    }
}

void ContourMode::finish_selection()
{
    // The old selection goes even when the polygon has under three points, so a plain click on
    // empty space deselects.
    node_selection.clear();
    const QList<QPointF> polygon = selection_polygon();
    if (polygon.size() >= 3) {
        QList<Mark> source = h.document().look().marks(h.category());
        if (!has_edge(source))
            source = h.seed_edges(h.document().look());
        int ring = 0;
        for (const Mark& m : std::as_const(source)) {
            if (!m.edge())
                continue;
            const QList<QPointF>& pts = m.points();
            for (qsizetype j = 0; j < pts.size(); ++j)
                if (geometry::point_in_polygon(pts.at(j), span_of(polygon)))
                    node_selection.append({ring, int(j)});
            ++ring;
        }
    }
    selecting.clear();
    preview.clear();
    h.refresh();
}

void ContourMode::press_vertex(QPointF p, Qt::MouseButton button)
{
    node_mark = node_index = paired_index = -1;
    const QList<Mark> listed = h.document().look().marks(h.category());
    const bool materialised = has_edge(listed);
    // The search works on copies; seeds enter the look only once the press turns out to edit
    // something.
    const QList<Mark> candidates = materialised ? listed : h.seed_edges(h.document().look());
    if (candidates.isEmpty())
        return;

    Hit vertex, edge;
    // A vertex must be closer than 6 units and an edge closer than 5. On a tie the earlier mark
    // wins, and its own ring wins over its mirror image. A vertex in reach later takes precedence,
    // even over a nearer edge.
    double best_vertex = 6, best_edge = 5;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const Mark& m = candidates.at(i);
        if (!m.edge())
            continue;
        for (const bool reflected : {false, true}) {
            if (reflected && !m.mirror())
                break;
            const custom_contour::Ring ring = custom_contour::ring(span_of(m.points()), reflected);
            if (const int k = custom_contour::nearest_node(ring, p); k >= 0) {
                if (const double d = distance(ring[size_t(k)], p); d < best_vertex) {
                    best_vertex = d;
                    vertex = {int(i), k, reflected};
                }
            }
            if (const int k = custom_contour::nearest_edge(ring, p); k >= 0) {
                // The modulo closes the ring: with 5 vertices, edge 4 runs from vertex 4 back to
                // vertex 0.
                const QPointF a = ring[size_t(k)], b = ring[(size_t(k) + 1) % ring.size()];
                if (const double d = std::sqrt(geometry::segment_distance2(p, a, b)); d < best_edge) {
                    best_edge = d;
                    edge = {int(i), k, reflected};
                }
            }
        }
    }

    const bool inserting = button == Qt::LeftButton && allow_nodes && edge.mark >= 0;
    if (vertex.mark < 0 && !inserting) {
        if (button == Qt::LeftButton)
            selecting = {p};
        return;
    }
    if (button == Qt::RightButton) {
        // A ring keeps at least three vertices, so a triangle refuses deletion before a gesture
        // begins.
        if (!allow_nodes || vertex.mark < 0 || candidates.at(vertex.mark).points().size() <= 3)
            return;
    } else if (button != Qt::LeftButton) {
        return;
    }

    // Seeding the outlines, deleting or inserting a vertex: one edit, which
    // may pass a limit and then changes nothing.
    // The press and the drag after it are one gesture: a press that moves
    // nothing leaves no history.
    h.document().begin_gesture();
    QString why;
    const bool kept = h.document().apply([&](LookEdit& look) {
    QList<Mark>& marks = *ensure_edges(look);
    // Shifts candidate indices to the edited list. With 3 ink marks and 2 seeds appended, the
    // sizes are 5 and 2, so seed 0 is mark 3; where edge marks already existed, the offset is 0.
    const int offset = int(marks.size() - candidates.size());

    if (vertex.mark >= 0) {
        node_mark = vertex.mark + offset;
        group_anchor = p;
        reflected_drag = vertex.reflected;
        Mark& mark = marks[node_mark];
        // Pressing a selected vertex keeps the group for dragging; pressing another drops it and
        // moves that vertex without the group.
        if (!node_selection.contains(qMakePair(ring_of_mark(marks, node_mark), vertex.index)))
            node_selection.clear();
        // A mark with its own mirror flag needs no partner, as its other half reflects the same
        // points. Otherwise the vertex nearest the mirrored position follows; a vertex on the axis
        // finds itself and gets none.
        if (h.brush().mirror && !mark.mirror()) {
            const QList<QPointF>& pts = mark.points();
            const int partner = custom_contour::nearest_node(span_of(pts), mirrored(pts.at(vertex.index)));
            paired_index = partner == vertex.index ? -1 : partner;
        }
        if (button == Qt::RightButton) {
            QList<QPointF> pts = mark.points();
            // Removing a pair needs five points, so that three remain; with four, the pressed
            // vertex goes alone. The higher index goes first because removal shifts those after
            // it: of 2 and 5, taking 5 leaves 2 in place.
            const bool both = paired_index >= 0 && pts.size() > 4;
            const int hi = both ? std::max(vertex.index, paired_index) : vertex.index;
            const int lo = both ? std::min(vertex.index, paired_index) : -1;
            pts.removeAt(hi);
            if (lo >= 0)
                pts.removeAt(lo);
            mark.set_points(pts);
            // Without a node index, moves after a deletion drag nothing. The selection goes too,
            // as its indices may now name other vertices.
            node_index = -1;
            node_selection.clear();
        } else {
            node_index = vertex.index;
        }
    } else {
        node_selection.clear();
        Mark& mark = marks[edge.mark + offset];
        QList<QPointF> pts = mark.points();
        // A press on the mirror image is folded back to the stored side. Edge k joins vertices k
        // and k + 1, so the point goes in at k + 1, which for the closing edge is the list's end.
        const QPointF added = look_limits::clamp(edge.reflected ? mirrored(p) : p);
        pts.insert(edge.index + 1, added);
        // Within one unit of the axis a twin would nearly coincide with the point, so none is
        // added. Elsewhere its edge is searched after the first insertion, so the index counts the
        // new point.
        if (h.brush().mirror && !mark.mirror() && std::abs(added.x() - 200) > 1) {
            const QPointF image = look_limits::clamp(mirrored(added));
            pts.insert(custom_contour::nearest_edge(span_of(pts), image) + 1, image);
        }
        mark.set_points(pts);
    }
    }, LookDocument::Scope::Refresh, &why);
    if (!kept) {
        // The refused edit may have taken back the seeds these indices point at, so later moves
        // must find no vertex.
        node_mark = node_index = paired_index = -1;
        h.say(why);
    } else if (node_index >= 0) {
        // Every moved vertex may come to need the longest text of a point.
        const qsizetype moved = std::max<qsizetype>(node_selection.size() * 2, 2);
        if (!h.document().take_room(moved * 52)) {
            node_mark = node_index = paired_index = -1;
            h.say(look_limits::MSG_SIZE);
        }
    }
    h.refresh();
}

void ContourMode::drag_vertex(QPointF p)
{
    h.document().edit([&](LookEdit& look) {
        QList<Mark>* marks = look.edit_marks(h.category());
        // Indices kept from the press are checked against the present list; if they no longer fit,
        // the step changes nothing.
        if (!marks || node_mark >= marks->size() || node_index >= (*marks)[node_mark].points().size())
            return;

        if (!node_selection.isEmpty()) {
            QPointF step = p - group_anchor;
            // On the mirror image x runs the other way: a pointer step of +5 means -5 for the
            // stored points.
            if (reflected_drag)
                step.setX(-step.x());
            // Every move worked out from the positions before this step; a peer
            // shared by two selected vertices moves once.
            QHash<QPair<int, int>, QPointF> moves;
            for (const QPair<int, int>& node : std::as_const(node_selection)) {
                const int m = mark_of_ring(*marks, node.first);
                if (m < 0 || node.second >= marks->at(m).points().size())
                    continue;
                moves.insert({m, node.second}, step);
                const Mark& mark = marks->at(m);
                if (!h.brush().mirror || mark.mirror())
                    continue;
                const QList<QPointF>& pts = mark.points();
                // A selected peer takes its own step, not the mirrored one. A vertex on the axis
                // is its own peer and, being selected, keeps its plain step.
                const int peer = custom_contour::nearest_node(span_of(pts), mirrored(pts.at(node.second)));
                if (!node_selection.contains(qMakePair(node.first, peer)))
                    moves.insert({m, peer}, QPointF(-step.x(), step.y()));
            }
            for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
                QPointF& q = (*marks)[it.key().first].edit_points()[it.key().second];
                q = look_limits::clamp(q + it.value());
            }
            // The next step is measured from here, not from the press, because the vertices have
            // already taken this one.
            group_anchor = p;
        } else {
            QList<QPointF>& pts = (*marks)[node_mark].edit_points();
            const QPointF target = look_limits::clamp(reflected_drag ? mirrored(p) : p);
            // The partner follows by the mirrored change, so an uneven pair keeps its difference.
            // Moving (100, 50) to (104, 53) gives (4, 3), and a partner at (298, 50) goes to (294,
            // 53). The change must be taken before the vertex is overwritten.
            const QPointF d = target - pts[node_index];
            pts[node_index] = target;
            if (h.brush().mirror && paired_index >= 0 && paired_index < pts.size())
                pts[paired_index] = look_limits::clamp(pts[paired_index] + QPointF(-d.x(), d.y()));
        }
    });
}
