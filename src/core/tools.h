#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The one list of the editor's tools. Everything that names, shows, tints
// or dispatches a tool reads it here and compares ids, never labels, so a
// new tool is one entry (and, if it takes the pointer, one class on the
// tool base).
namespace tools {
Q_NAMESPACE

enum class Id { Select, Brush, Lasso, Eraser, Hole, Node, Round, Straighten, SmoothAll };
Q_ENUM_NS(Id)

// Which of the preview's tools takes a tool's pointer events, in the order
// the preview offers them: the local contour tools, the vertex tool, the
// drawing tools; None takes nothing; a tool run once on its button's click
// (Action) is never the current tool.
enum class Takes { None, Stroke, Loop, Node, Action };

struct Tool {
    Id id;
    // The button's text, which is also what the status line names.
    QString label;
    // What the button says it does, in a short sentence.
    QString tip;
    Takes takes;
    // The button shows when it is the current tool; the local contour tools
    // are chosen but never shown as chosen.
    bool tinted;
};

// Every tool in the order of the tool row.
const QList<Tool>& all();
const Tool& of(Id id);
inline QString label(Id id) { return of(id).label; }
// The tool whose button reads `label`, for code that starts from what the
// user sees.
std::optional<Id> by_label(const QString& label);

} // namespace tools

using ToolId = tools::Id;
