#pragma once

#include "core/awaited.h"
#include "recipe/look.h"
#include "recipe/store.h"
#include "recipe/store_json.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class FileWriter;
class FlowLayout;
class ToolContext;

// Where "parts.json" keeps what is costly as Qt trees: every record's
// "params" (read as a look, every number a real) and "marks".
extern const StorePlaces PRESET_PLACES;

// Saved copies of one part of the look (variant, sliders, colour settings,
// marks and hair warp), all categories in one list in "parts.json". Owned by
// the window; the category panel and the custom outline mode show its row.
//
// The list read from the file is held in memory and is what the row shows;
// the file is read again only when it changes under us (a hand edit), and a
// large one is read beside the interface. Saves go to the window's writer,
// in order and whole; a failed one takes its record back out.
class PartPresets : public QObject {
    Q_OBJECT
public:
    // `editor` gives the document, the category and the feedback line;
    // `saved` runs after a save has changed the list, for the window to
    // show the row again.
    PartPresets(ToolContext& editor, FileWriter& writer, std::function<void()> saved);
    ~PartPresets() override;

    // The file as read: no records when it could not be; `lossy` when
    // reading it dropped something (the earlier of keys written twice).
    struct Read {
        std::optional<QList<StoreValue>> records;
        bool lossy = false;
    };

    // "parts.json" in the user data directory; tests point it elsewhere.
    const QString& file() const { return file_; }
    void set_file(const QString& path);
    // The most "parts.json" may hold: a larger file is not read, so a save
    // that would make it larger is refused and changes nothing. Tests lower
    // it.
    static constexpr qint64 MAX_PRESETS = qint64(1) << 30;
    qint64 max_file = MAX_PRESETS;
    // Index in the stored list of the preset last chosen or saved; -1 for none.
    int active_preset = -1;

    // The stored records, as read_store reads them with PRESET_PLACES (each
    // record's params held as a look, its marks as marks); an empty list when
    // the file is missing, is not JSON or is not a list, and while a large
    // file is still being read.
    const QList<StoreValue>& records();
    // True while a large file is being read beside the interface.
    bool loading() const { return load_.pending(); }
    // Saves were asked for while it is read: they are written once it is in,
    // so a close waits for them as for writes.
    bool holding_saves() const { return loading() && !waiting_.empty(); }

    // "保存为新预设" and "保存当前预设".
    void save_part();
    void overwrite_part();
    void store_part(bool overwrite);
    // A preset button: restores the record at `index` of the whole list.
    void select_preset(int index);
    // Writes a record into the look for the current category, as one edit,
    // and makes `index` the active preset. A record that is faulty on its
    // own, or that would give a look the editor may not hold, is refused
    // with its message and changes nothing; false then.
    bool restore_part(const StoreValue& record, int index = -1);

    // The record the current category would be saved as, named `name`.
    StoreValue record(const QString& name) const;

    // The save buttons and one button per preset of the current category.
    // The row is filled again when a large file has been read.
    void add_buttons(FlowLayout* row);

signals:
    // A large file has been read and the list is in.
    void loaded();

private:
    // `look` with the record written into the current category.
    Look with_record(Look look, const StoreValue& record) const;
    // Reads the file when it is not the one last read: at once when small,
    // beside the interface otherwise.
    void refresh_from_disk();
    void take(Read read, const FileStamp& stamp);
    // Adds a record at the end and makes it the active preset.
    void append(StoreValue made, const QString& said);
    // Hands the list as it is now to the writer; `undo` runs on failure.
    // `said` is what the save told the user, for the note of a kept copy.
    void write(std::function<void()> undo, const QString& said);
    void fill_row();

    ToolContext& editor_;
    FileWriter& writer_;
    std::function<void()> saved_;
    QString file_;

    QList<StoreValue> records_;
    // The file as it was when records_ was read or last written.
    FileStamp stamp_;
    bool read_ = false;
    // Counts every record put in, so an undo takes out only its own.
    std::vector<quint64> serials_;
    quint64 next_serial_ = 1;
    // Writes on their way, and whether one more is queued to end the file as
    // the memory after a failure.
    int writes_ = 0;
    bool rewrite_queued_ = false;
    // Set when the file was there but could not be read: the first write
    // keeps a copy aside before replacing it, and names it here.
    std::shared_ptr<bool> unreadable_ = std::make_shared<bool>(false);

    // A large file read on the writer's thread, and saves asked for while
    // it is read.
    Awaited<Read> load_;
    std::vector<StoreValue> waiting_;
    QPointer<FlowLayout> row_;
};
