#pragma once

#include "editor/tool_context.h"

#include <QPointF>
#include <QString>
#include <QStringList>

// The tools that act on the preview outside the outline tab of the custom
// contour mode. Each reaches the editor only through its ToolContext: it
// changes the look through the document (which records history and tells
// the views) and reads the editing state; the window owns one of each and
// hands every pointer event to the one of the current tool
// (`EditorWindow::on_draw_input`).

// "画笔", "套索", "擦除", "挖孔": a left press starts a mark with the brush
// settings (one history entry for the whole stroke), motion adds points.
class StrokeTool {
public:
    explicit StrokeTool(ToolContext& context) : c(context) {}
    void on_input(PointerKind kind, QPointF pos, Qt::MouseButton button);
    // Appends the model point under `pos`, rounded to whole numbers, to the
    // newest mark of the current category.
    void add_point(QPointF pos);

private:
    QPointF point_at(QPointF pos) const;
    ToolContext& c;
    // The stroke reached a limit: later motion adds nothing.
    bool stopped_ = false;
};

// "局部圆滑", "局部拉直": a loop drawn on the preview; on release the
// newest lasso or hole of the category whose vertices it encloses is
// smoothed or straightened.
class LoopTool {
public:
    explicit LoopTool(ToolContext& context) : c(context) {}
    void on_input(PointerKind kind, QPointF pos, Qt::MouseButton button);

private:
    void apply(bool straighten);
    ToolContext& c;
};

// "控制点": drags a point of a lasso or hole of the category, or one of the
// eight hair handles of "style" and "fringe" (mirrored with the mirror flag).
class NodeTool {
public:
    explicit NodeTool(ToolContext& context) : c(context) {}
    void on_input(PointerKind kind, QPointF pos, Qt::MouseButton button);

    // The dragged point: a mark index and point index, or mark -1 and a
    // handle number; index -1 when nothing is dragged.
    int node_mark = -1;
    int node_index = -1;

private:
    void drag_handle(QPointF p);
    ToolContext& c;
};

// "整体平滑": one pass of corner cutting over the newest lasso or hole of
// at least three points in `category`. Returns the message to show.
QString smooth_contour(ToolContext& c);
