#include "recipe/new_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <unistd.h>

QString write_new_file(const QString& dir, const QByteArray& bytes, const std::function<QString(int)>& name,
                       int tries)
{
    QTemporaryFile part(QDir(dir).filePath(QStringLiteral(".pinbloom-XXXXXX.part")));
    if (!part.open())
        return {};
    bool ok = part.write(bytes) == bytes.size();
    ok = part.flush() && ok;
    ok = ::fsync(part.handle()) == 0 && ok;
    // A temporary file is private to its owner; what is written here is not.
    ok = part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther) && ok;
    if (!ok)
        return {};
    for (int attempt = 0; attempt < tries; ++attempt) {
        const QString target = QDir(dir).filePath(name(attempt));
        // A dangling link is taken too: renaming over it would replace it.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        // QFile::rename refuses an existing target, atomically where the
        // system can, so a file that appeared meanwhile is never replaced.
        if (part.rename(target)) {
            part.setAutoRemove(false);
            return QFileInfo(target).absoluteFilePath();
        }
        if (!QFileInfo::exists(target))
            return {};
    }
    return {};
}
