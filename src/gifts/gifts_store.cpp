#include "gifts/gifts_store.h"

#include "core/file_writer.h"
#include "recipe/json.h"
#include "recipe/store.h"
#include "recipe/text_limit.h"

#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>
#include <atomic>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Counts and times are whole numbers; anything else reads as 0. Bounded so
// that adding one never overflows.
qint64 whole(const QJsonValue& value)
{
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return 0;
    return qint64(std::clamp(std::trunc(d), -9007199254740992.0, 9007199254740992.0));
}

// True when `written` holds every member and element of `stored` with the
// same value (numbers by value): what reading dropped or changed shows as
// false, members added with their defaults do not.
bool holds_all_of(const QJsonValue& written, const QJsonValue& stored)
{
    if (stored.isObject()) {
        const QJsonObject w = written.toObject(), s = stored.toObject();
        if (!written.isObject())
            return false;
        for (auto it = s.begin(); it != s.end(); ++it)
            if (!w.contains(it.key()) || !holds_all_of(w.value(it.key()), it.value()))
                return false;
        return true;
    }
    if (stored.isArray()) {
        const QJsonArray w = written.toArray(), s = stored.toArray();
        if (!written.isArray() || w.size() != s.size())
            return false;
        for (qsizetype i = 0; i < s.size(); ++i)
            if (!holds_all_of(w.at(i), s.at(i)))
                return false;
        return true;
    }
    return written == stored;
}

QByteArray record_text(const GiftsRecord& record);

// A store up to this size is read at once, in a frame or two; a larger one
// beside the interface.
constexpr qint64 READ_AT_ONCE = qint64(1) << 20;

// The record the file at `path` holds: a fresh one when there is no file,
// nothing when it is there but is not a readable JSON object. Safe beside
// the interface.
GiftsStore::Read read_record(const QString& path)
{
    GiftsRecord record;
    if (!QFileInfo::exists(path))
        return {record, false};
    const ReadResult read = read_file_limited(path, MAX_STORE);
    const std::optional<QJsonValue> parsed = read.ok ? parse_json(read.bytes) : std::nullopt;
    if (!parsed || !parsed->isObject())
        return {};
    const QJsonObject stored = parsed->toObject();
    // Members of the wrong kind read as empty; counts that are not numbers
    // are dropped, and a negative count is none.
    const QJsonObject counts = stored.value(u"stock"_s).toObject();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value().isDouble())
            record.stock.insert(it.key(), std::max<qint64>(0, whole(it.value())));
    record.ready_at = whole(stored.value(u"ready"_s));
    record.total = std::max<qint64>(0, whole(stored.value(u"total"_s)));
    // Texts are kept as stored, however long: the limits are for typing.
    record.profiles = stored.value(u"profiles"_s).toObject();
    record.ties = stored.value(u"ties"_s).toObject();
    const std::optional<QJsonValue> written = parse_json(record_text(record));
    return {record, !written || !holds_all_of(*written, *parsed) || has_repeated_keys(read.bytes)};
}

QByteArray record_text(const GiftsRecord& record)
{
    QJsonObject counts;
    for (auto it = record.stock.begin(); it != record.stock.end(); ++it)
        counts.insert(it.key(), double(it.value()));
    return json_text(QJsonObject{
        {u"profiles"_s, record.profiles},
        {u"ready"_s, double(record.ready_at)},
        {u"stock"_s, counts},
        {u"ties"_s, record.ties},
        {u"total"_s, double(record.total)},
    });
}

} // namespace

struct GiftsStore::Shared {
    // Set when the store was there but could not be read, so that the first
    // save keeps a copy of it. Read and cleared on the writer's thread only,
    // once loading is over.
    std::atomic<bool> unreadable = false;
    // The latest generation a save failed in, noted on the writer's thread
    // as soon as it fails: the saves behind it of that generation hold its
    // change and are dropped.
    std::atomic<int> failed = -1;

    void fail(int generation)
    {
        int seen = failed.load();
        while (seen < generation && !failed.compare_exchange_weak(seen, generation)) {
        }
    }
};

GiftsStore::GiftsStore(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)), shared_(std::make_shared<Shared>()),
      writer_(std::make_unique<FileWriter>())
{
}

GiftsStore::~GiftsStore()
{
    // Every save asked for ends before the record goes.
    writer_.reset();
}

bool GiftsStore::busy() const
{
    return writer_->busy();
}

void GiftsStore::load()
{
    if (load_.pending())
        (void)load_.take();
    take(read_record(path_));
}

void GiftsStore::load_beside()
{
    take_load();
    const QFileInfo file(path_);
    if (!file.exists() || file.size() <= READ_AT_ONCE) {
        load();
        return;
    }
    // On the writer's thread: no save can be asked for before the record is
    // in, and one asked for then queues behind the read anyway.
    load_.start(*writer_, [path = path_] { return read_record(path); }, [this] { take_load(); });
}

void GiftsStore::take_load()
{
    if (!load_.pending())
        return;
    take(load_.take());
    emit loaded();
}

void GiftsStore::take(Read read)
{
    record_ = read.record ? std::move(*read.record) : GiftsRecord();
    saved_ = record_;
    shared_->unreadable = !read.record || read.lossy;
}

const GiftsRecord& GiftsStore::record() const
{
    // Taking the file's record in is no change of the record it stands for.
    const_cast<GiftsStore*>(this)->take_load();
    return record_;
}

void GiftsStore::change(const std::function<void(GiftsRecord&)>& edit, std::function<void(bool)> done)
{
    take_load();
    edit(record_);
    // The copy shares the record's data; the text is made on the writer's
    // thread.
    const GiftsRecord snapshot = record_;
    const int generation = generation_;
    auto kept = std::make_shared<QString>();
    writer_->write(
        path_,
        [snapshot, generation, shared = shared_, path = path_, kept] {
            if (shared->failed.load() >= generation)
                return QByteArray();
            if (shared->unreadable && QFileInfo::exists(path)) {
                *kept = keep_unreadable(path);
                if (kept->isEmpty()) {
                    shared->fail(generation);
                    return QByteArray();
                }
            }
            shared->unreadable = false;
            return record_text(snapshot);
        },
        [this, snapshot, generation, kept, done = std::move(done)](bool ok) {
            if (ok) {
                saved_ = snapshot;
            } else if (generation == generation_) {
                // The first failure of its generation undoes the change and
                // every later one; the rest of the generation failed with it.
                record_ = saved_;
                ++generation_;
            }
            if (done)
                done(ok);
            if (!kept->isEmpty())
                emit kept_aside(*kept);
            emit written(ok);
        },
        FileWriter::Write([shared = shared_, generation](const QString& path, const QByteArray& bytes) {
            if (safe_store(path, bytes))
                return WriteResult::Ok;
            shared->fail(generation);
            return WriteResult::WriteFailed;
        }));
}
