#pragma once

#include "core/editor_state.h"

#include <QList>
#include <QPointF>
#include <QString>

class LookDocument;
class PortraitView;

// The pointer events of the preview, in the view's own pixel coordinates.
// Motion carries Qt::NoButton.
enum class PointerKind { Press, Move, Release };

// All that the preview's tools reach of the editor: the document they
// change, the editing state they read, the preview's geometry, the drag
// state they share with the contour mode, and the line that tells the user
// why a stroke stopped. The window is the one real context; keeping the
// tools to this keeps them from growing into the window's other parts.
class ToolContext {
public:
    virtual LookDocument& document() = 0;
    // The layer or part being edited, and the tool chosen for it.
    virtual QString category() const = 0;
    virtual ToolId tool() const = 0;
    virtual const Brush& brush() const = 0;
    // True while the custom contour mode is on: ink is then kept in the
    // part's own space rather than the portrait's.
    virtual bool in_part_space() const = 0;
    // Model points, layer transforms and hair handles of the preview.
    virtual const PortraitView& view() const = 0;
    // A press of the current tool has started a drag not yet released.
    virtual bool drawing() const = 0;
    virtual void set_drawing(bool drawing) = 0;
    // The loop of the local contour tools, in model space; shown on the
    // preview by show_loop.
    virtual const QList<QPointF>& selection_loop() const = 0;
    virtual void set_selection_loop(const QList<QPointF>& loop) = 0;
    virtual void extend_selection_loop(QPointF point) = 0;
    virtual void show_loop() = 0;
    virtual void say(const QString& text) = 0;

protected:
    ~ToolContext() = default;
};
