#include "gifts/gifts_panel.h"

#include "editor/flow_layout.h"
#include "editor/widgets.h"
#include "recipe/json.h"
#include "recipe/store.h"
#include "recipe/text_limit.h"
#include "render/portrait_renderer.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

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

namespace {

const QString CURRENT = u"current"_s;
const QString FRIENDS_SHEET = u"认识的人"_s;
constexpr QSize FACE(120, 99);
constexpr QSize FACE_ICON(44, 36);
// Text fields and option lists stay a comfortable reading width on a wide
// window.
constexpr int FIELD_WIDTH = 360;

// A gallery id as text. The gallery writes texts; a number is read as the
// whole number it holds.
QString id_text(const QJsonValue& id)
{
    if (id.isString())
        return id.toString();
    if (id.isDouble()) {
        const double d = id.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    return QString();
}

// Numbers read from the gallery's file are reals, as in any look file.
Look look_of(const QJsonObject& entry)
{
    return Look::from_read_json(entry.value(u"look"_s).toObject());
}

const Person* find_person(const People& people, const QString& id)
{
    for (const Person& p : people)
        if (p.id == id)
            return &p;
    return nullptr;
}

// An option list whose arrow is drawn here: a styled box loses the
// platform's arrow.
class ChoiceList : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x5d7a6f), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c(width() - 14, height() / 2.0);
        p.drawPolyline(QList<QPointF>{c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)});
    }
};

} // namespace

QIcon GiftsPanel::_face(const Look& look)
{
    const qreal dpr = qApp->devicePixelRatio();
    const QByteArray key = QCryptographicHash::hash(json_text(look), QCryptographicHash::Sha1) +
                           QByteArray::number(dpr);
    if (const auto it = faces_.constFind(key); it != faces_.constEnd())
        return *it;
    // One renderer for every face, so the artwork is loaded once per run
    // rather than once per character.
    if (!face_renderer_) {
        face_renderer_ = std::make_unique<PortraitRenderer>();
        face_renderer_->background = false;
    }
    // The part of the 400 x 330 canvas that holds the head, hat included.
    const QRectF head(82, 44, 236, 193);
    const qreal scale = FACE_ICON.width() / head.width() * dpr;
    face_renderer_->look = look;
    const QImage whole = face_renderer_->settled_image((QSizeF(400, 330) * scale).toSize());
    QImage face = whole.copy(QRectF(head.topLeft() * scale, head.size() * scale).toRect());
    face.setDevicePixelRatio(dpr);
    const QIcon icon(QPixmap::fromImage(face));
    faces_.insert(key, icon);
    return icon;
}

People GiftsPanel::_people() const
{
    People people{{CURRENT, u"当前角色"_s, get_look ? get_look() : Look()}};
    const ReadResult read = read_file_limited(book_path, MAX_STORE);
    if (!read.ok)
        return people;
    const std::optional<QJsonValue> parsed = parse_json(read.bytes);
    if (!parsed || !parsed->isObject())
        return people;
    const QJsonValue book = parsed->toObject().value(u"book"_s);
    if (!book.isArray())
        return people;
    for (const QJsonValue& element : book.toArray()) {
        const QJsonObject entry = element.toObject();
        if (!element.isObject() || !entry.value(u"look"_s).isObject() ||
            !entry.contains(u"id"_s))
            continue;
        const QString id = id_text(entry.value(u"id"_s));
        // Ids are unique in a gallery the app wrote; should one repeat (or
        // read "current"), the first holder keeps it.
        if (id.isEmpty() || find_person(people, id))
            continue;
        people.append({id, first_characters(entry.value(u"name"_s).toString(), NICK_CHARACTERS),
                       look_of(entry)});
    }
    return people;
}

QString GiftsPanel::display_name(const Person& who) const
{
    const QJsonObject profile = profiles.value(who.id).toObject();
    if (profile.contains(NAME_FIELD))
        return profile.value(NAME_FIELD).toString();
    return who.name;
}

bool GiftsPanel::save_profile(const QString& id, const QMap<QString, QString>& values)
{
    QJsonObject next = profiles.value(id).toObject();
    for (auto it = values.begin(); it != values.end(); ++it)
        next.insert(it.key(), first_characters(it.value(), FIELD_CHARACTERS));
    const QJsonObject kept = profiles;
    profiles.insert(id, next);
    if (!_store()) {
        profiles = kept;
        return false;
    }
    return true;
}

bool GiftsPanel::save_tie(const QString& source, const QString& target, const QString& role,
                          const QString& nick)
{
    if (source == target || !ROLES.contains(role))
        return false;
    const QJsonObject kept = ties;
    QJsonObject mine = ties.value(source).toObject();
    mine.insert(target, QJsonObject{{u"nick"_s, first_characters(nick, NICK_CHARACTERS)},
                                    {u"role"_s, role}});
    ties.insert(source, mine);
    if (!_store()) {
        ties = kept;
        return false;
    }
    return true;
}

void GiftsPanel::_style_input(QWidget* control)
{
    control->setStyleSheet(uR"(
QLineEdit, QComboBox { background: #fffdf5; border: 1px solid #cdd9d0; border-radius: 5px;
                       padding: 4px 9px; color: #334d43; }
QComboBox::drop-down { border: none; width: 24px; }
QComboBox::down-arrow { image: none; }
QComboBox QAbstractItemView { background: #fffdf5; color: #334d43; border: 1px solid #cdd9d0;
                              selection-background-color: #ddeae3; selection-color: #334d43; }
)"_s);
    use_interface_size(control, 15);
    QPalette p = control->palette();
    p.setColor(QPalette::Text, QColor(0x334d43));
    control->setPalette(p);
}

void GiftsPanel::_profile(QBoxLayout* body)
{
    const People people = _people();
    if (!find_person(people, person))
        person = CURRENT;
    const Person& who = *find_person(people, person);

    auto* list = new ChoiceList;
    list->setObjectName(u"characterList"_s);
    // A list box would be read by its choice alone; its name says what it chooses.
    list->setAccessibleName(u"角色"_s);
    for (const Person& p : people)
        list->addItem(display_name(p), p.id);
    list->setCurrentIndex(list->findData(person));
    _style_input(list);
    list->setMinimumWidth(220);
    list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(list, &QComboBox::activated, this, [this, list](int index) {
        person = list->itemData(index).toString();
        detail.clear();
        show_page(page);
    });
    body->addWidget(list);

    FlowLayout* sheets = _row(body);
    const QStringList titles = {FIELDS[0].title, FIELDS[1].title, FRIENDS_SHEET};
    for (int i = 0; i < titles.size(); ++i) {
        QPushButton* b = _button(sheets, titles[i], [this, i] {
            sheet = i;
            detail.clear();
            show_page(page);
        });
        mark_current(b, i == sheet);
    }

    if (sheet == 2)
        _friends(body, people);
    else
        _sheet(body, who);
}

void GiftsPanel::_sheet(QBoxLayout* body, const Person& who)
{
    auto* head = new QHBoxLayout;
    head->setSpacing(14);
    body->addLayout(head);
    _portrait(head, who.look, FACE);
    _label(head, display_name(who), true);

    const QStringList names = QStringList{NAME_FIELD} + FIELDS[std::clamp(sheet, 0, 1)].fields;
    const QJsonObject mine = profiles.value(person).toObject();
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(8);
    QList<QLineEdit*> edits;
    for (int i = 0; i < names.size(); ++i) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(3);
        _label(cell, names[i]);
        auto* edit = new QLineEdit;
        edit->setObjectName(names[i]);
        edit->setAccessibleName(names[i]);
        edit->setValidator(new CharacterLimit(FIELD_CHARACTERS, edit));
        edit->setText(mine.value(names[i]).toString());
        edit->setMinimumWidth(FIELD_WIDTH * 3 / 4);
        edit->setMaximumWidth(FIELD_WIDTH);
        _style_input(edit);
        cell->addWidget(edit);
        grid->addLayout(cell, i / 2, i % 2);
        edits << edit;
    }
    grid->setColumnStretch(2, 1);
    body->addLayout(grid);

    FlowLayout* actions = _row(body);
    _button(actions, u"保存档案"_s, [this, names, edits] {
        QMap<QString, QString> values;
        for (int i = 0; i < names.size(); ++i)
            values.insert(names[i], edits[i]->text().trimmed());
        message = save_profile(person, values) ? u"档案已保存。"_s : u"档案保存失败。"_s;
        show_page(page);
    });
}

void GiftsPanel::_friends(QBoxLayout* body, const People& people)
{
    const Person* target = detail.isEmpty() || detail == person ? nullptr
                                                                 : find_person(people, detail);
    if (target) {
        _tie_detail(body, *find_person(people, person), *target);
        return;
    }
    if (people.size() < 2) {
        _label(body, u"先在作品册保存一位同伴，即可记录彼此的关系。"_s);
        return;
    }
    const QJsonObject mine = ties.value(person).toObject();
    FlowLayout* list = _row(body);
    for (const Person& other : people) {
        if (other.id == person)
            continue;
        const QJsonValue tie = mine.value(other.id);
        const QString role =
            tie.isObject() ? tie.toObject().value(u"role"_s).toString() : u"未设关系"_s;
        QPushButton* b = _button(list, role + u" · "_s + other.name, [this, id = other.id] {
            detail = id;
            show_page(page);
        });
        b->setIcon(_face(other.look));
        b->setIconSize(FACE_ICON);
    }
}

void GiftsPanel::_tie_detail(QBoxLayout* body, const Person& source, const Person& target)
{
    auto* faces = new QHBoxLayout;
    faces->setSpacing(8);
    body->addLayout(faces);
    _portrait(faces, source.look, FACE);
    QLabel* arrow = _label(faces, u"⇄"_s, true);
    faces->setStretchFactor(arrow, 0);
    arrow->setMinimumWidth(32);
    arrow->setAlignment(Qt::AlignCenter);
    _portrait(faces, target.look, FACE);
    faces->addStretch(1);

    _label(body, u"%1 对 %2"_s.arg(display_name(source), display_name(target)), true);

    const QJsonValue theirs = ties.value(target.id).toObject().value(source.id);
    _label(body, u"对方记录的身份："_s +
                     (theirs.isObject() ? theirs.toObject().value(u"role"_s).toString()
                                        : u"尚未记录"_s));

    const QJsonObject mine = ties.value(source.id).toObject().value(target.id).toObject();
    _label(body, u"关系身份"_s);
    auto* roles = new ChoiceList;
    roles->setObjectName(u"RelationshipRole"_s);
    roles->setAccessibleName(u"关系身份"_s);
    roles->addItems(ROLES);
    roles->setCurrentIndex(std::max<qsizetype>(0, ROLES.indexOf(mine.value(u"role"_s).toString())));
    _style_input(roles);
    roles->setMinimumWidth(180);
    roles->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    body->addWidget(roles);

    _label(body, u"专属昵称"_s);
    auto* nick = new QLineEdit;
    nick->setObjectName(u"RelationshipNickname"_s);
    nick->setPlaceholderText(u"专属昵称"_s);
    nick->setAccessibleName(u"专属昵称"_s);
    nick->setValidator(new CharacterLimit(NICK_CHARACTERS, nick));
    nick->setText(mine.value(u"nick"_s).toString());
    nick->setMaximumWidth(FIELD_WIDTH);
    _style_input(nick);
    body->addWidget(nick);

    FlowLayout* actions = _row(body);
    _button(actions, u"保存关系身份"_s,
            [this, roles, nick, from = source.id, to = target.id] {
                const bool ok = save_tie(from, to, roles->currentText(), nick->text().trimmed());
                message = ok ? u"关系已保存。"_s : u"保存失败。"_s;
                show_page(page);
            });
    _button(actions, u"返回认识的人"_s, [this] {
        detail.clear();
        show_page(page);
    });
}
