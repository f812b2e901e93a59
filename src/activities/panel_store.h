#pragma once

#include "activities/activities_store.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class FileWriter;

// The panel's store "activities.json", shared by its pages. What it holds in
// memory is the truth the pages read and change; every write sends the state
// as it is at that moment to a writer beside the interface thread, and the
// writes land in the order they were asked for, each whole or not at all.
class PanelStore : public QObject {
    Q_OBJECT
public:
    explicit PanelStore(QString path, QObject* parent = nullptr);
    ~PanelStore() override;

    // Reads the file. An absent file is an empty store; one that cannot be
    // read leaves the store empty, returns false and is copied aside before
    // the first write replaces it.
    bool load();

    ActivitiesData data;
    const QString& path() const { return path_; }

    // Writes `data` as it is now. `done` runs on this thread once the write
    // is over, with whether it was written; a page undoes its change there
    // when it was not. A failed write with later writes behind it queues one
    // more (one at a time), so the file ends as the memory does.
    void write(std::function<void(bool)> done = {});
    // True while writes are on their way.
    bool writing() const;

private:
    QString path_;
    // Set when the file could not be read; read and cleared by the writes
    // alone, which run one after another on the writer's thread.
    std::shared_ptr<bool> unreadable_ = std::make_shared<bool>(false);
    FileWriter* writer_ = nullptr;
    bool rewrite_queued_ = false;
    void write(std::function<void(bool)> done, bool rewrite);
};
