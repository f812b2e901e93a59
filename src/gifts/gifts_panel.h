#pragma once

#include "editor/look_panel.h"
#include "recipe/look.h"

#include <QHash>
#include <QIcon>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class FlowLayout;
class PortraitRenderer;
class PortraitView;
class QBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QTimer;
class QWidget;

struct GiftItem {
    QString key;
    QString name;
    QString rarity;
};
// In card order.
extern const QList<GiftItem> ITEMS;
// The item of `key`, or null when it is not one.
const GiftItem* find_item(const QString& key);

// What two items of a rarity craft into, in the order "一键选择" searches.
struct Recipe {
    QString rarity;
    QString result;
};
extern const QList<Recipe> NEXT;
// The result of crafting two items of `rarity`; empty when there is none.
QString next_item(const QString& rarity);

// The claim cycle: the claim made when `total` is n gives entry n mod 6.
extern const QStringList DROP;
// Seconds between two claims.
inline constexpr qint64 COOLDOWN = 15;

// The profile sheets: a tab title and, for the first two, their fields in
// grid order. Every sheet also shows "名字" first.
struct Sheet {
    QString title;
    QStringList fields;
};
extern const QList<Sheet> FIELDS;
inline const QString NAME_FIELD = QStringLiteral("名字");
// Lengths in characters (code points): a profile field's text, and a tie's
// nickname (as long as a gallery name may be, which the people list keeps
// to as well).
inline constexpr qsizetype FIELD_CHARACTERS = 80;
inline constexpr qsizetype NICK_CHARACTERS = 32;
// Far more than either store the panel reads could hold, and still read at
// once.
inline constexpr qint64 MAX_STORE = 256 * 1024 * 1024;
extern const QStringList ROLES;

// One known character: "current" for the one in the editor, else a gallery
// entry of "activities.json".
struct Person {
    QString id;
    QString name;
    Look look;
};
using People = QList<Person>;

// The gifts panel: timed gifts, crafting and try-on on "礼物", character
// sheets and relationships on "角色档案". The state is public so the tests
// reach it by name; every change of it goes through the operations below.
class GiftsPanel : public LookPanel {
    Q_OBJECT
public:
    explicit GiftsPanel(QWidget* parent = nullptr);
    ~GiftsPanel() override;

    QString storage_path;
    QString book_path;
    LookReader get_look;
    LookWriter set_look;

    // Stored.
    QMap<QString, qint64> stock;
    qint64 ready_at = 0;
    qint64 total = 0;
    QJsonObject profiles; // character id -> {field: text}
    QJsonObject ties;     // source id -> {target id: {"nick", "role"}}

    // For the run only.
    QString page = QStringLiteral("礼物");
    QString rarity = QStringLiteral("全部");
    QStringList materials;
    bool worn = false;
    bool singles = true;
    QString person = QStringLiteral("current");
    int sheet = 0;
    QString detail;
    QPointer<QPushButton> claim_button;
    QString message;

    // The wall clock in whole Unix seconds; tests replace it.
    std::function<qint64()> clock;

    void setup(LookReader reader, LookWriter writer) override;
    void show_page() override;
    void show_page(const QString& title);

    bool claim(qint64 now);
    // Seconds until the next claim; a stored time further ahead than one
    // cooldown (the clock was set back) counts as ready.
    qint64 seconds_left(qint64 now) const;
    int available(const QString& item, bool include_worn, bool include_single) const;
    bool craft(const QStringList& pair, bool include_worn, bool include_single);
    bool equip(const QString& key);
    // Brings the claim button up to date with the clock; runs on a timer
    // while the panel is visible.
    void update_countdown();

    // Texts are kept to FIELD_CHARACTERS, a nickname to NICK_CHARACTERS.
    bool save_profile(const QString& id, const QMap<QString, QString>& values);
    bool save_tie(const QString& source, const QString& target, const QString& role,
                  const QString& nick);
    People _people() const;
    // The profile's "名字" when it has one (even empty), else the list's name.
    QString display_name(const Person& who) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _load();
    bool _store();
    // Set when the store was there but could not be read, so that the first
    // save keeps a copy of it.
    bool unreadable_store_ = false;

    // Control builders of both tabs; each appends what it makes to `parent`.
    QPushButton* _button(QLayout* parent, const QString& title, std::function<void()> action);
    QLabel* _label(QLayout* parent, const QString& text, bool heading = false);
    FlowLayout* _row(QBoxLayout* parent);
    PortraitView* _portrait(QLayout* parent, const Look& look, QSize size);
    static void _style_input(QWidget* control);
    // Disables the button of the current tab, filter or sheet, which then
    // reads as chosen rather than unavailable.
    static void mark_current(QPushButton* button, bool current);

    void _gifts(QBoxLayout* body);
    void _cards(QBoxLayout* body);
    void _choose(const QString& key);
    void _pick_pair();
    void _profile(QBoxLayout* body);
    void _sheet(QBoxLayout* body, const Person& who);
    void _friends(QBoxLayout* body, const People& people);
    void _tie_detail(QBoxLayout* body, const Person& source, const Person& target);

    // A character's face for its button in the list, head and shoulders.
    QIcon _face(const Look& look);

    QBoxLayout* frame_ = nullptr;
    QPointer<QScrollArea> scroll_;
    // The tab row, which stands above the scroll area, and the page inside
    // it both keep to the page column.
    QPointer<QLayout> tabs_;
    void _centre();
    QTimer* ticker_ = nullptr;
    // Portrait views outlive the rebuilds and are handed out again in the
    // order the page asks for them: a new view loads all of the artwork,
    // which would cost every press a noticeable wait.
    QList<PortraitView*> views_;
    int views_used_ = 0;
    // Faces by a hash of the look's text and the pixel ratio they were drawn
    // for; kept for the run.
    std::unique_ptr<PortraitRenderer> face_renderer_;
    QHash<QByteArray, QIcon> faces_;
};
