#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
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
