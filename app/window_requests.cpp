/*
 * Each request raises the window first; an empty path is then answered at once, a file only when
 * its import finishes.
 */
#include "window_requests.h"

#include "editor/editor_window.h"

namespace {

void come_to_front(QWidget& window)
{
    // Clears only the minimized bit, so a maximized or full-screen window comes back that way.
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

void serve_requests(SingleInstance& instance, EditorWindow& window)
{
    instance.on_request = [&window](const QString& path, const SingleInstance::Answer& answer) {
        come_to_front(window);
        if (path.isEmpty()) {
            answer(QString());
            return;
        }
        // The import's own answer, once its file was read and applied.
        window.import_look(path).then(&window, [answer](const QString& message) { answer(message); });
    };
}
