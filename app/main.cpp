#include "activities/activities.h"
#include "editor/editor_window.h"
#include "gifts/gifts_panel.h"
#include "recipe/paths.h"
#include "logout.h"
#include "single_instance.h"
#include "window_requests.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <cstdio>

namespace {

void print(const QString& text, FILE* stream)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // No organisation name, so the data directory is ~/.local/share/Pinbloom.
    QCoreApplication::setApplicationName(QStringLiteral("Pinbloom"));
    QCoreApplication::setOrganizationName(QString());
    // "pinbloom FILE", as a file manager's "Open with" starts it.
    const QString file = start_file(app.arguments());

    // A second start hands its file to the window already open on this data
    // folder and ends; the window's answer is shown to whoever started it.
    const QString folder = data_dir();
    SingleInstance instance(folder);
    QString reply;
    switch (instance.start(file, &reply)) {
    case SingleInstance::Start::HandedOver:
        if (!reply.isEmpty())
            print(reply, stdout);
        return 0;
    case SingleInstance::Start::NoAnswer:
        print(QStringLiteral("Pinbloom 已经打开，但没有回应"), stderr);
        return 1;
    case SingleInstance::Start::Unguarded:
        print(QStringLiteral("Pinbloom 无法锁定数据文件夹 %1（磁盘可能已满或不可写入），为免两个窗口互相覆盖存档，没有打开")
                  .arg(QDir::toNativeSeparators(folder)),
              stderr);
        return 1;
    case SingleInstance::Start::First: break;
    }
    // A start once the window is closing waits for its locks to be let go.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &instance, &SingleInstance::stop_listening);

    // Ties the window to the installed desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(PINBLOOM_APP_ID));
    QIcon icon;
    for (const QFileInfo& size : QDir(QStringLiteral(":/icon")).entryInfoList(QDir::Files))
        icon.addFile(size.filePath());
    QApplication::setWindowIcon(icon);
    EditorWindow window;
    window.set_activities_factory([] { return new ActivitiesPanel; });
    window.set_gifts_factory([] { return new GiftsPanel; });
    serve_requests(instance, window);
    serve_logout(app, window);
    window.show();
    if (!file.isEmpty())
        window.import_look(file);
    return app.exec();
}
