#include "recipe/new_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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
    // Moved by its path, never through the QTemporaryFile: one whose rename
    // failed once is closed and has no name left for a second try.
    const QByteArray from = QFile::encodeName(part.fileName());
    part.close();
    for (int attempt = 0; attempt < tries; ++attempt) {
        const QString target = QDir(dir).filePath(name(attempt));
        // A dangling link is taken too: renaming over it would replace it.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        const QByteArray to = QFile::encodeName(target);
        // Refused by the system itself when the name is taken, even by a file
        // made since the check above; a file system without that refusal
        // gets a hard link, which refuses the same way.
        int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
            moved = ::link(from.constData(), to.constData());
            if (moved == 0)
                (void)::unlink(from.constData());
        }
        // The temporary name is gone once moved; its removal at the end
        // then removes nothing.
        if (moved == 0)
            return QFileInfo(target).absoluteFilePath();
        if (errno != EEXIST)
            return {};
    }
    return {};
}
