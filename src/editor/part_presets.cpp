#include "editor/part_presets.h"

#include "editor/contour_mode.h"
#include "editor/editor_window.h"
#include "editor/flow_layout.h"
#include "editor/look_limits.h"
#include "editor/widgets.h"
#include "recipe/catalogue.h"
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/paths.h"
#include "recipe/store.h"

#include <QLabel>

#define S QStringLiteral

namespace {

// Look keys a preset of the category keeps besides its sliders, with the
// value stored when the look has none; keys without a default are kept only
// when the look has them.
struct Extra {
    QString key;
    QJsonValue fallback; // Undefined: kept only when the look has it
};

constexpr QJsonValue::Type IF_SET = QJsonValue::Undefined;

QList<Extra> extras(const QString& category)
{
    if (category == BG_KEY)
        return {{S("bg"), S("#f5f5ed")}, {S("bgTexture"), S("plain")}};
    if (category == QLatin1String("visual"))
        return {{S("shade"), IF_SET}, {S("outline"), IF_SET}, {S("outlineScope"), IF_SET}};
    if (category == QLatin1String("face"))
        return {{S("blush"), true}};
    if (category == QLatin1String("style") || category == QLatin1String("fringe"))
        return {{S("hairLinked"), IF_SET},  {S("fringeHue"), IF_SET}, {S("fringeSat"), IF_SET},
                {S("fringeValue"), IF_SET}, {S("hairSat"), IF_SET},   {S("hairValue"), IF_SET}};
    if (category == QLatin1String("accessory"))
        return {{S("accessoryColor"), IF_SET}};
    if (category == QLatin1String("rear"))
        return {{S("rearColor"), IF_SET}};
    if (category == QLatin1String("lashes"))
        return {{S("lashFront"), true}};
    return {};
}

QString part_name(const QString& category)
{
    if (category == BG_KEY)
        return BG_LABEL;
    const Group* g = find_group(category);
    return g ? g->label : category;
}

} // namespace

PartPresets::PartPresets(EditorWindow& window)
    : preset_file(data_path(S("parts.json"))), w(window)
{
}

QJsonArray PartPresets::read_presets() const
{
    const ReadResult file = read_file_limited(preset_file, qint64(1) << 30);
    if (!file.ok)
        return {};
    const std::optional<QJsonValue> parsed = parse_json(file.bytes);
    return parsed && parsed->isArray() ? parsed->toArray() : QJsonArray();
}

QJsonObject PartPresets::record(const QString& name) const
{
    const QString& category = w.category;
    const Look& look = w.look();

    QJsonValue variant = QJsonValue::Null;
    if (look.contains(category))
        variant = look.value(category);
    else if (has_default(category))
        variant = default_variant(category);

    QJsonObject params;
    for (const Param& p : params_for(category))
        params.insert(p.key, look.contains(p.key) ? look.value(p.key) : QJsonValue(p.def));
    params.insert(S("hidden"), look.value(S("hidden")).toObject());
    for (const Extra& e : extras(category)) {
        if (look.contains(e.key))
            params.insert(e.key, look.value(e.key));
        else if (!e.fallback.isUndefined())
            params.insert(e.key, e.fallback);
    }

    QJsonArray marks;
    for (const Mark& m : look.marks(category))
        marks.append(m.to_json());

    return QJsonObject{{S("group"), category},
                       {S("name"), name},
                       {S("variant"), variant},
                       {S("params"), params},
                       {S("marks"), marks},
                       {S("warp"), look.value(S("warp")).toObject().value(category).toObject()}};
}

void PartPresets::save_part()
{
    store_part(false);
}

void PartPresets::overwrite_part()
{
    store_part(true);
}

void PartPresets::store_part(bool overwrite)
{
    QJsonArray list = read_presets();
    QJsonObject made = record(S("预设 %1").arg(list.size() + 1));
    const int before = active_preset;
    if (overwrite && active_preset >= 0 && active_preset < list.size()) {
        made.insert(S("name"), list.at(active_preset).toObject().value(S("name")));
        list[active_preset] = made;
    } else {
        list.append(made);
        active_preset = int(list.size()) - 1;
    }
    // Atomic: a failed or interrupted write leaves the presets on disk whole.
    if (replace_file(preset_file, json_text(QJsonValue(list))) != WriteResult::Ok) {
        // The new record is not on disk, so nothing may point at it.
        active_preset = before;
        w.feedback->setText(S("预设保存失败"));
        return;
    }
    if (w.contour->on)
        w.choose_group(w.category);
    else
        w.build_panel();
    w.feedback->setText(overwrite ? S("当前预设已更新")
                                  : S("预设已加入") + part_name(w.category) + S("图库"));
}

void PartPresets::select_preset(int index)
{
    const QJsonArray list = read_presets();
    if (index < 0 || index >= list.size())
        return;
    restore_part(list.at(index).toObject(), index);
}

bool PartPresets::restore_part(const QJsonObject& record, int index)
{
    // The record is judged by what it brings alone, written into an empty
    // look: a fault of the current look is no fault of the preset's.
    const Look alone = with_record(Look(), record);
    if (!valid(recipe(alone))) {
        w.feedback->setText(S("预设已损坏，无法恢复"));
        return false;
    }
    // Together with the rest of the look it may still pass a limit (the
    // size of the recipe).
    QString why;
    const int before = active_preset;
    // The panel is rebuilt with the new preset marked.
    active_preset = index;
    if (!w.document().replace(with_record(w.look(), record), LookDocument::Scope::Rebuild, &why)) {
        active_preset = before;
        w.feedback->setText(why);
        return false;
    }
    return true;
}

Look PartPresets::with_record(Look next, const QJsonObject& record) const
{
    const QString& category = w.category;

    const QJsonValue variant = record.value(S("variant"));
    if (!variant.isNull() && !variant.isUndefined())
        next.insert(category, variant);

    QJsonObject warp = next.value(S("warp")).toObject();
    warp.insert(category, record.value(S("warp")).toObject());
    next.insert(S("warp"), warp);

    const QJsonObject params = record.value(S("params")).toObject();
    // Stored numbers come back as reals, as every number read from a file.
    const Look stored = Look::from_read_json(params);
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it.key() == QLatin1String("hidden")) {
            const QJsonObject saved = it.value().toObject();
            QJsonObject hidden = next.value(S("hidden")).toObject();
            hidden.insert(category, saved.contains(category) ? saved.value(category) : QJsonValue(false));
            next.insert(S("hidden"), hidden);
        } else {
            next.copy_from(stored, it.key());
        }
    }

    QList<Mark> marks;
    for (const QJsonValue& m : record.value(S("marks")).toArray())
        marks << Mark::from_json(m);
    next.set_marks(category, marks);
    return next;
}

void PartPresets::add_buttons(FlowLayout* row)
{
    row->addWidget(btn(S("保存为新预设"), [this] { save_part(); }));
    if (active_preset >= 0)
        row->addWidget(btn(S("保存当前预设"), [this] { overwrite_part(); }));
    const QJsonArray list = read_presets();
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject r = list.at(i).toObject();
        if (r.value(S("group")).toString() != w.category)
            continue;
        Button* b = btn(r.value(S("name")).toString(), [this, i] { select_preset(i); });
        b->setObjectName(S("preset"));
        if (i == active_preset)
            tint(b, SELECTED_TINT);
        row->addWidget(b);
    }
}
