#pragma once

#include "editor/widgets.h"

#include <QList>
#include <QObject>

class Gallery;
struct GalleryEntry;
class MeetingRoom;
class PageKit;

// The meeting room page "伙伴碰面": the partner list, the room with the two
// figures, the direction, feeling and greeting of the relation, and
// "打招呼". It draws the room and forwards the drags and presses.
class RoomPage : public QObject {
    Q_OBJECT
public:
    RoomPage(PageKit& kit, MeetingRoom& room, Gallery& gallery);

    // Fills the kit's body.
    void build();

private:
    PageKit& kit_;
    MeetingRoom& room_;
    Gallery& gallery_;
    // The partner list's names, the same through most rebuilds.
    KeptChoices partners_;
    // The parts of the page, top to bottom.
    void build_partners(const QList<GalleryEntry>& book, int shown);
    void build_room(const QList<GalleryEntry>& book, int shown);
    void build_relation();
    void build_greeting();
    void arrange();
    void meet();
    void save_relation(const QString& kind, const QString& line);
};
