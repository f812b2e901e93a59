#pragma once

#include "core/awaited.h"
#include "core/look_access.h"
#include "gifts/gifts_store.h"
#include "recipe/look.h"
#include "recipe/store.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The profile sheets: a tab title and, for the first two, their fields in
// grid order. Every sheet also shows "名字" first.
struct Sheet {
    QString title;
    QStringList fields;
};
extern const QList<Sheet> FIELDS;
inline const QString NAME_FIELD = QStringLiteral("名字");
extern const QStringList ROLES;
// The sheet index of "认识的人", after the two of FIELDS.
inline constexpr int FRIENDS_SHEET = 2;

// One known character: "current" for the one in the editor, else a gallery
// entry of "activities.json".
struct Person {
    QString id;
    QString name;
    Look look;
};
using People = QList<Person>;

// The person of `id` in `people`, or null.
const Person* find_person(const People& people, const QString& id);

// The "角色档案" page without its widgets: the character sheets and the
// directed ties kept in the shared store, the people list read from the
// gallery's file (never written), and which character, sheet and tie the
// page shows.
class ProfilesModel {
public:
    ProfilesModel(GiftsStore& store, QString book_path);
    ~ProfilesModel();

    // The editor's look, for "current".
    void set_editor(LookReader reader);

    const QJsonObject& profiles() const { return store_.record().profiles; }
    const QJsonObject& ties() const { return store_.record().ties; }

    // Texts are kept to FIELD_CHARACTERS. Says "档案已保存。", or
    // "档案保存失败。" once its save fails, which undoes it.
    bool save_profile(const QString& id, const QMap<QString, QString>& values);
    // A nickname is kept to NICK_CHARACTERS. Refuses a tie to itself and a
    // role outside ROLES; says "关系已保存。", or "保存失败。" when refused or
    // once its save fails, which undoes it.
    bool save_tie(const QString& source, const QString& target, const QString& role,
                  const QString& nick);
    // "current" first, then the gallery's entries in order. The gallery is
    // kept as read while its file stays the same file of the same size and
    // times, and read afresh once any of them changes.
    People people() const;
    // How many times the gallery's file was read.
    int gallery_reads() const { return gallery_reads_; }
    // Reads the gallery's file beside the interface thread when it is not
    // the one last read and larger than READ_AT_ONCE, so that a large
    // gallery never holds the window; `ready` runs on this thread once it is
    // in. people() meanwhile waits for it. True while that read is under way.
    bool read_beside(std::function<void()> ready);
    // A gallery up to this size reads well within a frame: it is read when
    // people() asks, without a page that waits for it first.
    static constexpr qint64 READ_AT_ONCE = 1024 * 1024;
    bool reading() const { return reading_.pending(); }
    // The profile's "名字" when it has one (even empty), else the list's name.
    QString display_name(const Person& who) const;

    // The page's navigation, kept for the run only. Choosing a character or
    // a sheet leaves the tie shown.
    const QString& person() const { return person_; }
    void set_person(const QString& id);
    int sheet() const { return sheet_; }
    void set_sheet(int sheet);
    // The other end of the tie shown on "认识的人"; empty for the list.
    const QString& detail() const { return detail_; }
    void set_detail(const QString& id) { detail_ = id; }
    // The chosen character in `people`; back to "current" when it has left
    // the gallery.
    const Person& chosen(const People& people);

    // What the page says after the last operation.
    const QString& message() const { return message_; }
    void set_message(const QString& message) { message_ = message; }

private:
    // The gallery's entries; the file is read only when its stamp is not
    // the one of the last read.
    People read_gallery() const;
    void take_reading() const;

    GiftsStore& store_;
    QString book_path_;
    mutable FileStamp gallery_stamp_;
    mutable People gallery_;
    mutable bool gallery_read_ = false;
    mutable int gallery_reads_ = 0;
    // The read beside the interface, made on a thread of its own, and the
    // stamp taken before it began.
    std::unique_ptr<FileWriter> reader_;
    mutable Awaited<People> reading_;
    FileStamp reading_stamp_;
    LookReader get_look_;
    QString person_ = QStringLiteral("current");
    int sheet_ = 0;
    QString detail_;
    QString message_;
};
