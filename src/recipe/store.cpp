#include "recipe/store.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <unistd.h>

bool safe_store(const QString& path, const QByteArray& text)
{
    const QString tmp = path + QStringLiteral(".tmp");
    QFile file(tmp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool ok = file.write(text) == text.size();
    ok = file.flush() && ok;
    // Without this a power cut after the rename may leave an empty file.
    ok = ::fsync(file.handle()) == 0 && ok;
    ok = file.error() == QFileDevice::NoError && ok;
    file.close();
    if (!ok) {
        QFile::remove(tmp);
        return false;
    }
    // POSIX rename replaces the target atomically; QFile::rename refuses to.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}

WriteResult write_file_atomic(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return WriteResult::OpenFailed;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return WriteResult::WriteFailed;
    }
    return file.commit() ? WriteResult::Ok : WriteResult::WriteFailed;
}

ReadResult read_file_limited(const QString& path, qint64 limit)
{
    ReadResult r;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return r;
    if (file.size() > limit) {
        r.too_large = true;
        return r;
    }
    // Read at most one byte past the limit, in case the file grew meanwhile.
    r.bytes = file.read(limit + 1);
    if (r.bytes.size() > limit) {
        r.too_large = true;
        r.bytes.clear();
        return r;
    }
    r.ok = file.error() == QFileDevice::NoError;
    if (!r.ok)
        r.bytes.clear();
    return r;
}
