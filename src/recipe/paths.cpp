/*
 * Finds the folders for user data and for assets and builds paths inside them. Each has an
 * override in a function-local static, which the setters fill and the lookups test first; an empty
 * override means the normal search.
 */
#include "recipe/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString& data_override()
{
    static QString dir;
    return dir;
}
QString& asset_override()
{
    static QString dir;
    return dir;
}
bool holds_assets(const QString& dir)
{
    // An empty name is refused first, or the test would look at "/assets" in the file system root.
    return !dir.isEmpty() && QFileInfo(dir + QStringLiteral("/assets")).isDir();
}
} // namespace

QString data_dir()
{
    QString dir = data_override();
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

QString data_path(const QString& file_name)
{
    return QDir(data_dir()).filePath(file_name);
}

void set_data_dir(const QString& dir)
{
    data_override() = dir;
}

QString asset_dir()
{
    if (!asset_override().isEmpty())
        return asset_override();
    // Searched once, at the first call without an override, and kept even if nothing was found.
    // The application object must exist by then for the folders near the executable to be tried.
    static const QString found = [] {
        const QString env = qEnvironmentVariable("PINBLOOM_ASSET_DIR");
        if (holds_assets(env))
            return env;
        if (QCoreApplication::instance()) {
            const QString beside = QCoreApplication::applicationDirPath();
            if (holds_assets(beside))
                return beside;
            // Installed under any prefix: PREFIX/bin/pinbloom beside
            // PREFIX/share/Pinbloom/assets.
            const QString prefix = QDir::cleanPath(beside + QStringLiteral("/../share/Pinbloom"));
            if (holds_assets(prefix))
                return prefix;
        }
        const QString installed = QStandardPaths::locate(
            QStandardPaths::AppDataLocation, QStringLiteral("assets"), QStandardPaths::LocateDirectory);
        // The match is the "assets" folder itself, while callers need the folder holding it.
        if (!installed.isEmpty())
            return QFileInfo(installed).path();
        return QString();
    }();
    return found;
}

QString asset_path(const QString& relative)
{
    return QDir(asset_dir()).filePath(relative);
}

void set_asset_dir(const QString& dir)
{
    asset_override() = dir;
}
