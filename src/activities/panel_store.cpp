#include "activities/panel_store.h"

#include "core/file_writer.h"
#include "recipe/store.h"

#include <QFile>

namespace {

// The store as read: empty for an absent file, nothing when it cannot be
// read.
PanelStore::Read read_store_file(const QString& path, qint64 limit)
{
    if (!QFile::exists(path))
        return {ActivitiesData(), false};
    const ReadResult read = read_file_limited(path, limit);
    PanelStore::Read r;
    if (read.ok)
        r.data = read_activities(read.bytes, &r.lossy);
    return r;
}

} // namespace

PanelStore::PanelStore(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)), writer_(new FileWriter(this))
{
    connect(writer_, &FileWriter::written, this, &PanelStore::written);
}

PanelStore::~PanelStore() = default;

bool PanelStore::take(Read read)
{
    // Either way the file holds more than the state: a copy of it is kept
    // before the first write replaces it.
    *unreadable_ = !read.data || read.lossy;
    if (!read.data)
        return false;
    data_ = std::move(*read.data);
    return true;
}

void PanelStore::load_beside()
{
    take_load();
    // On the writer's thread: any write, which can only be asked for once
    // the state is in, queues behind it anyway. Unless something needed the
    // state first and took it in, it is taken in when it comes.
    load_.start(*writer_, [path = path_, limit = limit_] { return read_store_file(path, limit); }, [this] { take_load(); });
}

void PanelStore::take_load()
{
    if (load_.pending())
        emit loaded(take(load_.take()));
}

ActivitiesData& PanelStore::data()
{
    take_load();
    return data_;
}

const ActivitiesData& PanelStore::data() const
{
    // Taking the file's state in is no change of the state it stands for.
    const_cast<PanelStore*>(this)->take_load();
    return data_;
}

void PanelStore::write(std::function<void(bool)> done)
{
    write(std::move(done), false);
}

void PanelStore::write(std::function<void(bool)> done, bool rewrite)
{
    // A copy shares everything with the state until the state changes, and
    // the text is made beside the interface.
    const ActivitiesData snapshot = data();
    // The save about to replace a store that could not be read would be the
    // end of whatever it held; a copy beside it keeps that recoverable.
    std::shared_ptr<bool> unreadable = unreadable_;
    auto result = std::make_shared<WriteResult>(WriteResult::Ok);
    auto kept = std::make_shared<QString>();
    writer_->write(
        path_, [snapshot] { return activities_json(snapshot); },
        [this, done = std::move(done), rewrite, result, kept](bool ok) {
            if (rewrite)
                rewrite_queued_ = false;
            too_large_ = *result == WriteResult::TooLarge;
            if (done)
                done(ok);
            if (!kept->isEmpty())
                emit kept_aside(*kept);
            // The writes behind this one hold its change, which is undone by
            // now; one more write, after them, leaves the file as the memory.
            if (!ok && writer_->busy() && !rewrite_queued_) {
                rewrite_queued_ = true;
                write({}, true);
            }
        },
        keeping_result(
            [unreadable, kept, limit = limit_](const QString& path, const QByteArray& text) {
                // Written, it would read back as unreadable, and the next
                // save would put it aside with everything it holds.
                if (text.size() > limit)
                    return WriteResult::TooLarge;
                return safe_store_keeping_unreadable(path, text, *unreadable, kept.get()) ? WriteResult::Ok
                                                                                          : WriteResult::WriteFailed;
            },
            result));
}

bool PanelStore::writing() const
{
    return writer_->busy();
}
