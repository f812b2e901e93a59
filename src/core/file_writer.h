#pragma once

#include "recipe/store.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Writes files beside the interface thread, so that saving a heavy look
// never freezes the window. Writes run on the executor's file lane, one after
// another in the order they were asked for (a later save of the same file
// always lands last, and every writer's jobs take their turns there), each
// through the write it is handed (replace_file, write_chosen_file, or a
// store's own safe write), so an interrupted write never leaves half a file. Destroying the writer waits
// for every write asked for.
class FileWriter : public QObject {
    Q_OBJECT
public:
    explicit FileWriter(QObject* parent = nullptr);
    ~FileWriter() override;

    // `content` runs beside the interface thread and gives the bytes to
    // write; empty bytes count as a failure and write nothing. `done` runs
    // on this object's thread afterwards with whether the file was written.
    // `how` runs beside the interface thread too.
    using Write = std::function<WriteResult(const QString& path, const QByteArray& bytes)>;
    void write(const QString& path, std::function<QByteArray()> content, std::function<void(bool)> done,
               Write how);
    // True while writes are pending.
    bool busy() const { return pending_ > 0; }
    // Runs `job` beside the interface thread in order with the writes (after
    // every write asked for before it, before every one asked for after),
    // then `done` on this object's thread. Not a write: busy() leaves it out.
    void run(std::function<void()> job, std::function<void()> done);

signals:
    // After each write's `done`, with whether the file was written.
    void written(bool ok);

private:
    // The last job asked for: once it has run, so have all of this writer's.
    QFuture<void> last_;
    int pending_ = 0;
};

// `how`, keeping its result in `into` too, for a `done` that must tell one
// failure from another.
inline FileWriter::Write keeping_result(FileWriter::Write how, std::shared_ptr<WriteResult> into)
{
    return [how = std::move(how), into = std::move(into)](const QString& path, const QByteArray& bytes) {
        return *into = how(path, bytes);
    };
}

// What a failed save of a chosen file says: `failed` alone, or, when the
// file's folder takes no new file to replace it with, that too, naming the
// folder, and that the file was left as it was.
QString write_failure_text(const QString& failed, const QString& path, WriteResult result);
