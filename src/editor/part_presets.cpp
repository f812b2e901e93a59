#include "editor/part_presets.h"

#include "core/file_writer.h"
#include "core/look_document.h"
#include "core/look_limits.h"
#include "editor/flow_layout.h"
#include "editor/tool_context.h"
#include "editor/widgets.h"
#include "recipe/catalogue.h"
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/paths.h"
#include "recipe/store.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>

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

// A file up to this size is read at once, in a few frames at most; a larger
// one beside the interface.
constexpr qint64 READ_AT_ONCE = qint64(4) << 20;

// The records of the file at `path`: none when it cannot be read, is not
// JSON or is not a list; `lossy` when it holds a key twice, the earlier of
// which reading dropped. Safe beside the interface.
PartPresets::Read read_records(const QString& path, qint64 limit)
{
    const ReadResult file = read_file_limited(path, limit);
    if (!file.ok)
        return {};
    const std::optional<StoreValue> parsed = read_store(file.bytes, PRESET_PLACES);
    if (!parsed || !parsed->is_list())
        return {};
    const std::vector<StoreValue>& records = parsed->items();
    return {QList<StoreValue>(records.begin(), records.end()), has_repeated_keys(file.bytes)};
}

} // namespace

const StorePlaces PRESET_PLACES{{{S("*"), S("params")}}, {{S("*"), S("marks")}}};

PartPresets::PartPresets(ToolContext& editor, FileWriter& writer, std::function<void()> saved)
    : editor_(editor), writer_(writer), saved_(std::move(saved)), file_(data_path(S("parts.json")))
{
    refresh_from_disk();
}

// A read on its way needs nothing of this object; the writer's own end
// waits for it.
PartPresets::~PartPresets() = default;

void PartPresets::set_file(const QString& path)
{
    load_.drop();
    file_ = path;
    read_ = false;
    refresh_from_disk();
}

const QList<StoreValue>& PartPresets::records()
{
    refresh_from_disk();
    return records_;
}

void PartPresets::refresh_from_disk()
{
    // While writes are out the memory is ahead of the file, and it is the
    // truth; a read is under way already while loading.
    if (loading() || writes_ > 0)
        return;
    const FileStamp now = file_stamp(file_);
    if (read_ && now == stamp_)
        return;
    if (!now.found || now.size <= READ_AT_ONCE) {
        take(now.found ? read_records(file_, max_file) : Read{QList<StoreValue>(), false}, now);
        return;
    }
    load_.start(writer_, [path = file_, limit = max_file] { return read_records(path, limit); }, [this, now] {
        take(load_.take(), now);
        // Saves asked for while the file was read, in the order asked.
        std::vector<StoreValue> waiting = std::move(waiting_);
        waiting_.clear();
        QString said;
        for (StoreValue& made : waiting) {
            const QString group = made[S("group")].to_text();
            made.insert(S("name"), StoreValue(S("预设 %1").arg(records_.size() + 1)));
            said = S("预设已加入") + part_name(group) + S("图库");
            append(std::move(made), said);
        }
        fill_row();
        if (!said.isEmpty())
            editor_.say(said);
        emit loaded();
    });
}

void PartPresets::take(Read read, const FileStamp& stamp)
{
    // A list that changed under us (by hand) may have moved the records.
    if (read_)
        active_preset = -1;
    read_ = true;
    stamp_ = stamp;
    // A file that is there but cannot be read is kept aside by the first
    // save, which would otherwise be the end of whatever it held.
    unreadable_ = std::make_shared<bool>(stamp.found && (!read.records || read.lossy));
    records_ = read.records ? std::move(*read.records) : QList<StoreValue>();
    serials_.resize(size_t(records_.size()));
    for (quint64& serial : serials_)
        serial = next_serial_++;
    if (active_preset >= records_.size())
        active_preset = -1;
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
    refresh_from_disk();
    if (loading()) {
        // Made now, from the look as it is now; added once the list is in.
        // (No preset can be active yet, so there is nothing to overwrite.)
        if (!overwrite) {
            waiting_.push_back(record(QString()));
            editor_.say(S("正在读取…"));
        }
        return;
    }
    const QString said = overwrite ? S("当前预设已更新")
                                   : S("预设已加入") + part_name(editor_.category()) + S("图库");
    StoreValue made = record(S("预设 %1").arg(records_.size() + 1));
    if (overwrite && active_preset >= 0 && active_preset < records_.size()) {
        const int at = active_preset;
        // The overwritten record's name stays, and so does its lack of one.
        const StoreValue& kept = records_.at(at)[S("name")];
        if (kept.is_undefined())
            made.remove(S("name"));
        else
            made.insert(S("name"), kept);
        const quint64 serial = next_serial_++;
        StoreValue old = std::exchange(records_[at], std::move(made));
        const quint64 old_serial = std::exchange(serials_[size_t(at)], serial);
        write(
            [this, serial, old = std::move(old), old_serial] {
                const auto it = std::find(serials_.begin(), serials_.end(), serial);
                if (it == serials_.end())
                    return;
                records_[int(it - serials_.begin())] = old;
                *it = old_serial;
            },
            said);
    } else {
        append(std::move(made), said);
    }
    saved_();
    editor_.say(said);
}

void PartPresets::append(StoreValue made, const QString& said)
{
    const int before = active_preset;
    const quint64 serial = next_serial_++;
    records_.append(std::move(made));
    serials_.push_back(serial);
    active_preset = int(records_.size()) - 1;
    write(
        [this, serial, before] {
            const auto it = std::find(serials_.begin(), serials_.end(), serial);
            if (it == serials_.end())
                return;
            const int at = int(it - serials_.begin());
            records_.removeAt(at);
            serials_.erase(it);
            // The record is not on disk, so nothing may point at it.
            if (active_preset == at)
                active_preset = before < at ? before : -1;
            else if (active_preset > at)
                --active_preset;
        },
        said);
}

void PartPresets::write(std::function<void()> undo, const QString& said)
{
    ++writes_;
    // A copy shares every record with the list until the list changes; the
    // text is made beside the interface.
    const auto snapshot = std::make_shared<const QList<StoreValue>>(records_);
    const std::shared_ptr<bool> unreadable = unreadable_;
    const auto kept = std::make_shared<QString>();
    const auto result = std::make_shared<WriteResult>(WriteResult::Ok);
    const QPointer<PartPresets> self(this);
    writer_.write(
        file_,
        [snapshot] { return json_text(StoreValue::list(std::vector<StoreValue>(snapshot->begin(), snapshot->end()))); },
        [self, undo = std::move(undo), said, kept, result](bool ok) {
            PartPresets* const alive = self.data();
            if (!alive)
                return;
            PartPresets& p = *alive;
            --p.writes_;
            if (ok) {
                if (!kept->isEmpty())
                    p.editor_.say(said + u'；' + kept_aside_text(S("预设文件"), *kept));
            } else {
                undo();
                p.editor_.say(*result == WriteResult::TooLarge ? S("预设文件已接近 1 GiB 的上限，这个预设没有保存")
                                                                : S("预设保存失败"));
                p.fill_row();
                // The writes behind this one hold its change, which is undone
                // by now; one more write, after them, leaves the file as the
                // memory.
                if (p.writes_ > 0 && !p.rewrite_queued_) {
                    p.rewrite_queued_ = true;
                    p.write([] {}, QString());
                }
            }
            if (p.writes_ == 0) {
                p.rewrite_queued_ = false;
                p.stamp_ = file_stamp(p.file_);
            }
        },
        keeping_result([unreadable, kept, limit = max_file](const QString& path, const QByteArray& text) {
            // Written, the file would read back as unreadable.
            if (text.size() > limit)
                return WriteResult::TooLarge;
            if (*unreadable && QFileInfo::exists(path)) {
                *kept = keep_unreadable(path);
                if (kept->isEmpty())
                    return WriteResult::WriteFailed;
            }
            *unreadable = false;
            // Atomic: a failed or interrupted write leaves the presets on
            // disk whole.
            return replace_file(path, text);
        }, result));
}

void PartPresets::select_preset(int index)
{
    const QList<StoreValue>& list = records();
    if (loading() || index < 0 || index >= list.size())
        return;
    const StoreValue chosen = list.at(index);
    restore_part(chosen, index);
}

StoreValue PartPresets::record(const QString& name) const
{
    const QString category = editor_.category();
    const Look& look = editor_.document().look();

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

bool PartPresets::restore_part(const StoreValue& record, int index)
{
    // The record is judged by what it brings alone, written into an empty
    // look: a fault of the current look is no fault of the preset's.
    const Look alone = with_record(Look(), record);
    if (!valid(recipe(alone))) {
        editor_.say(S("预设已损坏，无法恢复"));
        return false;
    }
    // Together with the rest of the look it may still pass a limit (the
    // size of the recipe).
    QString why;
    const int before = active_preset;
    // The panel is rebuilt with the new preset marked.
    active_preset = index;
    if (!editor_.document().replace(with_record(editor_.document().look(), record), LookDocument::Scope::Rebuild, &why)) {
        active_preset = before;
        editor_.say(why);
        return false;
    }
    return true;
}

Look PartPresets::with_record(Look next, const StoreValue& record) const
{
    const QString category = editor_.category();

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
    row_ = row;
    fill_row();
}

void PartPresets::fill_row()
{
    FlowLayout* const row = row_.data();
    if (!row)
        return;
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<StoreValue>& list = records();
    row->addWidget(btn(S("保存为新预设"), [this] { save_part(); }));
    if (loading()) {
        row->addWidget(label(S("正在读取…")));
        return;
    }
    if (active_preset >= 0)
        row->addWidget(btn(S("保存当前预设"), [this] { overwrite_part(); }));
    const QString category = editor_.category();
    for (int i = 0; i < list.size(); ++i) {
        const StoreValue& r = list.at(i);
        if (r[S("group")].to_text() != category)
            continue;
        Button* b = btn(r[S("name")].to_text(), [this, i] { select_preset(i); });
        b->setObjectName(S("preset"));
        choice(b);
        tint(b, i == active_preset ? SELECTED_TINT : NO_TINT);
        row->addWidget(b);
    }
}
