#pragma once

#include <QByteArray>
#include <QString>

enum class WriteResult {
    Ok,
    OpenFailed,  // the file could not be created or opened
    WriteFailed, // opened, but writing, flushing or replacing failed
};

// The panels' safe JSON store: the whole text goes to the sibling file
// `path` + ".tmp", is flushed and closed, then renamed over `path`. True only
// when nothing failed; on failure the earlier file is left as it was.
bool safe_store(const QString& path, const QByteArray& text);

// The editor's direct writes (saved look, shared recipe, swatches, presets,
// photos). Goes through QSaveFile so an interrupted write never leaves a
// half-written file in place of the earlier one; where no temporary file can
// be made beside it but the file itself is writable, it is written in place.
WriteResult write_file_atomic(const QString& path, const QByteArray& bytes);

// Reads a whole regular file of at most `limit` bytes; ok is false when it
// cannot be opened, is larger, or is not a regular file (FIFO, device,
// socket, directory), which is refused at once without waiting on it.
struct ReadResult {
    bool ok = false;
    bool too_large = false;
    QByteArray bytes;
};
ReadResult read_file_limited(const QString& path, qint64 limit);
