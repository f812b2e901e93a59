/*
 * Builds the gallery page and passes its presses on to the book, the editor, the meeting room and
 * the stage. List presses come back with an entry's id, which is looked up anew. Saving and
 * removing show their result at once; if the store then refuses, its answer replaces the message
 * and opens the active page again. Thumbnails are rendered when a row first needs them and kept by
 * id, so a rebuilt list can use them again.
 */
#include "activities/gallery_page.h"

#include "activities/figure_surface.h"
#include "activities/gallery.h"
#include "activities/gallery_list.h"
#include "activities/meeting_room.h"
#include "activities/page_kit.h"
#include "activities/photo_stage.h"
#include "core/look_limits.h"
#include "editor/flow_layout.h"
#include "recipe/text_limit.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

GalleryPage::GalleryPage(PageKit& kit, Gallery& gallery, MeetingRoom& room, PhotoStage& stage)
    : QObject(&kit), kit_(kit), gallery_(gallery), room_(room), stage_(stage)
{
}

void GalleryPage::build()
{
    FlowLayout* top = kit_.row();
    auto* name = new QLineEdit(refused_name_);
    // The refused text fills the field once; the next build starts with an empty one.
    refused_name_.clear();
    name->setPlaceholderText(u"作品名称"_s);
    name->setAccessibleName(u"作品名称"_s);
    name->setValidator(new CharacterLimit(NAME_CHARACTERS, name));
    name->setMinimumWidth(130);
    PageKit::style_field(name);
    top->addWidget(name);
    auto save = [this, name] { save_look(name->text()); };
    kit_.button(top, u"保存当前造型"_s, save);
    connect(name, &QLineEdit::returnPressed, this, save);

    const QList<GalleryEntry>& book = gallery_.book();
    if (book.isEmpty())
        kit_.label(kit_.body(), u"保存造型后，可以在这里重新编辑、邀请伙伴或加入合影。"_s);

    auto* list = new GalleryList(kit_.scroll(), book);
    // The null pixmap leaves the row's picture blank until the render's callback fills it in.
    list->thumbnail = [this](const GalleryEntry& entry) {
        const auto kept = thumbnails_.constFind(entry.id);
        if (kept != thumbnails_.constEnd())
            return *kept;
        ask_thumbnail(entry);
        return QPixmap();
    };
    list->pressed = [this](const QString& id, GalleryList::Action action) {
        switch (action) {
        case GalleryList::Edit: edit(id); break;
        case GalleryList::Meet:
            room_.choose(id);
            kit_.message.clear();
            kit_.open(1);
            break;
        case GalleryList::Join:
            // The entry may be gone by now; the stage page opens all the same, without a new
            // figure.
            if (const GalleryEntry* e = gallery_.entry(id))
                stage_.add_cast(e->look);
            kit_.message.clear();
            kit_.open(2);
            break;
        case GalleryList::Remove: remove_look(id); break;
        }
    };
    kit_.body()->addWidget(list);
    list->place_rows();
    // A guarded pointer: a thumbnail that arrives after the list is destroyed only goes into the
    // cache.
    list_ = list;
}

// The editor is given a copy of the look, so the book's entry is untouched. When it refuses,
// why_not() tells the size limit from all other reasons, which share one message.
void GalleryPage::edit(const QString& id)
{
    const GalleryEntry* e = gallery_.entry(id);
    if (!e)
        return;
    const QString shown = shown_name(*e);
    // A hand-edited entry the editor may not hold stays here.
    if (kit_.set_look(Look(e->look)))
        kit_.say(u"已载入 "_s + shown);
    else if (look_limits::why_not(e->look) == look_limits::MSG_SIZE)
        kit_.say(u"“"_s + shown + u"”的造型数据超过 16 MiB，太大，不能载入编辑器"_s);
    else
        kit_.say(u"“"_s + shown + u"”无法通过校验，不能载入编辑器"_s);
}

void GalleryPage::ask_thumbnail(const GalleryEntry& entry)
{
    // A row can ask again while its picture is on the way, for example after scrolling out and
    // back; without this each time would start another render.
    if (thumbnails_asked_.contains(entry.id))
        return;
    thumbnails_asked_.insert(entry.id);
    // Copied because the callback runs later, when the referenced entry may no longer exist.
    const QString id = entry.id;
    kit_.painter()->render(entry.look, GalleryList::THUMBNAIL, kit_.host()->devicePixelRatioF(), this,
                           [this, id](const QImage& image) {
                               thumbnails_asked_.remove(id);
                               const QPixmap pixmap = QPixmap::fromImage(image);
                               thumbnails_.insert(id, pixmap);
                               if (list_)
                                   list_->show_thumbnail(id, pixmap);
                           });
}

void GalleryPage::save_look(const QString& typed)
{
    // The entry is in the gallery at once; a store that refuses it takes it
    // out again and gives back what was typed.
    const QString name = gallery_.save_look(typed, kit_.get_look(), [this, typed](bool ok) {
        if (ok)
            return;
        // Keeps the text as typed, not the cut and trimmed name that the gallery returned.
        refused_name_ = typed;
        kit_.message = gallery_.too_large() ? u"作品册已接近 256 MiB 的上限，这个造型没有保存。"_s
                                            : u"作品册保存失败。"_s;
        kit_.open(kit_.active);
    });
    kit_.message = u"已保存 "_s + name;
    kit_.open(0);
}

void GalleryPage::remove_look(const QString& id)
{
    gallery_.remove_look(id, [this, id](bool ok) {
        if (ok) {
            // Dropped only once the removal is written; after a refusal the entry returns under
            // the same id and its thumbnail is still there.
            thumbnails_.remove(id);
            return;
        }
        kit_.message = u"未能移除作品。"_s;
        kit_.open(kit_.active);
    });
    kit_.message = u"已移除作品。"_s;
    // GalleryList holds its own copy of the book, so a list built earlier would go on showing the
    // removed entry.
    kit_.open(0);
}
