#include "gifts/profiles.h"

#include "editor/flow_layout.h"
#include "editor/widgets.h"
#include "gifts/page_controls.h"
#include "recipe/json.h"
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
#include <QSet>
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

ProfilesPage::ProfilesPage(ProfilesModel& model, KeptViews& views, std::function<void()> rebuild)
    : model_(model), views_(views), rebuild_(std::move(rebuild))
{
}

ProfilesPage::~ProfilesPage() = default;

QIcon ProfilesPage::face(const Person& who)
{
    const Look& look = who.look;
    auto hashed = look_hashes_.find(who.id);
    if (hashed == look_hashes_.end() || hashed->first != look)
        hashed = look_hashes_.insert(
            who.id, {look, QCryptographicHash::hash(json_text(look), QCryptographicHash::Sha1)});
    else
        // Equal; kept as this copy, which the next page shares.
        hashed->first = look;
    const qreal dpr = qApp->devicePixelRatio();
    const QByteArray key = hashed->second + QByteArray::number(dpr);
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

void ProfilesPage::build(QBoxLayout* body)
{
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
    for (const Person& p : people)
        list->addItem(model_.display_name(p), p.id);
    list->setCurrentIndex(list->findData(model_.person()));
    style_input(list);
    list->setMinimumWidth(220);
    list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QObject::connect(list, &QComboBox::activated, list, [this, list](int index) {
        model_.set_person(list->itemData(index).toString());
        rebuild_();
    });
    body->addWidget(list);

    FlowLayout* sheets = row(body);
    const QStringList titles = {FIELDS[0].title, FIELDS[1].title, FRIENDS_TITLE};
    for (int i = 0; i < titles.size(); ++i) {
        QPushButton* b = page_button(sheets, titles[i], [this, i] {
            model_.set_sheet(i);
            rebuild_();
        });
        mark_current(b, i == model_.sheet());
    }

    if (model_.sheet() == FRIENDS_SHEET)
        friends(body, people);
    else
        sheet(body, who);
}

void ProfilesPage::sheet(QBoxLayout* body, const Person& who)
{
    auto* head = new QHBoxLayout;
    head->setSpacing(14);
    body->addLayout(head);
    views_.portrait(head, who.look, FACE);
    page_label(head, model_.display_name(who), true);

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
        edit->setText(mine.value(names[i]).toString());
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

void ProfilesPage::friends(QBoxLayout* body, const People& people)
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
    FlowLayout* list = row(body);
    for (const Person& other : people) {
        if (other.id == person)
            continue;
        const QJsonValue tie = mine.value(other.id);
        const QString role =
            tie.isObject() ? tie.toObject().value(u"role"_s).toString() : u"未设关系"_s;
        QPushButton* b = page_button(list, role + u" · "_s + other.name, [this, id = other.id] {
            model_.set_detail(id);
            rebuild_();
        });
        b->setIcon(face(other));
        b->setIconSize(FACE_ICON);
    }
    // Looks of characters gone from the gallery are not held on to.
    QSet<QString> known;
    for (const Person& p : people)
        known.insert(p.id);
    for (auto it = look_hashes_.begin(); it != look_hashes_.end();)
        it = known.contains(it.key()) ? std::next(it) : look_hashes_.erase(it);
}

void ProfilesPage::tie_detail(QBoxLayout* body, const Person& source, const Person& target)
{
    auto* faces = new QHBoxLayout;
    faces->setSpacing(8);
    body->addLayout(faces);
    views_.portrait(faces, source.look, FACE);
    QLabel* arrow = page_label(faces, u"⇄"_s, true);
    faces->setStretchFactor(arrow, 0);
    arrow->setMinimumWidth(32);
    arrow->setAlignment(Qt::AlignCenter);
    views_.portrait(faces, target.look, FACE);
    faces->addStretch(1);

    page_label(body, u"%1 对 %2"_s.arg(model_.display_name(source), model_.display_name(target)), true);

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
    nick->setText(mine.value(u"nick"_s).toString());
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
