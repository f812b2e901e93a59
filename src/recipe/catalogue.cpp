/*
 * Holds the look's choices as constant tables and answers questions about them by key. The tables
 * are built during static initialisation and not changed afterwards, so the lookups share them
 * without locking and can hand out pointers and references into them. Each lookup walks its table
 * from the front and stops at the first match; an unknown key yields null, false or something
 * empty, not an error. The tables are tied together by plain key strings that nothing here checks,
 * so a category renamed in GROUPS must also be renamed in DEFAULTS and PARAMS.
 */
#include "recipe/catalogue.h"

// Builds the text's data at compile time, so filling these tables converts no strings at run time.
#define S QStringLiteral

// A variant key is unique only within its group: "none" appears in several, and "small" is both a
// body and a mouth. "visual" has no variants, and so no entry in DEFAULTS either.
const QList<Group> GROUPS = {
    {S("visual"), S("样式"), {}},
    {S("body"), S("身体"), {{S("base"), S("标准")}, {S("small"), S("小巧")}}},
    {S("legs"), S("腿"), {{S("none"), S("无")}, {S("short"), S("短腿")}, {S("long"), S("长腿")}}},
    {S("bottom"),
     S("下装"),
     {{S("none"), S("无")},
      {S("shorts"), S("短裤")},
      {S("trousers"), S("长裤")},
      {S("skirt"), S("裙摆")}}},
    {S("rear"), S("后饰"), {{S("none"), S("无")}, {S("pair"), S("双侧叶饰")}}},
    {S("style"),
     S("后发"),
     {{S("twin"), S("高双马尾")}, {S("bob"), S("短发")}, {S("curl"), S("卷双尾")}}},
    {S("fringe"),
     S("前发"),
     {{S("classic"), S("碎刘海")},
      {S("side"), S("斜刘海")},
      {S("curl"), S("呆毛")},
      {S("none"), S("隐藏")}}},
    {S("face"),
     S("脸型"),
     {{S("soft"), S("软方脸")}, {S("round"), S("圆脸")}, {S("heart"), S("心形脸")}}},
    {S("expr"), S("眼睛"), {{S("rest"), S("闭眼")}, {S("open"), S("睁眼")}}},
    {S("lashes"),
     S("睫毛"),
     {{S("none"), S("隐藏")}, {S("single"), S("单束")}, {S("fan"), S("扇形")}}},
    {S("mouth"),
     S("嘴巴"),
     {{S("small"), S("浅笑")}, {S("smile"), S("开心")}, {S("none"), S("隐藏")}}},
    {S("ears"),
     S("耳朵"),
     {{S("round"), S("圆耳")}, {S("point"), S("尖耳")}, {S("none"), S("隐藏")}}},
    {S("cloth"),
     S("衣服"),
     {{S("shirt"), S("制服")},
      {S("coat"), S("外套")},
      {S("dress"), S("裙装")},
      {S("none"), S("素体")}}},
    {S("hands"), S("手"), {{S("on"), S("露手")}, {S("none"), S("隐藏")}}},
    {S("accessory"),
     S("前饰"),
     {{S("none"), S("无")},
      {S("glasses"), S("方框眼镜")},
      {S("star"), S("星星")},
      {S("ribbon"), S("蝴蝶结")},
      {S("flower"), S("花朵")},
      {S("heart"), S("爱心")},
      {S("hat"), S("礼帽")}}},
};

// Defined ahead of PARAMS, which copies this list while it is being initialised. Within one source
// file initialisation follows the order of definition, so moving this or the next three lists
// below PARAMS would make it copy a list not yet constructed.
const QList<Param> BODY_PARAMS = {
    {S("身高"), S("bodySize"), 75, 145, 100},   {S("旋转"), S("bodyAngle"), -25, 25, 0},
    {S("横向宽度"), S("bodyWidth"), 70, 145, 100}, {S("左右位置"), S("bodyX"), -24, 24, 0},
    {S("上下位置"), S("bodyY"), -24, 24, 0},
};

const QList<Param> HAND_PARAMS = {
    {S("大小"), S("handSize"), 65, 150, 100},        {S("左右位置"), S("handX"), -24, 24, 0},
    {S("上下位置"), S("handY"), -24, 24, 0},         {S("旋转"), S("handAngle"), -45, 45, 0},
    {S("横向宽度"), S("handWidth"), 55, 160, 100},   {S("纵向长度"), S("handHeight"), 55, 160, 100},
    {S("手臂粗细"), S("handThickness"), 55, 160, 100},
};

// The same ranges as the hands' first six sliders, but with keys of its own, so moving one does
// not move the other.
const QList<Param> BOTTOM_PARAMS = {
    {S("大小"), S("bottomSize"), 65, 150, 100},
    {S("左右位置"), S("bottomX"), -24, 24, 0},
    {S("上下位置"), S("bottomY"), -24, 24, 0},
    {S("旋转"), S("bottomAngle"), -45, 45, 0},
    {S("横向宽度"), S("bottomWidth"), 55, 160, 100},
    {S("纵向长度"), S("bottomHeight"), 55, 160, 100},
};

const QList<Param> LEG_PARAMS = {
    {S("长度"), S("legLength"), 65, 150, 100},     {S("大小"), S("legSize"), 65, 150, 100},
    {S("左右位置"), S("legX"), -24, 24, 0},        {S("上下位置"), S("legY"), -24, 24, 0},
    {S("旋转"), S("legAngle"), -45, 45, 0},        {S("横向宽度"), S("legWidth"), 55, 160, 100},
    {S("纵向拉伸"), S("legHeight"), 55, 160, 100},
};

// Its order is not that of GROUPS, so look entries up by category, not by index. "visual", "mouth"
// and "cloth" have no entry. "hue" stands under both "style" and "fringe": the two sliders name
// one look key, so their range and default have to stay equal.
const QList<CategoryParams> PARAMS = {
    {S("rear"),
     {{S("尺寸"), S("rearSize"), 65, 150, 100},
      {S("左右位置"), S("rearX"), -30, 30, 0},
      {S("上下位置"), S("rearY"), -25, 25, 0}}},
    {S("accessory"),
     {{S("尺寸"), S("accSize"), 60, 160, 100},
      {S("左右位置"), S("accX"), -24, 24, 0},
      {S("上下位置"), S("accY"), -24, 24, 0}}},
    {S("body"), BODY_PARAMS},
    {S("hands"), HAND_PARAMS},
    {S("bottom"), BOTTOM_PARAMS},
    {S("ears"),
     {{S("大小"), S("earSize"), 70, 145, 100},
      {S("间距"), S("earGap"), -7, 10, 0},
      {S("上下"), S("earY"), -10, 10, 0}}},
    {S("legs"), LEG_PARAMS},
    {S("style"),
     {{S("后发大小"), S("backSize"), 60, 150, 100},
      {S("上下位置"), S("backY"), -30, 30, 0},
      {S("横向宽度"), S("backWidth"), 60, 150, 100},
      {S("纵向长度"), S("backHeight"), 60, 150, 100},
      {S("发色"), S("hue"), 0, 360, 165}}},
    {S("fringe"),
     {{S("大小"), S("frontSize"), 60, 150, 100},
      {S("上下位置"), S("frontY"), -30, 30, 0},
      {S("左右宽度 · 横向拉伸"), S("frontWidth"), 60, 150, 100},
      {S("上下宽度 · 纵向拉伸"), S("frontHeight"), 60, 150, 100},
      {S("发色"), S("hue"), 0, 360, 165}}},
    {S("face"),
     {{S("横向宽度"), S("faceWidth"), 75, 130, 100},
      {S("纵向长度"), S("faceHeight"), 75, 130, 100},
      {S("左右位置"), S("faceX"), -18, 18, 0},
      {S("上下位置"), S("faceY"), -18, 18, 0},
      {S("旋转"), S("faceAngle"), -25, 25, 0}}},
    {S("expr"),
     {{S("大小"), S("eyeSize"), 65, 145, 100},
      {S("间距"), S("eyeGap"), -12, 12, 0},
      {S("上下"), S("eyeY"), -12, 12, 0}}},
    {S("lashes"),
     {{S("大小"), S("lashSize"), 65, 145, 100},
      {S("间距"), S("lashGap"), -12, 12, 0},
      {S("上下"), S("lashY"), -12, 12, 0}}},
};

// One entry for each group except "visual". Each variant named here must exist in its group; at
// present each is also the group's first.
const QList<DefaultVariant> DEFAULTS = {
    {S("body"), S("base")},     {S("legs"), S("none")},     {S("bottom"), S("none")},
    {S("rear"), S("none")},     {S("style"), S("twin")},    {S("fringe"), S("classic")},
    {S("face"), S("soft")},     {S("expr"), S("rest")},     {S("lashes"), S("none")},
    {S("mouth"), S("small")},   {S("ears"), S("round")},    {S("cloth"), S("shirt")},
    {S("hands"), S("on")},      {S("accessory"), S("none")},
};

// Not a group: find_group() and variant_label() don't know these keys, nor those of OUTLINES.
const QList<KeyLabel> PATTERNS = {
    {S("plain"), S("纯色")}, {S("dots"), S("点阵")}, {S("paper"), S("纸纹")}, {S("grid"), S("格纹")}};

const QList<KeyLabel> OUTLINES = {
    {S("off"), S("关闭叠加描边")}, {S("layer"), S("每层描边")}, {S("whole"), S("全图描边")}};

// The pointer leads into GROUPS itself, so the caller doesn't own it. Null for an unknown key,
// which includes BG_KEY.
const Group* find_group(const QString& key)
{
    for (const Group& g : GROUPS)
        if (g.key == key)
            return &g;
    return nullptr;
}

const QList<Param>& params_for(const QString& category)
{
    // Static because the function returns a reference: an empty list local to the call would be
    // gone before the caller could read it. params_for("mouth") ends here.
    static const QList<Param> none;
    for (const CategoryParams& c : PARAMS)
        if (c.category == category)
            return c.params;
    return none;
}

// An empty result means that there is no entry, as for "visual"; has_default() asks the same
// without going by the text.
QString default_variant(const QString& key)
{
    for (const DefaultVariant& d : DEFAULTS)
        if (d.key == key)
            return d.variant;
    return {};
}

bool has_default(const QString& key)
{
    for (const DefaultVariant& d : DEFAULTS)
        if (d.key == key)
            return true;
    return false;
}

// Needs the category because variant keys repeat: "none" gives "无" for "legs", "隐藏" for "fringe"
// and "素体" for "cloth". An unknown category and an unknown variant both fall through to the empty
// text.
QString variant_label(const QString& category, const QString& variant)
{
    if (const Group* g = find_group(category))
        for (const Variant& v : g->variants)
            if (v.key == variant)
                return v.label;
    return {};
}

// Builds a new list on each call, so the caller may change it, for instance to add BG_KEY.
QStringList catalogue_keys()
{
    QStringList keys;
    for (const Group& g : GROUPS)
        keys << g.key;
    return keys;
}

// False for BG_KEY; code that accepts the background as a category has to test for it separately.
bool is_catalogue_key(const QString& key)
{
    return find_group(key) != nullptr;
}
