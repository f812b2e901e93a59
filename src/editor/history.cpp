/*
 * Passes undo, redo and the resets on to the document, and brings the preview and the panel's
 * highlights in line with the current look, category and tool. In refresh the view gets its look
 * and category first, and the status text and button tints follow from the same state.
 */
#include "editor/editor_window.h"

#include "editor/contour_mode.h"
#include "editor/ink_tools.h"

#include "render/portrait_view.h"

#include <QJsonObject>
#include <QLabel>


void EditorWindow::undo()
{
    doc_.undo();
}

void EditorWindow::redo()
{
    doc_.redo();
}

void EditorWindow::reset_part()
{
    doc_.reset_part(category);
}

void EditorWindow::reset_look()
{
    // The mode and the tool first: the rebuilt panel shows them.
    contour->leave();
    state_.set_edit_tool(ToolId::Select);
    doc_.reset_look();
}

QString EditorWindow::current_variant() const
{
    return look_text(look(), category, default_variant(category));
}

void EditorWindow::refresh()
{
    view->look = look();
    view->custom_key = category;
    contour->show_on(*view);
    // An empty key stands for no category, so nodes are asked for only while the node tool is
    // chosen.
    view->nodes_for = state_.edit_tool() == ToolId::Node ? category : QString();
    // An opaque preview spares the repaint of the frame behind it.
    view->setAttribute(Qt::WA_OpaquePaintEvent, view->covers_target());
    view->update();

    const QString variant = current_variant();
    if (status_label) {
        status_label->setText(category == BG_KEY
                                  ? QString()
                                  : tools::label(state_.edit_tool()) + QStringLiteral(" · ") +
                                        variant_label(category, variant));
    }
    // Buttons of tools without the tinted flag are passed over and keep the tint they have.
    for (auto it = tool_buttons.begin(); it != tool_buttons.end(); ++it)
        if (tools::of(it.key()).tinted)
            tint(it.value(), it.key() == state_.edit_tool() ? SELECTED_TINT : NO_TINT);
    for (auto it = variants.begin(); it != variants.end(); ++it)
        tint(it.value(), it.key() == variant ? SELECTED_TINT : NO_TINT);
}
