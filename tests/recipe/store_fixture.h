#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <mutex>
#include <thread>
#include <unistd.h>

// Keeps a test from hanging on a FIFO. Code that opens one for reading waits
// for a writer, for ever; while the guard lives it looks for such a reader
// and, finding one, opens the other end and closes it again, so that the
// open returns (and reads nothing). `rescued` tells the test it had to:
// something opened the FIFO that should have left it alone. A guard on
// anything but a FIFO does nothing.
class FifoGuard {
public:
    explicit FifoGuard(const QString& fifo) : name_(QFile::encodeName(fifo))
    {
        struct stat st {};
        if (::stat(name_.constData(), &st) != 0 || !S_ISFIFO(st.st_mode))
            stop_ = true;
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!stop_) {
                // Succeeds only while a reader has the FIFO open.
                const int fd = ::open(name_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    rescued_ = true;
                    ::close(fd);
                }
                wake_.wait_for(lock, std::chrono::milliseconds(20));
            }
        });
    }
    ~FifoGuard()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    bool rescued() const { return rescued_; }

private:
    QByteArray name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> rescued_ = false;
    std::thread thread_;
};

// A small file system of the test's own (tmpfs, which a write finds full at
// once), mounted when the test runs as root and unmounted when it ends;
// `mounted()` is false elsewhere, where the caller skips. `fill()` takes
// every byte left, so that each later write fails as on a full disk;
// `read_only()` closes it to new files.
class FullDisk {
public:
    FullDisk()
    {
        mounted_ = ::geteuid() == 0 && dir_.isValid() &&
                   ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0,
                           "size=1m,mode=0777") == 0;
    }
    ~FullDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // Writes a filler file until the file system has no byte left; true
    // when it ended full.
    bool fill()
    {
        const int fd = ::open(QFile::encodeName(filler()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray chunk(4096, 'f');
        for (qsizetype size = chunk.size(); size > 0; size /= 2)
            while (::write(fd, chunk.constData(), size_t(size)) == ssize_t(size)) {
            }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }
    void empty() { QFile::remove(filler()); }
    // Makes the file system read-only: no file there can be made anew.
    bool read_only()
    {
        return ::mount(nullptr, QFile::encodeName(dir_.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }
    // What the test left there, the filler aside.
    QStringList entries() const
    {
        QStringList names = QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                   QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("filler"));
        return names;
    }

private:
    QString filler() const { return dir_.filePath(QStringLiteral("filler")); }
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// Types `text` into `field` one character (code point) at a time, as key
// presses carrying that character, the way a keyboard or an input method
// delivers an emoji: never half of a surrogate pair.
inline void type_characters(QObject* field, const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QCoreApplication::sendEvent(field, &release);
    }
}

// Rows of one character each of the kinds a limit must count alike: a
// Latin letter, a CJK character (one UTF-16 unit each) and an emoji (two).
inline void character_kinds()
{
    QTest::addColumn<QString>("one");
    QTest::newRow("ASCII") << QStringLiteral("a");
    QTest::newRow("CJK") << QStringLiteral("册");
    QTest::newRow("emoji") << QStringLiteral("😀");
}
