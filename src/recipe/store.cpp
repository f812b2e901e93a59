#include "recipe/store.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens `name` only when it is a regular file: opening a FIFO blocks until
// the other side comes, and opening a device may act or give a file that
// never ends. Looked at before opening and again on the opened file, in case
// the name changed meanwhile. -1 when it is not one or cannot be opened.
int open_regular(const QByteArray& name, int flags, struct stat& st)
{
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    const int fd = ::open(name.constData(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when something other than a regular file is at `name`.
bool special_file(const QByteArray& name)
{
    struct stat st {};
    return ::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Writes all of `size` bytes at `offset`, or fails.
bool write_at(int fd, const char* data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Reads the whole of a regular file of `size` bytes from its start.
bool read_whole(int fd, qint64 size, QByteArray& out)
{
    out.resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out.data() + done, size_t(size - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Replaces `path` whole through QSaveFile: a temporary file beside it,
// synced and renamed over it on commit. Never falls back to writing in place.
WriteResult save_whole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return WriteResult::OpenFailed;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return WriteResult::WriteFailed;
    }
    return file.commit() ? WriteResult::Ok : WriteResult::WriteFailed;
}

// Writes an existing regular file in place, keeping its old bytes to put
// back should the write fail once the room for it has been reserved.
WriteResult write_in_place(const QByteArray& name, const QByteArray& bytes)
{
    struct stat st {};
    const int fd = open_regular(name, O_RDWR, st);
    if (fd < 0)
        return WriteResult::OpenFailed;
    const qint64 old_size = st.st_size;
    QByteArray old;
    if (bytes.isEmpty() || !read_whole(fd, old_size, old)) {
        ::close(fd);
        return WriteResult::OpenFailed;
    }
    // Reserving the blocks first means a full disk or a size limit stops the
    // write before a byte of the file has changed. A failed reservation may
    // still have grown the file; cutting it back to its old size leaves the
    // old content as it was.
    if (::posix_fallocate(fd, 0, off_t(bytes.size())) != 0) {
        if (::fstat(fd, &st) == 0 && st.st_size != old_size)
            (void)::ftruncate(fd, off_t(old_size));
        ::close(fd);
        return WriteResult::WriteFailed;
    }
    const bool written = write_at(fd, bytes.constData(), bytes.size(), 0) &&
                         (bytes.size() >= old_size || ::ftruncate(fd, off_t(bytes.size())) == 0) &&
                         ::fsync(fd) == 0;
    if (!written) {
        // Within the blocks the file already had or was given above.
        (void)write_at(fd, old.constData(), old.size(), 0);
        (void)::ftruncate(fd, off_t(old_size));
        (void)::fsync(fd);
    }
    return ::close(fd) == 0 && written ? WriteResult::Ok : WriteResult::WriteFailed;
}

} // namespace

bool safe_store(const QString& path, const QByteArray& text)
{
    const QString tmp = path + QStringLiteral(".tmp");
    const QByteArray tmp_name = QFile::encodeName(tmp);
    // Opened without waiting: a FIFO left at the temporary name has no reader.
    const int fd = ::open(tmp_name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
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
    if (std::rename(tmp_name.constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}

bool safe_store_keeping_unreadable(const QString& path, const QByteArray& text, bool& unreadable)
{
    if (unreadable && QFileInfo::exists(path) && keep_unreadable(path).isEmpty())
        return false;
    unreadable = false;
    return safe_store(path, text);
}

WriteResult replace_file(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes straight into a special file, which may block.
    if (special_file(QFile::encodeName(path)))
        return WriteResult::OpenFailed;
    return save_whole(path, bytes);
}

WriteResult write_chosen_file(const QString& path, const QByteArray& bytes)
{
    const WriteResult whole = replace_file(path, bytes);
    // Only a file that could not be replaced is written in place; one that
    // failed during the write is left as it was.
    return whole == WriteResult::OpenFailed ? write_in_place(QFile::encodeName(path), bytes) : whole;
}

QString keep_unreadable(const QString& path)
{
    struct stat st {};
    const int in = open_regular(QFile::encodeName(path), O_RDONLY, st);
    if (in < 0)
        return QString();
    const QString stamp = QString::number(QDateTime::currentSecsSinceEpoch());
    QString copy;
    int out = -1;
    // A new file only, never one already there.
    for (int n = 1; out < 0; ++n) {
        copy = path + u'.' + stamp + (n > 1 ? u'-' + QString::number(n) : QString()) +
               QStringLiteral(".unreadable");
        out = ::open(QFile::encodeName(copy).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     st.st_mode & 0777);
        if (out < 0 && errno != EEXIST) {
            ::close(in);
            return QString();
        }
    }
    bool ok = true;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 at = 0; ok;) {
        const ssize_t n = ::read(in, chunk.data(), size_t(chunk.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = write_at(out, chunk.constData(), n, at);
        at += n;
    }
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        QFile::remove(copy);
        return QString();
    }
    return copy;
}

ReadResult read_file_limited(const QString& path, qint64 limit)
{
    ReadResult r;
    struct stat st {};
    const int fd = open_regular(QFile::encodeName(path), O_RDONLY, st);
    if (fd < 0)
        return r;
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

FileStamp file_stamp(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileStamp();
    return {true,
            qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
            quint64(st.st_dev),
            quint64(st.st_ino)};
}
