/*
 * Changes the book in memory first, then has the store write it, and undoes the change when the
 * answer is false. The undo finds entries by id, because places and pointers may have shifted by
 * the time the answer comes.
 */
#include "activities/gallery.h"

#include "activities/panel_store.h"
#include "recipe/text_limit.h"

#include <QRandomGenerator>
#include <algorithm>

using namespace Qt::StringLiterals;

Gallery::Gallery(PanelStore& store) : store_(store)
{
    new_id = [] { return QRandomGenerator::system()->generate64(); };
}

const QList<GalleryEntry>& Gallery::book() const
{
    return store_.data().book;
}

bool Gallery::too_large() const
{
    return store_.too_large();
}

const GalleryEntry* Gallery::entry(const QString& id) const
{
    const QList<GalleryEntry>& book = store_.data().book;
    auto found = std::find_if(book.cbegin(), book.cend(), [&](const GalleryEntry& e) { return e.id == id; });
    // Points into the list itself, so it holds only until the book next changes.
    return found == book.cend() ? nullptr : &*found;
}

QString Gallery::save_look(const QString& typed, const Look& look, std::function<void(bool)> written)
{
    QString id;
    do
        id = QString::number(new_id());
    while (entry(id));
    QList<GalleryEntry>& book = store_.data().book;
    // Cut first and trimmed after, so a text of spaces alone ends up empty.
    QString name = first_characters(typed, NAME_CHARACTERS).trimmed();
    // Counted before the entry goes in: with three entries in the book the new one gets number 4.
    if (name.isEmpty())
        name = u"造型 "_s + QString::number(book.size() + 1);
    book.prepend({id, name, look});
    store_.write([this, id, written = std::move(written)](bool ok) {
        if (!ok)
            store_.data().book.removeIf([&](const GalleryEntry& e) { return e.id == id; });
        if (written)
            written(ok);
    });
    return name;
}

bool Gallery::remove_look(const QString& id, std::function<void(bool)> written)
{
    QList<GalleryEntry>& book = store_.data().book;
    const GalleryEntry* found = entry(id);
    // Nothing is written here, and `written` is not called.
    if (!found)
        return false;
    const qsizetype place = found - book.constData();
    // A copy, since removeAt() invalidates `found`.
    const GalleryEntry kept = *found;
    // Its place is told by its neighbours, which stay when an earlier
    // change is undone first.
    const QString before = place > 0 ? book[place - 1].id : QString();
    const QString after = place + 1 < book.size() ? book[place + 1].id : QString();
    book.removeAt(place);
    store_.write([this, place, before, after, kept, written = std::move(written)](bool ok) {
        if (!ok && !entry(kept.id)) {
            QList<GalleryEntry>& now = store_.data().book;
            // Used only when both neighbours are gone: place 4 in a book of 2 becomes 2.
            qsizetype at = std::min(place, now.size());
            // If B was removed from A, B, C and N was since added in front, C is now at 2 and B
            // goes in there, giving N, A, B, C.
            if (const GalleryEntry* next = after.isEmpty() ? nullptr : entry(after))
                at = next - now.constData();
            else if (const GalleryEntry* previous = before.isEmpty() ? nullptr : entry(before))
                at = previous - now.constData() + 1;
            now.insert(at, kept);
        }
        if (written)
            written(ok);
    });
    return true;
}
