/*
 * Runs the gift stock: timed claims, crafting two items into a better one, and trying an item on.
 * Counts and the claim cycle live in the store and change only through its change() call, while
 * the chosen materials, switches and message stay in the model. Choosing, automatic picking and
 * crafting all ask available() how much may be used, so they agree under the same switches.
 */
#include "gifts/gifts_model.h"

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

const QList<GiftItem> ITEMS = {
    {u"star"_s, u"星星"_s, u"N"_s},     {u"ribbon"_s, u"蝴蝶结"_s, u"N"_s},
    {u"flower"_s, u"花朵"_s, u"R"_s},   {u"heart"_s, u"爱心"_s, u"S"_s},
    {u"hat"_s, u"礼帽"_s, u"SS"_s},
};

const QList<Recipe> NEXT = {
    {u"N"_s, u"flower"_s},
    {u"R"_s, u"heart"_s},
    {u"S"_s, u"hat"_s},
};

const QStringList DROP = {u"star"_s, u"ribbon"_s, u"flower"_s,
                          u"star"_s, u"ribbon"_s, u"heart"_s};

const GiftItem* find_item(const QString& key)
{
    for (const GiftItem& item : ITEMS)
        if (item.key == key)
            return &item;
    return nullptr;
}

QString next_item(const QString& rarity)
{
    for (const Recipe& r : NEXT)
        if (r.rarity == rarity)
            return r.result;
    return QString();
}

namespace {

const QString ACCESSORY = u"accessory"_s;

// The only two places the gifts touch a look's contents.
QString worn_item(const Look& look)
{
    return look_text(look, ACCESSORY, QString());
}

Look wearing(Look look, const QString& key)
{
    look.insert(ACCESSORY, key);
    return look;
}

} // namespace

GiftsModel::GiftsModel(GiftsStore& store) : store_(store) {}

void GiftsModel::set_editor(LookReader reader, LookWriter writer)
{
    get_look_ = std::move(reader);
    set_look_ = std::move(writer);
}

Look GiftsModel::look() const
{
    return get_look_ ? get_look_() : Look();
}

qint64 GiftsModel::seconds_left(qint64 now) const
{
    const qint64 wait = ready_at() - now;
    // With ready_at 115, a now of 100 gives 15 and a now of 115 gives 0; a now of 99 would wait
    // 16, beyond the cooldown, and gives 0.
    return wait > 0 && wait <= COOLDOWN ? wait : 0;
}

bool GiftsModel::claim(qint64 now)
{
    if (seconds_left(now) > 0)
        return false;
    const QString key = DROP[int(total() % DROP.size())];
    // The success text is set before the change, so the callback of a failed save can replace it.
    message_ = u"收到%1 ×1"_s.arg(find_item(key)->name);
    store_.change(
        [&](GiftsRecord& r) {
            ++r.total;
            r.ready_at = now + COOLDOWN;
            r.stock[key] += 1;
        },
        [this](bool ok) {
            if (!ok)
                message_ = CLAIM_REFUSED;
        });
    return true;
}

int GiftsModel::available(const QString& item, bool include_worn, bool include_single) const
{
    // A worn item is withheld entirely, however many are in stock, not just the one being worn.
    if (!include_worn && get_look_ && worn_item(get_look_()) == item)
        return 0;
    qint64 count = stock().value(item, 0);
    // Holds one back: a stock of 3 offers 2, and a stock of 0 becomes -1, which the clamp returns
    // to 0.
    if (!include_single)
        --count;
    return int(std::clamp<qint64>(count, 0, INT_MAX));
}

bool GiftsModel::craft(const QStringList& pair, bool include_worn, bool include_single)
{
    if (pair.size() != 2)
        return false;
    const GiftItem* first = find_item(pair[0]);
    const GiftItem* second = find_item(pair[1]);
    if (!first || !second || first->rarity != second->rarity)
        return false;
    const QString result = next_item(first->rarity);
    if (result.isEmpty())
        return false;
    // The same item twice needs two available. With a stock of 2 and singles excluded, available()
    // gives 1, so that pair is refused.
    for (const QString& key : pair)
        if (pair.count(key) > available(key, include_worn, include_single))
            return false;
    message_ = u"合成成功：%1 ×1"_s.arg(find_item(result)->name);
    store_.change(
        [&](GiftsRecord& r) {
            for (const QString& key : pair)
                r.stock[key] -= 1;
            r.stock[result] += 1;
        },
        [this](bool ok) {
            if (!ok)
                message_ = CRAFT_FAILED;
        });
    return true;
}

bool GiftsModel::equip(const QString& key)
{
    const GiftItem* item = find_item(key);
    if (!item || stock().value(key, 0) < 1 || !get_look_ || !set_look_)
        return false;
    // Trying on goes through the editor's writer and leaves the stock alone; if the writer
    // refuses, the old message stays.
    if (!set_look_(wearing(get_look_(), key)))
        return false;
    message_ = u"已试戴"_s + item->name;
    return true;
}

void GiftsModel::set_worn(bool on)
{
    worn_ = on;
    // Materials chosen under the old switch may no longer be available under the new one.
    materials_.clear();
}

void GiftsModel::set_singles(bool on)
{
    singles_ = on;
    materials_.clear();
}

void GiftsModel::choose(const QString& key)
{
    if (materials_.size() >= 2)
        materials_.clear();
    materials_ << key;
}

bool GiftsModel::can_choose(const QString& key) const
{
    const GiftItem* item = find_item(key);
    if (!item)
        return false;
    // Only a half-made pair restricts the rarity; after two choices the next one starts a new
    // pair.
    const GiftItem* chosen = materials_.size() == 1 ? find_item(materials_[0]) : nullptr;
    return !next_item(item->rarity).isEmpty() &&
           available(key, worn_, singles_) > materials_.count(key) &&
           !(chosen && chosen->rarity != item->rarity);
}

void GiftsModel::pick_pair()
{
    materials_.clear();
    for (const Recipe& r : NEXT) {
        QStringList gathered;
        for (const GiftItem& item : ITEMS) {
            if (item.rarity != r.rarity)
                continue;
            // Two of one item already fill a pair. With 1 star and 3 ribbons the list is star,
            // ribbon, ribbon, and the first two are taken.
            const int usable = std::min(available(item.key, worn_, singles_), 2);
            for (int i = 0; i < usable; ++i)
                gathered << item.key;
        }
        if (gathered.size() >= 2) {
            materials_ = gathered.mid(0, 2);
            return;
        }
    }
    message_ = u"缺少两件可用的同级材料。"_s;
}

void GiftsModel::craft_materials()
{
    // craft() leaves the message untouched when it refuses, so the refusal is worded here.
    if (!craft(materials_, worn_, singles_))
        message_ = CRAFT_FAILED;
    materials_.clear();
}
