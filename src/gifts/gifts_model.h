#pragma once

#include "core/look_access.h"
#include "gifts/gifts_store.h"
#include "recipe/look.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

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

// What the page says when a claim or a crafting attempt is refused or its
// save fails.
inline const QString CLAIM_REFUSED = QStringLiteral("礼物暂不可领取。");
inline const QString CRAFT_FAILED = QStringLiteral("合成失败，请确认材料数量。");

// The "礼物" page without its widgets: the stock and the claim cycle kept in
// the shared store, crafting and its choice of materials, the rarity filter
// and try-on through the editor's writer.
class GiftsModel {
public:
    explicit GiftsModel(GiftsStore& store);

    // The editor's look (read for the worn item) and its writer (try-on).
    void set_editor(LookReader reader, LookWriter writer);
    // The editor's look of the moment; empty before set_editor.
    Look look() const;

    const QMap<QString, qint64>& stock() const { return store_.record().stock; }
    qint64 ready_at() const { return store_.record().ready_at; }
    qint64 total() const { return store_.record().total; }

    // Seconds until the next claim; a stored time further ahead than one
    // cooldown (the clock was set back) counts as ready.
    qint64 seconds_left(qint64 now) const;
    // Takes the next item of the cycle at `now`; false while the cooldown
    // runs. A save that fails undoes it and says CLAIM_REFUSED.
    bool claim(qint64 now);
    // How many of `item` crafting may use.
    int available(const QString& item, bool include_worn, bool include_single) const;
    // Two items of one rarity into one of the next; false, changing nothing,
    // when the pair is not one. A save that fails undoes it and says
    // CRAFT_FAILED.
    bool craft(const QStringList& pair, bool include_worn, bool include_single);
    // Tries an owned item on in the editor.
    bool equip(const QString& key);

    // The page's choices, kept for the run only.
    const QString& rarity() const { return rarity_; }
    void set_rarity(const QString& rarity) { rarity_ = rarity; }
    bool worn() const { return worn_; }
    bool singles() const { return singles_; }
    // The switches "包含已穿戴" and "包含仅有一个"; each clears the materials.
    void set_worn(bool on);
    void set_singles(bool on);
    const QStringList& materials() const { return materials_; }
    void set_materials(const QStringList& materials) { materials_ = materials; }
    void clear_materials() { materials_.clear(); }
    // "选为材料": a third choice starts a new pair.
    void choose(const QString& key);
    // Whether "选为材料" may add `key`: it crafts into something, enough of it
    // is left, and it matches the rarity of a material already chosen.
    bool can_choose(const QString& key) const;
    // "一键选择": the first two usable items of the lowest rarity that has
    // them; says so when there are none.
    void pick_pair();
    // "合成": crafts the chosen pair under the switches and clears the
    // choice; says CRAFT_FAILED when it is refused.
    void craft_materials();

    // What the page says after the last operation.
    const QString& message() const { return message_; }
    void set_message(const QString& message) { message_ = message; }

private:
    GiftsStore& store_;
    LookReader get_look_;
    LookWriter set_look_;
    QString rarity_ = QStringLiteral("全部");
    QStringList materials_;
    bool worn_ = false;
    bool singles_ = true;
    QString message_;
};
