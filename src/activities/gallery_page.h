#pragma once

#include "activities/gallery_list.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>

class Gallery;
class MeetingRoom;
class PageKit;
class PhotoStage;
struct GalleryEntry;

// The gallery page "作品册": the name field, "保存当前造型" and the list of
// entries (`GalleryList`, rows built only for the part in view) with "编辑",
// "碰面", "入镜" and "移除". It draws the gallery and forwards the presses;
// meeting and joining the stage go to those pages.
class GalleryPage : public QObject {
    Q_OBJECT
public:
    GalleryPage(PageKit& kit, Gallery& gallery, MeetingRoom& room, PhotoStage& stage);

    // Fills the kit's body.
    void build();
    void save_look(const QString& typed);
    void remove_look(const QString& id);
    // Entries whose thumbnails are still on their way.
    int thumbnails_pending() const { return int(thumbnails_asked_.size()); }

private:
    PageKit& kit_;
    Gallery& gallery_;
    MeetingRoom& room_;
    PhotoStage& stage_;
    // Thumbnails by entry id, rendered once and kept: an entry's look never
    // changes under its id. A page opens at once and the missing ones
    // follow into the labels of the page shown.
    QHash<QString, QPixmap> thumbnails_;
    QSet<QString> thumbnails_asked_;
    QPointer<GalleryList> list_;
    // What was typed into a save the store refused, for the field again.
    QString refused_name_;
    void ask_thumbnail(const GalleryEntry& entry);
    void edit(const QString& id);
};
