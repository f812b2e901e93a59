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

const StorePlaces PRESET_PLACES{{{S("*"), S("params")}}, {{S("*"), S("marks")}}};

PartPresets::PartPresets(EditorWindow& window)
    : preset_file(data_path(S("parts.json"))), w(window)
{
}

QList<StoreValue> PartPresets::read_presets() const
{
    const ReadResult file = read_file_limited(preset_file, qint64(1) << 30);
    if (!file.ok)
        return {};
    const std::optional<StoreValue> parsed = read_store(file.bytes, PRESET_PLACES);
    if (!parsed || !parsed->is_list())
        return {};
    const std::vector<StoreValue>& records = parsed->items();
    return QList<StoreValue>(records.begin(), records.end());
}

StoreValue PartPresets::record(const QString& name) const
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

    // The params are small; the marks are held as they are in the look.
    return StoreValue::map({{S("group"), StoreValue(category)},
                            {S("name"), StoreValue(name)},
                            {S("variant"), StoreValue::from_qt(variant)},
                            {S("params"), StoreValue::from_qt(params)},
                            {S("marks"), StoreValue(look.marks(category))},
                            {S("warp"), StoreValue::from_qt(look.value(S("warp")).toObject().value(category).toObject())}});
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
    QList<StoreValue> list = read_presets();
    StoreValue made = record(S("预设 %1").arg(list.size() + 1));
    const int before = active_preset;
    if (overwrite && active_preset >= 0 && active_preset < list.size()) {
        // The overwritten record's name stays, and so does its lack of one.
        const StoreValue& kept = list.at(active_preset)[S("name")];
        if (kept.is_undefined())
            made.remove(S("name"));
        else
            made.insert(S("name"), kept);
        list[active_preset] = std::move(made);
    } else {
        list.append(std::move(made));
        active_preset = int(list.size()) - 1;
    }
    // Atomic: a failed or interrupted write leaves the presets on disk whole.
    const QByteArray text = json_text(StoreValue::list(std::vector<StoreValue>(list.begin(), list.end())));
    if (replace_file(preset_file, text) != WriteResult::Ok) {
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
    const QList<StoreValue> list = read_presets();
    if (index < 0 || index >= list.size())
        return;
    restore_part(list.at(index), index);
}

bool PartPresets::restore_part(const StoreValue& record, int index)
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

Look PartPresets::with_record(Look next, const StoreValue& record) const
{
    const QString& category = w.category;

    const StoreValue& variant = record[S("variant")];
    if (variant.kind() != StoreValue::Null && !variant.is_undefined())
        next.insert(category, variant.to_qt());

    QJsonObject warp = next.value(S("warp")).toObject();
    warp.insert(category, record[S("warp")].to_qt().toObject());
    next.insert(S("warp"), warp);

    // Stored numbers come back as reals, as every number read from a file;
    // a record made here rather than read holds its params as a plain map.
    const StoreValue& params = record[S("params")];
    const Look stored = params.kind() == StoreValue::LookMap
                            ? params.to_look()
                            : Look::from_read_json(params.to_qt().toObject());
    for (const QString& key : stored.keys()) {
        if (key == QLatin1String("hidden")) {
            const QJsonObject saved = stored.value(key).toObject();
            QJsonObject hidden = next.value(S("hidden")).toObject();
            hidden.insert(category, saved.contains(category) ? saved.value(category) : QJsonValue(false));
            next.insert(S("hidden"), hidden);
        } else {
            next.copy_from(stored, key);
        }
    }

    // Read at a marks place a list is held as marks; a record made here
    // holds them so too.
    next.set_marks(category, record[S("marks")].to_marks());
    return next;
}

void PartPresets::add_buttons(FlowLayout* row)
{
    row->addWidget(btn(S("保存为新预设"), [this] { save_part(); }));
    if (active_preset >= 0)
        row->addWidget(btn(S("保存当前预设"), [this] { overwrite_part(); }));
    const QList<StoreValue> list = read_presets();
    for (int i = 0; i < list.size(); ++i) {
        const StoreValue& r = list.at(i);
        if (r[S("group")].to_text() != w.category)
            continue;
        Button* b = btn(r[S("name")].to_text(), [this, i] { select_preset(i); });
        b->setObjectName(S("preset"));
        if (i == active_preset)
            tint(b, SELECTED_TINT);
        row->addWidget(b);
    }
}
