#pragma once

#include "activities/activities_store.h"
#include "core/awaited.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// The panel's store "activities.json", shared by its pages. What it holds in
// memory is the truth the pages read and change; every write sends the state
// as it is at that moment to a writer beside the interface thread, and the
// writes land in the order they were asked for, each whole or not at all.
class PanelStore : public QObject {
    Q_OBJECT
public:
    // The file as read: nothing when it could not be; `lossy` when reading
    // it dropped or changed something.
    struct Read {
        std::optional<ActivitiesData> data;
        bool lossy = false;
    };

    explicit PanelStore(QString path, QObject* parent = nullptr);
    ~PanelStore() override;

    // Reads the file beside the interface thread, so that a large store
    // never holds the window; `loaded` follows on this thread. An absent file
    // is an empty store; one that cannot be read leaves the store empty and
    // is copied aside before the first write replaces it, as is one whose
    // reading dropped or changed anything (entries or members of the wrong
    // kind).
    void load_beside();
    // True from load_beside() until its state is in.
    bool loading() const { return load_.pending(); }

    // The state. While a load is on its way, this waits for it and takes it
    // in first, so nothing is ever read, changed or written over a store
    // that is not in yet.
    ActivitiesData& data();
    const ActivitiesData& data() const;
    const QString& path() const { return path_; }

    // Writes `data` as it is now. `done` runs on this thread once the write
    // is over, with whether it was written; a page undoes its change there
    // when it was not. A failed write with later writes behind it queues one
    // more (one at a time), so the file ends as the memory does.
    void write(std::function<void(bool)> done = {});
    // True while writes are on their way.
    bool writing() const;
    // The most "activities.json" may hold: the reader takes no more, so a
    // write that would make the store larger is refused and changes nothing.
    static constexpr qint64 MAX_STORE = 256 * 1024 * 1024;
    // Whether the write whose `done` runs now (or the last one) was refused
    // for that. Tests lower the limit.
    bool too_large() const { return too_large_; }
    void set_limit(qint64 bytes) { limit_ = bytes; }

signals:
    // After each write, with whether the file was written.
    void written(bool ok);
    // Once the state of load_beside() is in, with whether the file could be
    // read (an absent one could).
    void loaded(bool ok);
    // After the write that first kept a copy of a file that could not be
    // read whole, or whose reading dropped or changed something: the
    // copy's path. Once per such file.
    void kept_aside(const QString& copy);

private:
    QString path_;
    ActivitiesData data_;
    // The load on its way: the file as read on the writer's thread.
    Awaited<Read> load_;
    // Set when the file could not be read; read and cleared by the writes
    // alone, which run one after another on the writer's thread.
    std::shared_ptr<bool> unreadable_ = std::make_shared<bool>(false);
    FileWriter* writer_ = nullptr;
    bool rewrite_queued_ = false;
    bool too_large_ = false;
    qint64 limit_ = MAX_STORE;
    void write(std::function<void(bool)> done, bool rewrite);
    // Waits for the pending load, if any, and takes its state in.
    void take_load();
    bool take(Read read);
};
