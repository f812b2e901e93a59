#include "activities/panel_store.h"

#include "editor/file_writer.h"
#include "recipe/store.h"

#include <QFile>

namespace {

// Far more than any gallery the panel could show, and still read at once.
constexpr qint64 MAX_STORE = 256 * 1024 * 1024;

} // namespace

PanelStore::PanelStore(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)), writer_(new FileWriter(this))
{
}

PanelStore::~PanelStore() = default;

bool PanelStore::load()
{
    if (!QFile::exists(path_))
        return true;
    const ReadResult read = read_file_limited(path_, MAX_STORE);
    const std::optional<ActivitiesData> stored = read.ok ? read_activities(read.bytes) : std::nullopt;
    if (!stored) {
        *unreadable_ = true;
        return false;
    }
    data = *stored;
    return true;
}

void PanelStore::write(std::function<void(bool)> done)
{
    write(std::move(done), false);
}

void PanelStore::write(std::function<void(bool)> done, bool rewrite)
{
    // A copy shares everything with the state until the state changes, and
    // the text is made beside the interface.
    const ActivitiesData snapshot = data;
    // The save about to replace a store that could not be read would be the
    // end of whatever it held; a copy beside it keeps that recoverable.
    std::shared_ptr<bool> unreadable = unreadable_;
    writer_->write(
        path_, [snapshot] { return activities_json(snapshot); },
        [this, done = std::move(done), rewrite](bool ok) {
            if (rewrite)
                rewrite_queued_ = false;
            if (done)
                done(ok);
            // The writes behind this one hold its change, which is undone by
            // now; one more write, after them, leaves the file as the memory.
            if (!ok && writer_->busy() && !rewrite_queued_) {
                rewrite_queued_ = true;
                write({}, true);
            }
        },
        [unreadable](const QString& path, const QByteArray& text) {
            return safe_store_keeping_unreadable(path, text, *unreadable) ? WriteResult::Ok
                                                                          : WriteResult::WriteFailed;
        });
}

bool PanelStore::writing() const
{
    return writer_->busy();
}
