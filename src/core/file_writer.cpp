#include "core/file_writer.h"

#include "core/executor.h"
#include "recipe/store.h"

#include <QDir>
#include <QFileInfo>

FileWriter::FileWriter(QObject* parent) : QObject(parent) {}

FileWriter::~FileWriter()
{
    // The lane runs jobs in turn, so the last one ends after all the others.
    last_.waitForFinished();
}

void FileWriter::write(const QString& path, std::function<QByteArray()> content,
                       std::function<void(bool)> done, Write how)
{
    ++pending_;
    last_ = executor::in_order([this, path, how = std::move(how), content = std::move(content),
                                done = std::move(done)] {
        const QByteArray bytes = content();
        const bool ok = !bytes.isEmpty() && how(path, bytes) == WriteResult::Ok;
        // Dropped if the writer is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, ok, done] {
                --pending_;
                done(ok);
                emit written(ok);
            },
            Qt::QueuedConnection);
    });
}

void FileWriter::run(std::function<void()> job, std::function<void()> done)
{
    last_ = executor::in_order([this, job = std::move(job), done = std::move(done)] {
        job();
        // Dropped if the writer is gone by then.
        QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
    });
}

QString write_failure_text(const QString& failed, const QString& path, WriteResult result)
{
    if (result != WriteResult::FolderRefused)
        return failed;
    return failed + QStringLiteral("：文件夹“%1”不能新建文件，无法安全地替换原文件，原文件保持不变")
                        .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}
