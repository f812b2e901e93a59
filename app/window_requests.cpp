#include "window_requests.h"

#include "editor/editor_window.h"

#include <QLabel>
#include <QTimer>

namespace {

void come_to_front(QWidget& window)
{
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

// The import reads beside the interface; once it is applied, its message in
// the feedback label is the answer.
void answer_after_import(EditorWindow& window, const SingleInstance::Answer& answer)
{
    auto* poll = new QTimer(&window);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, answer] {
        if (window.importing())
            return;
        poll->stop();
        poll->deleteLater();
        answer(window.feedback->text());
    });
    poll->start();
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
        window.import_look(path);
        answer_after_import(window, answer);
    };
}
