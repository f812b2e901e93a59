/*
 * A fixed table of tools, found by position or by button text. Both lookups go through `all`,
 * whose static list is built on the first call and lives until the program ends, so references to
 * its entries stay usable.
 */
#include "core/tools.h"

namespace tools {

const QList<Tool>& all()
{
    static const QList<Tool> list = {
        {Id::Select, QStringLiteral("选择"), QStringLiteral("只看不画：点按预览不会改动造型。"), Takes::None, true},
        {Id::Brush, QStringLiteral("画笔"), QStringLiteral("在当前部件上随手画线。"), Takes::Stroke, true},
        {Id::Lasso, QStringLiteral("套索"), QStringLiteral("圈出一块形状，用笔刷颜色填满。"), Takes::Stroke, true},
        {Id::Eraser, QStringLiteral("擦除"), QStringLiteral("擦掉当前部件上画过的笔迹。"), Takes::Stroke, true},
        {Id::Hole, QStringLiteral("挖孔"), QStringLiteral("圈出一块形状，在部件上挖成透明。"), Takes::Stroke, true},
        {Id::Node, QStringLiteral("控制点"), QStringLiteral("拖动发丝的把手或套索的点，改变形状。"), Takes::Node, true},
        {Id::Round, QStringLiteral("局部圆滑"), QStringLiteral("圈住轮廓的一段，把那一段磨圆。"), Takes::Loop, false},
        {Id::Straighten, QStringLiteral("局部拉直"), QStringLiteral("圈住轮廓的一段，把那一段拉直。"), Takes::Loop,
         false},
        {Id::SmoothAll, QStringLiteral("整体平滑"), QStringLiteral("把最新画的套索或挖孔整条平滑一遍。"),
         Takes::Action, false},
    };
    return list;
}

const Tool& of(Id id)
{
    // The list holds every id once, in the order of the enumeration.
    const Tool& t = all().at(int(id));
    // Round, for example, has the value 6 and sits at index 6. Builds without assertions would
    // return the wrong tool if the two orders drifted apart.
    Q_ASSERT(t.id == id);
    return t;
}

// Compares the exact text, entry by entry; a label no tool has gives nullopt.
std::optional<Id> by_label(const QString& label)
{
    for (const Tool& t : all())
        if (t.label == label)
            return t.id;
    return std::nullopt;
}

} // namespace tools
