#include "activities/gallery_page.h"

#include "activities/figure_surface.h"
#include "activities/gallery.h"
#include "activities/meeting_room.h"
#include "activities/page_kit.h"
#include "activities/panel_widgets.h"
#include "activities/photo_stage.h"
#include "editor/flow_layout.h"
#include "recipe/text_limit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QSize THUMBNAIL(66, 55);

} // namespace

GalleryPage::GalleryPage(PageKit& kit, Gallery& gallery, MeetingRoom& room, PhotoStage& stage)
    : QObject(&kit), kit_(kit), gallery_(gallery), room_(room), stage_(stage)
{
}

void GalleryPage::build()
{
    thumbnail_labels_.clear();
    FlowLayout* top = kit_.row();
    auto* name = new QLineEdit(refused_name_);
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

    QPalette thumb_palette = kit_.host()->palette();
    thumb_palette.setColor(QPalette::Window, QColor(0xf7ece6));
    for (const GalleryEntry& entry : book) {
        auto* card = new Card;
        card->setObjectName(u"entry"_s);
        auto* flow = new QHBoxLayout(card);
        flow->setSpacing(8);
        flow->setContentsMargins(10, 6, 10, 6);
        auto* thumb = new QLabel;
        thumb->setObjectName(u"thumbnail"_s);
        thumb->setAutoFillBackground(true);
        thumb->setPalette(thumb_palette);
        thumb->setFixedSize(THUMBNAIL);
        if (thumbnails_.contains(entry.id)) {
            thumb->setPixmap(thumbnails_.value(entry.id));
        } else {
            thumbnail_labels_.insert(entry.id, thumb);
            ask_thumbnail(entry);
        }
        thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
        flow->addWidget(thumb);
        QLabel* title = kit_.label(flow, entry.name);
        title->setObjectName(u"entry_name"_s);
        QFont bold = title->font();
        bold.setPixelSize(17);
        bold.setBold(true);
        title->setFont(bold);
        title->setMinimumWidth(110);
        title->setMaximumWidth(260);
        const QString id = entry.id;
        kit_.button(flow, u"编辑"_s, [this, id] { edit(id); });
        kit_.button(flow, u"碰面"_s, [this, id] {
            room_.choose(id);
            kit_.message.clear();
            kit_.open(1);
        });
        kit_.button(flow, u"入镜"_s, [this, id] {
            if (const GalleryEntry* e = gallery_.entry(id))
                stage_.add_cast(e->look);
            kit_.message.clear();
            kit_.open(2);
        });
        kit_.button(flow, u"移除"_s, [this, id] { remove_look(id); });
        flow->addStretch(1);
        kit_.body()->addWidget(card);
    }
}

void GalleryPage::edit(const QString& id)
{
    const GalleryEntry* e = gallery_.entry(id);
    if (!e)
        return;
    const QString shown = e->name;
    // A hand-edited entry the editor may not hold stays here.
    if (kit_.set_look(Look(e->look)))
        kit_.say(u"已载入 "_s + shown);
    else
        kit_.say(u"“"_s + shown + u"”无法通过校验，不能载入编辑器"_s);
}

void GalleryPage::ask_thumbnail(const GalleryEntry& entry)
{
    if (thumbnails_asked_.contains(entry.id))
        return;
    thumbnails_asked_.insert(entry.id);
    const QString id = entry.id;
    kit_.painter()->render(entry.look, THUMBNAIL, kit_.host()->devicePixelRatioF(), this,
                           [this, id](const QImage& image) {
                               thumbnails_asked_.remove(id);
                               const QPixmap pixmap = QPixmap::fromImage(image);
                               thumbnails_.insert(id, pixmap);
                               if (QLabel* label = thumbnail_labels_.take(id))
                                   label->setPixmap(pixmap);
                           });
}

void GalleryPage::save_look(const QString& typed)
{
    // The entry is in the gallery at once; a store that refuses it takes it
    // out again and gives back what was typed.
    const QString name = gallery_.save_look(typed, kit_.get_look(), [this, typed](bool ok) {
        if (ok)
            return;
        refused_name_ = typed;
        kit_.message = u"作品册保存失败。"_s;
        kit_.open(kit_.active);
    });
    kit_.message = u"已保存 "_s + name;
    kit_.open(0);
}

void GalleryPage::remove_look(const QString& id)
{
    gallery_.remove_look(id, [this, id](bool ok) {
        if (ok) {
            thumbnails_.remove(id);
            return;
        }
        kit_.message = u"未能移除作品。"_s;
        kit_.open(kit_.active);
    });
    kit_.message = u"已移除作品。"_s;
    kit_.open(0);
}
