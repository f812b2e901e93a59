#include "editor/editor_window.h"

#include "editor/contour_mode.h"

#include "render/portrait_view.h"

#include <QJsonObject>
#include <QLabel>

namespace {

constexpr int MAX_HISTORY = 32;

const QStringList TINTED_TOOLS = {
    QStringLiteral("选择"), QStringLiteral("画笔"), QStringLiteral("套索"),
    QStringLiteral("擦除"), QStringLiteral("挖孔"), QStringLiteral("控制点"),
};

} // namespace

void EditorWindow::remember()
{
    redo_history.clear();
    history.append(look);
    if (history.size() > MAX_HISTORY)
        history.removeFirst();
}

bool EditorWindow::keep_edit()
{
    const QString why = look_limits::why_not(look);
    // Only an edit that broke a limit is taken back; a look that came in
    // broken some other way is no reason to refuse mending it.
    if (why.isEmpty() || history.isEmpty() || !look_limits::why_not(history.last()).isEmpty())
        return true;
    look = history.takeLast();
    feedback->setText(why);
    return false;
}

void EditorWindow::undo()
{
    if (history.isEmpty())
        return;
    redo_history.append(look);
    look = history.takeLast();
    build_panel();
}

void EditorWindow::redo()
{
    if (redo_history.isEmpty())
        return;
    history.append(look);
    look = redo_history.takeLast();
    build_panel();
}

void EditorWindow::set_value(const QString& key, const QJsonValue& value)
{
    // A new variant has its own silhouette, so the layer's custom outline
    // goes; its painted marks stay.
    if (has_default(key))
        if (QList<Mark>* marks = look.edit_marks(key))
            marks->removeIf([](const Mark& mark) { return mark.edge(); });
    look.insert(key, value);
    refresh();
}

void EditorWindow::change(const QString& key, const QJsonValue& value)
{
    remember();
    set_value(key, value);
}

void EditorWindow::reset_part()
{
    const QString c = category;
    remember();
    look.remove(c);
    for (const QString& map_key : {QStringLiteral("hidden"), QStringLiteral("warp")}) {
        if (!look.contains(map_key) || !look.value(map_key).isObject())
            continue;
        QJsonObject map = look.value(map_key).toObject();
        map.remove(c);
        look.insert(map_key, map);
    }
    look.remove_marks(c);
    for (const Param& p : params_for(c))
        look.remove(p.key);
    if (c == QStringLiteral("face"))
        look.remove(QStringLiteral("blush"));
    if (c == QStringLiteral("visual")) {
        look.remove(QStringLiteral("outline"));
        look.remove(QStringLiteral("shade"));
    }
    build_panel();
}

void EditorWindow::reset_look()
{
    remember();
    look = Look();
    contour->leave();
    edit_tool = QStringLiteral("选择");
    build_panel();
}

QString EditorWindow::current_variant() const
{
    return look_text(look, category, default_variant(category));
}

void EditorWindow::refresh()
{
    view->look = look;
    view->custom_key = category;
    contour->show_on(*view);
    view->nodes_for = edit_tool == QStringLiteral("控制点") ? category : QString();
    // An opaque preview spares the repaint of the frame behind it.
    view->setAttribute(Qt::WA_OpaquePaintEvent, view->covers_target());
    view->update();

    const QString variant = current_variant();
    if (status_label) {
        status_label->setText(category == BG_KEY
                                  ? QString()
                                  : edit_tool + QStringLiteral(" · ") +
                                        variant_label(category, variant));
    }
    for (auto it = tool_buttons.begin(); it != tool_buttons.end(); ++it)
        if (TINTED_TOOLS.contains(it.key()))
            tint(it.value(), it.key() == edit_tool ? SELECTED_TINT : NO_TINT);
    for (auto it = variants.begin(); it != variants.end(); ++it)
        tint(it.value(), it.key() == variant ? SELECTED_TINT : NO_TINT);
}
