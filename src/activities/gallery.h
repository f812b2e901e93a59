#pragma once

#include "activities/activities_store.h"

#include <QList>
#include <QString>
#include <functional>

class PanelStore;

// The gallery's book of saved looks, newest first, over the panel's store.
// No widgets: the gallery page draws it and forwards the presses.
class Gallery {
public:
    explicit Gallery(PanelStore& store);

    const QList<GalleryEntry>& book() const;
    // The entry with this id, or null.
    const GalleryEntry* entry(const QString& id) const;

    // Saves `look` as the newest entry under `typed`, cut to NAME_CHARACTERS
    // and trimmed; an empty name becomes "造型 " + the entry's number. The
    // entry is in the book at once; `written` follows with the store's
    // answer, after the entry was taken out again when that is false.
    // Returns the name given.
    QString save_look(const QString& typed, const Look& look, std::function<void(bool)> written = {});
    // Removes the entry; false when there is none. When the store refuses,
    // the entry is put back at its place (beside the neighbours it had)
    // before `written(false)`.
    bool remove_look(const QString& id, std::function<void(bool)> written = {});

    // Whether the store refused the write whose answer is being given
    // because it would grow past what the store can read back.
    bool too_large() const;

    // New ids; one already in the book is drawn again.
    std::function<quint64()> new_id;

private:
    PanelStore& store_;
};
