#include "activities/activities.h"
#include "editor/editor_window.h"
#include "gifts/gifts_panel.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // No organisation name, so the data directory is ~/.local/share/Pinbloom.
    QCoreApplication::setApplicationName(QStringLiteral("Pinbloom"));
    QCoreApplication::setOrganizationName(QString());
    EditorWindow window;
    window.make_activities_panel = [] { return new ActivitiesPanel; };
    window.make_gifts_panel = [] { return new GiftsPanel; };
    window.show();
    return app.exec();
}
