// Look files that come from outside the window: the file the app is started
// with and files dropped on the preview. Both go through the import.
#include "editor/editor_window.h"

#include "recipe/look_file.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

namespace {

// Takes the drag and drop events of one widget for the window's import.
class LookDrop : public QObject {
public:
    LookDrop(QWidget* target, EditorWindow* window) : QObject(target), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        // Every drag is taken, so that a drop of the wrong thing can say so.
        case QEvent::DragEnter:
        case QEvent::DragMove:
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QList<QUrl> urls = drop->mimeData()->urls();
            if (urls.size() == 1 && urls.first().isLocalFile())
                window_->import_look(urls.first().toLocalFile());
            else
                window_->feedback_label()->setText(MSG_UNREADABLE);
            drop->acceptProposedAction();
            return true;
        }
        default: return QObject::eventFilter(watched, event);
        }
    }

private:
    EditorWindow* window_;
};

} // namespace

void accept_look_drops(QWidget* target, EditorWindow* window)
{
    target->setAcceptDrops(true);
    target->installEventFilter(new LookDrop(target, window));
}

QString start_file(const QStringList& arguments)
{
    const QString file = arguments.value(1);
    return file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
}
