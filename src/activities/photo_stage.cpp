/*
 * Keeps an ordered list of figures and stickers with one selected index. New items are appended,
 * so each lands on top and its index is the old size. An index out of range clears the selection
 * in select, while move and set_scale ignore it.
 */
#include "activities/photo_stage.h"

#include <algorithm>

using namespace Qt::StringLiterals;

const QList<Named> PhotoStage::STICKERS = {
    {u"star"_s, u"星星"_s}, {u"flower"_s, u"花朵"_s}, {u"heart"_s, u"爱心"_s}, {u"ribbon"_s, u"蝴蝶结"_s}};

const QList<Named> PhotoStage::BACKGROUNDS = {
    {u"画纸"_s, u"#f3ebd8"_s}, {u"草地"_s, u"#c9ddba"_s}, {u"晚霞"_s, u"#eebbc7"_s}};

QColor PhotoStage::backdrop_colour(const QString& name)
{
    for (const Named& b : BACKGROUNDS)
        if (b.key == name)
            return QColor(b.text);
    return QColor(BACKGROUNDS.first().text);
}

QString PhotoStage::sticker_label(const QString& key)
{
    for (const Named& s : STICKERS)
        if (s.key == key)
            return s.text;
    return key;
}

void PhotoStage::select(int index)
{
    selected_ = index >= 0 && index < cast_.size() ? index : -1;
}

void PhotoStage::add_cast(const Look& look)
{
    const int i = int(cast_.size());
    CastItem item;
    item.look = look;
    // The places repeat every six items, stickers included: i = 4 gives (0.48, 0.5), and i = 6 is
    // back at (0.25, 0.5).
    item.pos = QPointF(0.25 + 0.23 * (i % 3), 0.5 + 0.13 * (i % 2));
    item.scale = 0.54;
    cast_.append(item);
    selected_ = i;
}

void PhotoStage::add_sticker(const QString& key)
{
    CastItem item;
    item.sticker = key;
    item.pos = QPointF(0.68, 0.26);
    item.scale = 0.25;
    cast_.append(item);
    selected_ = int(cast_.size()) - 1;
}

void PhotoStage::remove_selected()
{
    if (selected_ < 0 || selected_ >= cast_.size())
        return;
    cast_.removeAt(selected_);
    // Removing index 2 of three selects min(2, 1) = 1; removing the only item gives min(0, -1) =
    // -1, no selection.
    selected_ = std::min(selected_, int(cast_.size()) - 1);
}

void PhotoStage::move(int index, QPointF pos)
{
    if (index >= 0 && index < cast_.size())
        cast_[index].pos = pos;
}

void PhotoStage::set_scale(int index, double scale)
{
    if (index >= 0 && index < cast_.size())
        cast_[index].scale = scale;
}
