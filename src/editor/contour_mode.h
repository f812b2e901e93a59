#pragma once

#include "editor/tool_context.h"
#include "recipe/catalogue.h"

#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>

class Look;
class LookEdit;
class Mark;
class PartPresets;
class PortraitRenderer;
class QVBoxLayout;

// All that the contour mode reaches of the editor: what every tool of the
// preview reaches, and the parts of the category panel its own panel is
// built from. The window is the one real host.
class ContourHost : public ToolContext {
public:
    // The brush, which the mode's panel changes (mirror, colour, radius).
    virtual EditorState& state() = 0;
    virtual void set_tool(ToolId tool) = 0;
    virtual void refresh() = 0;
    virtual void rebuild_panel() = 0;
    virtual void add_slider(const Param& spec) = 0;
    // Leaves the mode for the category's own panel.
    virtual void choose_group(const QString& key) = 0;
    virtual QString part_name() const = 0;
    // What the feedback line says now.
    virtual QString said() const = 0;
    virtual PartPresets& presets() = 0;
    // The part's artwork traced into seed outlines (portrait_renderer.h).
    virtual QList<Mark> seed_edges(const Look& look) = 0;

protected:
    ~ContourHost() = default;
};

// The custom contour mode: the user redraws the current part's outline as
// edge marks of its ink list and edits that outline vertex by vertex, or
// paints ink on the part in its own space. The window owns one for the whole
// run, shows its panel in place of the category panel while it is on, and
// hands it every pointer event of the preview while the outline tab shows.
//
// Every position the mode keeps is in part space: the 400 x 330 space of the
// part's artwork, reached from the pointer through the model point and the
// inverse of the part's transform.
class ContourMode {
public:
    explicit ContourMode(ContourHost& host) : h(host) {}

    bool on = false;
    QString tab = QStringLiteral("轮廓"); // "轮廓" or "图案"
    bool show_points = true;              // vertices shown and editable
    bool allow_nodes = false;             // vertices may be inserted and deleted
    QString select_shape = QStringLiteral("框选"); // or "圈选"
    // Selected vertices as (ring index among the edge marks, vertex index).
    QList<QPair<int, int>> node_selection;
    // The points of a selection drag in progress.
    QList<QPointF> selecting;
    // The outline being drawn.
    QList<QPointF> outline;
    // What the preview shows as the stroke in progress, and whether its
    // mirror image shows too.
    QList<QPointF> preview;
    bool preview_mirror = false;
    // The vertex drag: the mark (index in the category's ink list) and the
    // vertex, the vertex that follows it mirrored (-1 for none), whether it
    // was picked on its ring's mirror image, and the pointer at the last
    // step of a group move.
    int node_mark = -1;
    int node_index = -1;
    int paired_index = -1;
    bool reflected_drag = false;
    QPointF group_anchor;

    // "＋ 自定义": the mode on, the outline tab, symmetric editing.
    void enter();
    // Shows the tab "轮廓" or "图案" with the tool "画笔".
    void set_tab(const QString& name);
    // Turns the mode off and forgets its selection and previews; the
    // outlines stay in the look. The caller decides about the mirror flag.
    void leave();
    // The mode's panel, below the category tabs of the parameter column.
    void build_panel(QVBoxLayout* column);
    // One pointer event of the preview while the tab "轮廓" shows, in the
    // view's pixels.
    void on_input(PointerKind kind, QPointF pos, Qt::MouseButton button);
    // The category's ink list, created when missing, with the part's seed
    // outlines appended first when it holds no edge mark.
    QList<Mark>* ensure_edges(LookEdit& look) const;
    // The vertex tool "控制点" at the part-space point `p`.
    void edit_vertex(PointerKind kind, QPointF p, Qt::MouseButton button);
    // The polygon of the selection drag: its points with "圈选", the box
    // from the first to the last point with "框选".
    QList<QPointF> selection_polygon() const;
    // The view fields that show the mode: axis, vertices, selection, preview.
    void show_on(PortraitRenderer& view) const;

private:
    QPointF part_point(QPointF pos) const;
    void draw_outline(PointerKind kind, QPointF p, Qt::MouseButton button);
    void press_vertex(QPointF p, Qt::MouseButton button);
    void drag_vertex(QPointF p);
    void finish_selection();

    ContourHost& h;
};
