#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // No organisation name, so the data directory is ~/.local/share/Pinbloom.
    QCoreApplication::setApplicationName(QStringLiteral("Pinbloom"));
    QCoreApplication::setOrganizationName(QString());
    QWidget window;
    window.setWindowTitle(QStringLiteral("Pinbloom"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
