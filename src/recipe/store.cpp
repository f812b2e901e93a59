#include "recipe/store.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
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
    // In a folder where no new file may be made but the file itself may be
    // written (a shared folder, a file handed over by its owner), the write
    // goes straight into the file; elsewhere it stays atomic.
    file.setDirectWriteFallback(true);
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
    // Only regular files: opening a FIFO blocks until a writer comes, and a
    // device never ends. Looked at before opening (opening a device may act)
    // and again on the opened file, in case the name changed meanwhile.
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return r;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return r;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return r;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return r;
    }
    if (file.size() > limit) {
        r.too_large = true;
        return r;
    }
    // Sized from the file, not the limit, which may be far larger; one byte
    // more shows a file that grew meanwhile, read on then up to one byte past
    // the limit.
    const qint64 first = std::min(limit, file.size()) + 1;
    r.bytes = file.read(first);
    if (r.bytes.size() == first && first <= limit)
        r.bytes += file.read(limit + 1 - first);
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
