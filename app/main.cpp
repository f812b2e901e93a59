#include "activities/activities.h"
#include "editor/editor_window.h"
#include "gifts/gifts_panel.h"
#include "qt_chinese.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // No organisation name, so the data directory is ~/.local/share/Pinbloom.
    QCoreApplication::setApplicationName(QStringLiteral("Pinbloom"));
    QCoreApplication::setOrganizationName(QString());
    load_qt_chinese();
    // Ties the window to the installed desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(PINBLOOM_APP_ID));
    QIcon icon;
    for (const QFileInfo& size : QDir(QStringLiteral(":/icon")).entryInfoList(QDir::Files))
        icon.addFile(size.filePath());
    QApplication::setWindowIcon(icon);
    EditorWindow window;
    window.make_activities_panel = [] { return new ActivitiesPanel; };
    window.make_gifts_panel = [] { return new GiftsPanel; };
    window.show();
    // "pinbloom FILE", as a file manager's "Open with" starts it.
    const QString file = start_file(app.arguments());
    if (!file.isEmpty())
        window.import_look(file);
    return app.exec();
}
