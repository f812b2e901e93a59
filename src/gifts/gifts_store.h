#pragma once

#include "core/awaited.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Far more than either store the panel reads could hold, and still read at
// once.
inline constexpr qint64 MAX_STORE = 256 * 1024 * 1024;
// Lengths in characters (code points): a profile field's text, and a tie's
// nickname (as long as a gallery name may be, which the people list keeps
// to as well).
inline constexpr qsizetype FIELD_CHARACTERS = 80;
inline constexpr qsizetype NICK_CHARACTERS = 32;

// What "oc-gifts-profiles.json" holds: the gifts page's stock and claims,
// the profiles page's sheets and ties.
struct GiftsRecord {
    QMap<QString, qint64> stock;
    qint64 ready_at = 0;
    qint64 total = 0;
    QJsonObject profiles; // character id -> {field: text}
    QJsonObject ties;     // source id -> {target id: {"nick", "role"}}
};

// The store both pages of the gifts panel share. It holds the record in
// memory, which is the truth the pages show; every change is written whole,
// beside the interface thread, one save after another in the order they
// were asked for, each through `safe_store` (so a file is never half
// written). A store that was there but could not be read is kept aside
// before the first save replaces it. A save that fails undoes its change:
// the record goes back to what was last written, and saves asked for before
// that was known, which hold the change as well, write nothing and fail too.
class GiftsStore : public QObject {
    Q_OBJECT
public:
    explicit GiftsStore(QString path, QObject* parent = nullptr);
    // Waits for every save asked for.
    ~GiftsStore() override;

    // Reads the file. Anything but a readable JSON object leaves the fresh
    // record, and the file stays as it is until the next save, which keeps a
    // copy first.
    void load();
    // The same beside the interface thread when the file is large (at once
    // otherwise, and then without `loaded`). Until it is in, record() and
    // change() wait for it.
    void load_beside();
    bool loading() const { return load_.pending(); }
    const GiftsRecord& record() const;

    // Applies `edit` to the record at once and saves it. `done` runs on this
    // thread once the save has ended, with whether it was written; a failed
    // save has put the record back by then.
    void change(const std::function<void(GiftsRecord&)>& edit, std::function<void(bool)> done = {});
    // True while saves are pending.
    bool busy() const;

    // The file as read: no record when it could not be; `lossy` when
    // reading it dropped or changed something.
    struct Read {
        std::optional<GiftsRecord> record;
        bool lossy = false;
    };

signals:
    // After every save's `done`.
    void written(bool ok);
    // After the save that first kept a copy of a file that could not be
    // read whole, or whose reading dropped or changed something: the
    // copy's path.
    void kept_aside(const QString& copy);
    // The record read beside the interface is in.
    void loaded();

private:
    struct Shared;
    QString path_;
    GiftsRecord record_;
    // What the file holds as far as this store knows: the record as loaded or
    // as last written.
    GiftsRecord saved_;
    // Counts the failures seen here; a save belongs to the count of the
    // moment it was asked for.
    int generation_ = 0;
    // What the saves share with the writer's thread.
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<FileWriter> writer_;
    // The read on its way.
    Awaited<Read> load_;
    void take(Read read);
    // Waits for the read on its way, if any, and takes its record in.
    void take_load();
};
