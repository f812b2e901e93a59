#include "gifts/profiles_model.h"

#include "core/file_writer.h"
#include "recipe/store.h"
#include "recipe/store_json.h"
#include "recipe/text_limit.h"

#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <cmath>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

const QList<Sheet> FIELDS = {
    {u"基础设定"_s,
     {u"生日"_s, u"性格"_s, u"出生地"_s, u"特殊的生活习惯"_s, u"人生梦想"_s, u"原则底线"_s,
      u"喜欢的品格"_s, u"讨厌的性格"_s}},
    {u"喜好与习惯"_s,
     {u"擅长技能"_s, u"喜欢的食物"_s, u"讨厌做的事情"_s, u"喜欢做的事情"_s, u"讨厌的事物"_s,
      u"喜欢的东西"_s, u"害怕的东西"_s, u"表达感谢的话"_s}},
};

const QStringList ROLES = {u"朋友"_s, u"挚友"_s, u"青梅竹马"_s, u"亲人"_s,
                           u"对手"_s, u"邻居"_s, u"搭档"_s};

const Person* find_person(const People& people, const QString& id)
{
    for (const Person& p : people)
        if (p.id == id)
            return &p;
    return nullptr;
}

namespace {

const QString CURRENT = u"current"_s;

// A gallery id as text. The gallery writes texts; a number is read as the
// whole number it holds.
QString id_text(const StoreValue& id)
{
    if (id.kind() == StoreValue::Text)
        return id.to_text();
    if (id.kind() == StoreValue::Number) {
        const double d = id.to_number();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    return QString();
}

} // namespace

ProfilesModel::ProfilesModel(GiftsStore& store, QString book_path)
    : store_(store), book_path_(std::move(book_path))
{
}

// Waits for a read under way, whose answer is then dropped.
ProfilesModel::~ProfilesModel() = default;

void ProfilesModel::set_editor(LookReader reader)
{
    get_look_ = std::move(reader);
}

namespace {

// The gallery's entries as the file holds them.
People read_people(const QString& path)
{
    People people;
    const ReadResult read = read_file_limited(path, MAX_STORE);
    if (!read.ok)
        return people;
    // Each entry's look is read straight into a Look (its numbers reals, as
    // in any look file), never built as a Qt tree.
    static const StorePlaces places{{{u"book"_s, u"*"_s, u"look"_s}}, {}};
    const std::optional<StoreValue> parsed = read_store(read.bytes, places);
    if (!parsed || !parsed->is_map())
        return people;
    const StoreValue& book = (*parsed)[u"book"_s];
    QSet<QString> taken{CURRENT};
    for (const StoreValue& entry : book.items()) {
        const StoreValue& look = entry[u"look"_s];
        if (look.kind() != StoreValue::LookMap || !entry.contains(u"id"_s))
            continue;
        const QString id = id_text(entry[u"id"_s]);
        // Ids are unique in a gallery the app wrote; should one repeat (or
        // read "current"), the first holder keeps it.
        if (id.isEmpty() || taken.contains(id))
            continue;
        taken.insert(id);
        people.append({id, first_characters(entry[u"name"_s].to_text(), NICK_CHARACTERS), look.to_look()});
    }
    return people;
}

} // namespace

bool ProfilesModel::read_beside(std::function<void()> ready)
{
    if (reading_.pending())
        return true;
    // Taken before the read: a change while reading shows in the next stamp.
    const FileStamp now = file_stamp(book_path_);
    if ((gallery_read_ && now == gallery_stamp_) || now.size <= READ_AT_ONCE)
        return false;
    if (!reader_)
        reader_ = std::make_unique<FileWriter>();
    reading_stamp_ = now;
    ++gallery_reads_;
    reading_.start(*reader_, [path = book_path_] { return read_people(path); }, [this, ready = std::move(ready)] {
        take_reading();
        if (ready)
            ready();
    });
    return true;
}

void ProfilesModel::take_reading() const
{
    gallery_ = reading_.take();
    gallery_stamp_ = reading_stamp_;
    gallery_read_ = true;
}

People ProfilesModel::read_gallery() const
{
    if (reading_.pending())
        take_reading();
    // Taken before the read: a change while reading shows in the next stamp.
    const FileStamp now = file_stamp(book_path_);
    if (gallery_read_ && now == gallery_stamp_)
        return gallery_;
    gallery_read_ = true;
    gallery_stamp_ = now;
    ++gallery_reads_;
    gallery_ = read_people(book_path_);
    return gallery_;
}

People ProfilesModel::people() const
{
    People people{{CURRENT, u"当前角色"_s, get_look_ ? get_look_() : Look()}};
    people += read_gallery();
    return people;
}

QString ProfilesModel::display_name(const Person& who) const
{
    const QJsonObject profile = profiles().value(who.id).toObject();
    if (profile.contains(NAME_FIELD))
        return first_characters(profile.value(NAME_FIELD).toString(), FIELD_CHARACTERS);
    return who.name;
}

bool ProfilesModel::save_profile(const QString& id, const QMap<QString, QString>& values)
{
    QJsonObject next = profiles().value(id).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        // A field shows a longer stored text cut; left as shown, the text
        // stays whole.
        const QString stored = next.value(it.key()).toString();
        if (stored.size() > it.value().size() && first_characters(stored, FIELD_CHARACTERS) == it.value())
            continue;
        next.insert(it.key(), first_characters(it.value(), FIELD_CHARACTERS));
    }
    message_ = u"档案已保存。"_s;
    store_.change([&](GiftsRecord& r) { r.profiles.insert(id, next); },
                  [this](bool ok) {
                      if (!ok)
                          message_ = u"档案保存失败。"_s;
                  });
    return true;
}

bool ProfilesModel::save_tie(const QString& source, const QString& target, const QString& role,
                             const QString& nick)
{
    if (source == target || !ROLES.contains(role)) {
        message_ = u"保存失败。"_s;
        return false;
    }
    QJsonObject mine = ties().value(source).toObject();
    // A longer nickname stored by hand, shown cut and left so, stays whole.
    const QString stored = mine.value(target).toObject().value(u"nick"_s).toString();
    const bool kept = stored.size() > nick.size() && first_characters(stored, NICK_CHARACTERS) == nick;
    mine.insert(target, QJsonObject{{u"nick"_s, kept ? stored : first_characters(nick, NICK_CHARACTERS)},
                                    {u"role"_s, role}});
    message_ = u"关系已保存。"_s;
    store_.change([&](GiftsRecord& r) { r.ties.insert(source, mine); },
                  [this](bool ok) {
                      if (!ok)
                          message_ = u"保存失败。"_s;
                  });
    return true;
}

void ProfilesModel::set_person(const QString& id)
{
    person_ = id;
    detail_.clear();
}

void ProfilesModel::set_sheet(int sheet)
{
    sheet_ = sheet;
    detail_.clear();
}

const Person& ProfilesModel::chosen(const People& people)
{
    if (!find_person(people, person_))
        person_ = CURRENT;
    return *find_person(people, person_);
}
