#include "gifts/profiles.h"

#include "editor/flow_layout.h"
#include "editor/virtual_list.h"
#include "editor/widgets.h"
#include "gifts/page_controls.h"
#include "recipe/text_limit.h"
#include "render/look_pictures.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString FRIENDS_TITLE = u"认识的人"_s;
constexpr QSize FACE(120, 99);
constexpr QSize FACE_ICON(44, 36);
// Text fields and option lists stay a comfortable reading width on a wide
// window.
constexpr int FIELD_WIDTH = 360;

// A cell of the people list: how wide and high (four to a row of the
// page's column), and the gap between two.
constexpr QSize PERSON_CELL(230, 46);
constexpr int PERSON_GAP = 8;
// Faces drawn beside the interface thread at once; the others wait.
constexpr int FACES_AT_ONCE = 2;

} // namespace

// The people of "认识的人", each a button with their face, the role the
// chosen character gave them and their name, in rows as many as the page's
// width holds; only the rows in view are widgets.
class PeopleGrid : public VirtualList {
public:
    PeopleGrid(QScrollArea* scroll, People people, std::function<QString(const Person&)> text,
               std::function<QIcon(const Person&)> face, std::function<void(const QString&)> pressed)
        : VirtualList(scroll, int(people.size()), 1, nullptr), people_(std::move(people)),
          text_(std::move(text)), face_(std::move(face)), pressed_(std::move(pressed))
    {
        setObjectName(u"people_list"_s);
        // A long name is cut to the cell; the whole of it is read out.
        setStyleSheet(page_button_style() + u"QPushButton { text-align: left; }"_s);
        set_cell_size(PERSON_CELL.width(), PERSON_CELL.height(), PERSON_GAP);
    }

    // Whether the person of `id` is shown now.
    bool showing(const QString& id) const
    {
        for (int k = 0; k < shown(); ++k)
            if (people_[item_of_shown(k)].id == id)
                return true;
        return false;
    }
    // Puts a face that has been drawn into the button of that person, if shown.
    void show_face(const QString& id, const QIcon& face)
    {
        for (int k = 0; k < shown(); ++k)
            if (auto* b = static_cast<QPushButton*>(shown_cell(k)); b && people_[item_of_shown(k)].id == id)
                b->setIcon(face);
    }

protected:
    QWidget* make_cell() override
    {
        QPushButton* b = page_button(QString(), false);
        b->setIconSize(FACE_ICON);
        return b;
    }
    QAbstractButton* button(QWidget* cell, int) const override { return static_cast<QPushButton*>(cell); }
    void show_item(QWidget* cell, int item) override
    {
        auto* b = static_cast<QPushButton*>(cell);
        const QString text = text_(people_[item]);
        // Room for the icon, its spacing and the padding on either side.
        const int room = PERSON_CELL.width() - FACE_ICON.width() - 34;
        b->setText(b->fontMetrics().elidedText(text, Qt::ElideRight, room));
        b->setAccessibleName(text);
        b->setToolTip(text == b->text() ? QString() : text);
        b->setIcon(face_(people_[item]));
    }
    void pressed_button(int item, int) override { pressed_(people_[item].id); }

private:
    const People people_;
    std::function<QString(const Person&)> text_;
    std::function<QIcon(const Person&)> face_;
    std::function<void(const QString&)> pressed_;
};

ProfilesPage::ProfilesPage(ProfilesModel& model, PagePortraits& portraits, std::function<void()> rebuild)
    : model_(model), portraits_(portraits), rebuild_(std::move(rebuild))
{
}

ProfilesPage::~ProfilesPage() = default;

int ProfilesPage::faces_waiting() const
{
    // Those of a list gone are not drawn.
    return people_ ? int(waiting_faces_.size()) : 0;
}

QIcon ProfilesPage::face(const Person& who)
{
    if (const qreal dpr = qApp->devicePixelRatio(); dpr != faces_dpr_) {
        faces_.clear();
        faces_dpr_ = dpr;
    }
    if (const auto it = faces_.constFind(who.look); it != faces_.constEnd())
        return *it;
    waiting_faces_.append(who);
    // Once the list has placed its cells: it asks while placing them.
    if (!faces_asked_ && people_) {
        faces_asked_ = true;
        QTimer::singleShot(0, people_, [this] {
            faces_asked_ = false;
            draw_waiting_faces();
        });
    }
    return QIcon();
}

void ProfilesPage::draw_waiting_faces()
{
    PeopleGrid* const grid = people_;
    if (!grid)
        return;
    while (drawing_faces_ < FACES_AT_ONCE && !waiting_faces_.isEmpty()) {
        const Person who = waiting_faces_.takeFirst();
        // A person scrolled away before their turn waits for the next time
        // they are shown; one whose face came in meanwhile has it.
        if (!grid->showing(who.id))
            continue;
        if (const auto it = faces_.constFind(who.look); it != faces_.constEnd()) {
            grid->show_face(who.id, *it);
            continue;
        }
        // The part of the 400 x 330 canvas that holds the head, hat included.
        const QRectF head(82, 44, 236, 193);
        const qreal dpr = faces_dpr_;
        const qreal scale = FACE_ICON.width() / head.width() * dpr;
        const QRect crop = QRectF(head.topLeft() * scale, head.size() * scale).toRect();
        ++drawing_faces_;
        portraits_.pictures().draw(
            {who.look, (QSizeF(400, 330) * scale).toSize(), false, crop, dpr}, grid,
            [this, grid = QPointer<PeopleGrid>(grid), who](const QImage& face) {
                --drawing_faces_;
                const QIcon icon(QPixmap::fromImage(face));
                faces_.insert(who.look, icon);
                if (PeopleGrid* shown = grid.data())
                    shown->show_face(who.id, icon);
                draw_waiting_faces();
            });
    }
}

void ProfilesPage::build(QBoxLayout* body, QScrollArea* scroll)
{
    // Faces asked for by an earlier list are drawn when a new one asks again.
    waiting_faces_.clear();
    faces_asked_ = false;
    people_ = nullptr;
    if (model_.reading()) {
        // The chosen character may be one of the gallery's, so nothing is
        // shown of it before the gallery is in.
        page_label(body, u"正在读取…"_s)->setObjectName(u"loading"_s);
        return;
    }
    const People people = model_.people();
    const Person& who = model_.chosen(people);

    auto* list = new ChoiceList;
    list->setObjectName(u"characterList"_s);
    // A list box would be read by its choice alone; its name says what it chooses.
    list->setAccessibleName(u"角色"_s);
    style_input(list);
    list->setMinimumWidth(220);
    list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    body->addWidget(list);
    QStringList names, ids;
    for (const Person& p : people) {
        names << model_.display_name(p);
        ids << p.id;
    }
    characters_.fill(list, names, ids, int(ids.indexOf(model_.person())));
    QObject::connect(list, &QComboBox::activated, list, [this, list](int index) {
        model_.set_person(list->itemData(index).toString());
        rebuild_();
    });

    FlowLayout* sheets = row(body);
    sheets->parentWidget()->setAccessibleName(u"档案"_s);
    tab_list(sheets->parentWidget());
    const QStringList titles = {FIELDS[0].title, FIELDS[1].title, FRIENDS_TITLE};
    for (int i = 0; i < titles.size(); ++i) {
        QPushButton* b = page_button(sheets, titles[i], [this, i] {
            model_.set_sheet(i);
            rebuild_();
        });
        mark_current(b, i == model_.sheet(), true);
    }

    if (model_.sheet() == FRIENDS_SHEET)
        friends(body, people, scroll);
    else
        sheet(body, who);
}

void ProfilesPage::sheet(QBoxLayout* body, const Person& who)
{
    auto* head = new QHBoxLayout;
    head->setSpacing(14);
    body->addLayout(head);
    portraits_.portrait(head, who.id, who.look, FACE);
    page_name_label(head, model_.display_name(who), true);

    const QStringList names = QStringList{NAME_FIELD} + FIELDS[std::clamp(model_.sheet(), 0, 1)].fields;
    const QJsonObject mine = model_.profiles().value(who.id).toObject();
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(8);
    QList<QLineEdit*> edits;
    for (int i = 0; i < names.size(); ++i) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(3);
        page_label(cell, names[i]);
        auto* edit = new QLineEdit;
        edit->setObjectName(names[i]);
        edit->setAccessibleName(names[i]);
        edit->setValidator(new CharacterLimit(FIELD_CHARACTERS, edit));
        // A longer text stored by hand is shown cut, and kept whole unless
        // it is edited.
        edit->setText(first_characters(mine.value(names[i]).toString(), FIELD_CHARACTERS));
        edit->setMinimumWidth(FIELD_WIDTH * 3 / 4);
        style_input(edit);
        cell->addWidget(edit);
        grid->addLayout(cell, i / 2, i % 2);
        edits << edit;
    }
    // The two columns of fields share the page's width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    body->addLayout(grid);

    FlowLayout* actions = row(body);
    page_button(actions, u"保存档案"_s, [this, names, edits] {
        QMap<QString, QString> values;
        for (int i = 0; i < names.size(); ++i)
            values.insert(names[i], edits[i]->text().trimmed());
        model_.save_profile(model_.person(), values);
        rebuild_();
    });
}

void ProfilesPage::friends(QBoxLayout* body, const People& people, QScrollArea* scroll)
{
    const QString& person = model_.person();
    const QString& detail = model_.detail();
    const Person* target = detail.isEmpty() || detail == person ? nullptr
                                                                 : find_person(people, detail);
    if (target) {
        tie_detail(body, *find_person(people, person), *target);
        return;
    }
    if (people.size() < 2) {
        page_label(body, u"先在作品册保存一位同伴，即可记录彼此的关系。"_s);
        return;
    }
    const QJsonObject mine = model_.ties().value(person).toObject();
    People others;
    others.reserve(people.size());
    for (const Person& other : people)
        if (other.id != person)
            others.append(other);
    people_ = new PeopleGrid(
        scroll, std::move(others),
        [mine](const Person& other) {
            const QJsonValue tie = mine.value(other.id);
            const QString role = tie.isObject() ? tie.toObject().value(u"role"_s).toString() : u"未设关系"_s;
            return role + u" · "_s + other.name;
        },
        [this](const Person& other) { return face(other); },
        [this](const QString& id) {
            model_.set_detail(id);
            rebuild_();
        });
    body->addWidget(people_);
    people_->place_rows();
}

void ProfilesPage::tie_detail(QBoxLayout* body, const Person& source, const Person& target)
{
    auto* faces = new QHBoxLayout;
    faces->setSpacing(8);
    body->addLayout(faces);
    portraits_.portrait(faces, source.id, source.look, FACE);
    QLabel* arrow = page_label(faces, u"⇄"_s, true);
    faces->setStretchFactor(arrow, 0);
    arrow->setMinimumWidth(32);
    arrow->setAlignment(Qt::AlignCenter);
    portraits_.portrait(faces, target.id, target.look, FACE);
    faces->addStretch(1);

    page_name_label(body, u"%1 对 %2"_s.arg(model_.display_name(source), model_.display_name(target)), true);

    const QJsonValue theirs = model_.ties().value(target.id).toObject().value(source.id);
    page_label(body, u"对方记录的身份："_s +
                     (theirs.isObject() ? theirs.toObject().value(u"role"_s).toString()
                                        : u"尚未记录"_s));

    const QJsonObject mine = model_.ties().value(source.id).toObject().value(target.id).toObject();
    page_label(body, u"关系身份"_s);
    auto* roles = new ChoiceList;
    roles->setObjectName(u"RelationshipRole"_s);
    roles->setAccessibleName(u"关系身份"_s);
    roles->addItems(ROLES);
    roles->setCurrentIndex(std::max<qsizetype>(0, ROLES.indexOf(mine.value(u"role"_s).toString())));
    style_input(roles);
    roles->setMinimumWidth(180);
    roles->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    body->addWidget(roles);

    page_label(body, u"专属昵称"_s);
    auto* nick = new QLineEdit;
    nick->setObjectName(u"RelationshipNickname"_s);
    nick->setPlaceholderText(u"专属昵称"_s);
    nick->setAccessibleName(u"专属昵称"_s);
    nick->setValidator(new CharacterLimit(NICK_CHARACTERS, nick));
    nick->setText(first_characters(mine.value(u"nick"_s).toString(), NICK_CHARACTERS));
    nick->setMaximumWidth(FIELD_WIDTH);
    style_input(nick);
    body->addWidget(nick);

    FlowLayout* actions = row(body);
    page_button(actions, u"保存关系身份"_s,
            [this, roles, nick, from = source.id, to = target.id] {
                model_.save_tie(from, to, roles->currentText(), nick->text().trimmed());
                rebuild_();
            });
    page_button(actions, u"返回认识的人"_s, [this] {
        model_.set_detail(QString());
        rebuild_();
    });
}
