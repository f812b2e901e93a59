#include "activities/panel_store.h"

#include "core/file_writer.h"
#include "recipe/store.h"

#include <QFile>

namespace {

// The store as read: empty for an absent file, nothing when it cannot be
// read.
std::optional<ActivitiesData> read_store_file(const QString& path, qint64 limit)
{
    if (!QFile::exists(path))
        return ActivitiesData();
    const ReadResult read = read_file_limited(path, limit);
    return read.ok ? read_activities(read.bytes) : std::nullopt;
}

} // namespace

PanelStore::PanelStore(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)), writer_(new FileWriter(this))
{
    connect(writer_, &FileWriter::written, this, &PanelStore::written);
}

PanelStore::~PanelStore() = default;

bool PanelStore::take(std::optional<ActivitiesData> read)
{
    if (!read) {
        *unreadable_ = true;
        return false;
    }
    data_ = std::move(*read);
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
    writer_->write(
        path_, [snapshot] { return activities_json(snapshot); },
        [this, done = std::move(done), rewrite, result](bool ok) {
            if (rewrite)
                rewrite_queued_ = false;
            too_large_ = *result == WriteResult::TooLarge;
            if (done)
                done(ok);
            // The writes behind this one hold its change, which is undone by
            // now; one more write, after them, leaves the file as the memory.
            if (!ok && writer_->busy() && !rewrite_queued_) {
                rewrite_queued_ = true;
                write({}, true);
            }
        },
        keeping_result(
            [unreadable, limit = limit_](const QString& path, const QByteArray& text) {
                // Written, it would read back as unreadable, and the next
                // save would put it aside with everything it holds.
                if (text.size() > limit)
                    return WriteResult::TooLarge;
                return safe_store_keeping_unreadable(path, text, *unreadable) ? WriteResult::Ok
                                                                              : WriteResult::WriteFailed;
            },
            result));
}

bool PanelStore::writing() const
{
    return writer_->busy();
}
