#pragma once

#include "recipe/look.h"
#include "recipe/store_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class EditorWindow;
class FlowLayout;

// Where "parts.json" keeps what is costly as Qt trees: every record's
// "params" (read as a look, every number a real) and "marks".
extern const StorePlaces PRESET_PLACES;

// Saved copies of one part of the look (variant, sliders, colour settings,
// marks and hair warp), all categories in one list in "parts.json". Owned by
// the window; the category panel and the custom outline mode show its row.
class PartPresets {
public:
    explicit PartPresets(EditorWindow& window);

    // "parts.json" in the user data directory; tests point it elsewhere.
    QString preset_file;
    // Index in the stored list of the preset last chosen or saved; -1 for none.
    int active_preset = -1;

    // The stored records, as read_store reads them with PRESET_PLACES (each
    // record's params held as a look, its marks as marks); an empty list when
    // the file is missing, is not JSON or is not a list.
    QList<StoreValue> read_presets() const;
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
    void add_buttons(FlowLayout* row);

private:
    // `look` with the record written into the current category.
    Look with_record(Look look, const StoreValue& record) const;
    EditorWindow& w;
};
