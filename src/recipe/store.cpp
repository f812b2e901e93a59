#include "recipe/store.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

// Where a write to `name` lands: the end of a chain of symbolic links at
// `name`, so that replacing the file keeps the links. `name` itself when it
// is no link, or when the chain goes on too long (a loop).
QByteArray link_target(const QByteArray& name)
{
    QByteArray at = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(at.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        QByteArray to(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(at.constData(), to.data(), size_t(to.size()));
        if (n <= 0 || n >= to.size())
            return name;
        to.resize(n);
        if (!to.startsWith('/')) {
            const qsizetype slash = at.lastIndexOf('/');
            to.prepend(slash < 0 ? QByteArray() : at.left(slash + 1));
        }
        at = to;
    }
    return name;
}

// A new file `tmp`, created here and now: O_EXCL takes no file that is
// there, and with O_NOFOLLOW not even a link, whose target would otherwise
// be the one written. -1 with errno set when it cannot be made.
int create_fresh(const QByteArray& tmp)
{
    return ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// True when a failure to create a file says the folder takes none (its
// permissions or a read-only file system), not that it is missing.
bool folder_refuses(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

enum class TempName {
    Fixed,  // `target` + ".tmp", a stale one removed first: the data folder's own names
    Unique, // a new name beside `target` never used before: a folder that is not ours
};

// Replaces `path` whole: the bytes go to a new file beside the file it
// names (through any links), each write, the sync and the close checked,
// and only then is it renamed over that file. Anything short of that leaves
// the earlier file as it was and no temporary file behind. Never writes in
// place.
WriteResult write_whole(const QString& path, const QByteArray& bytes, TempName naming)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray target = link_target(name);
    // Renaming over a FIFO, device, socket or folder is no save of it.
    if (special_file(target))
        return WriteResult::OpenFailed;
    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0;
    // A link's target may stand in a folder of others, where a fixed name
    // could be someone's file.
    if (target != name)
        naming = TempName::Unique;
    QByteArray tmp;
    int fd = -1;
    if (naming == TempName::Fixed) {
        tmp = target + ".tmp";
        // A stale one, or a link put there: the link itself goes, never its
        // target.
        (void)::unlink(tmp.constData());
        fd = create_fresh(tmp);
    } else {
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            tmp = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
            fd = create_fresh(tmp);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd < 0)
        return folder_refuses(errno) && existed ? WriteResult::FolderRefused : WriteResult::OpenFailed;
    // The file being replaced keeps its permissions.
    bool ok = !existed || ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && write_at(fd, bytes.constData(), bytes.size(), 0);
    // A full disk may show only here, or (on a network file system) only in
    // the close.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // POSIX rename replaces the target atomically.
    if (!ok || std::rename(tmp.constData(), target.constData()) != 0) {
        ::unlink(tmp.constData());
        return WriteResult::WriteFailed;
    }
    // The new name itself reaches the disk; the content already has.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return WriteResult::Ok;
}

} // namespace

bool safe_store(const QString& path, const QByteArray& text)
{
    return write_whole(path, text, TempName::Fixed) == WriteResult::Ok;
}

bool safe_store_keeping_unreadable(const QString& path, const QByteArray& text, bool& unreadable, QString* kept)
{
    if (unreadable && QFileInfo::exists(path)) {
        const QString copy = keep_unreadable(path);
        if (copy.isEmpty())
            return false;
        if (kept)
            *kept = copy;
    }
    unreadable = false;
    return safe_store(path, text);
}

QString kept_aside_text(const QString& what, const QString& copy)
{
    return QStringLiteral("原来无法完整读取的%1已另存为 %2").arg(what, QFileInfo(copy).fileName());
}

WriteResult replace_file(const QString& path, const QByteArray& bytes)
{
    return write_whole(path, bytes, TempName::Fixed);
}

WriteResult write_chosen_file(const QString& path, const QByteArray& bytes)
{
    return write_whole(path, bytes, TempName::Unique);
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
