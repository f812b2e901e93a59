#pragma once

#include <QByteArray>
#include <QString>

enum class WriteResult {
    Ok,
    OpenFailed,    // the file could not be created or opened; nothing was written
    FolderRefused, // the file is there, but its folder takes no new file to replace it with
    WriteFailed,   // opened, but writing, syncing, closing or replacing failed
    TooLarge,      // larger than the file's reader takes: refused, nothing written
};

// Every write below replaces its file whole: the bytes go to a temporary
// file beside it, made fresh (a stale one is removed first, and a link at
// its name is never followed), and every write, the sync and the close are
// checked before it is renamed over the file. So a full disk, a size limit or
// a kill leaves the earlier file as it was. Nothing is ever written in
// place. A file reached through symbolic links keeps the links: their
// target takes the new content. An existing FIFO, device, socket or folder
// at the name is refused without being opened.

// The panels' JSON stores: the temporary file is `path` + ".tmp". True only
// when nothing failed.
bool safe_store(const QString& path, const QByteArray& text);

// safe_store for a store that could not be read when it was loaded
// (`unreadable` set): the file is first kept aside with keep_unreadable, and
// when that copy cannot be made nothing is saved and the file stays as it
// is. `unreadable` is cleared once the copy exists, so only the first save
// makes one.
// `kept`, when given, is set to the copy's path once one was made.
bool safe_store_keeping_unreadable(const QString& path, const QByteArray& text, bool& unreadable,
                                   QString* kept = nullptr);

// The files of the user data directory (saved look, swatches, presets),
// through `path` + ".tmp" as safe_store. Where no new file can be made the
// write fails (FolderRefused when the file is there).
WriteResult replace_file(const QString& path, const QByteArray& bytes);

// A file the user chose in a dialog (a photo, a shared recipe): as
// replace_file, through a temporary name of its own that no file in the
// user's folder has. A folder that takes no new file gives FolderRefused and
// the file stays as it was.
WriteResult write_chosen_file(const QString& path, const QByteArray& bytes);

// One of the two writes above, for code that is handed the choice.
using FileWrite = WriteResult (*)(const QString& path, const QByteArray& bytes);

// Kept for the command-line tool, whose files are named by its user.
inline WriteResult write_file_atomic(const QString& path, const QByteArray& bytes)
{
    return write_chosen_file(path, bytes);
}

// Copies a file that could not be read to a new file beside it, so that a
// save about to replace it cannot lose what it held: `path` + "." + the Unix
// time in seconds + ".unreadable", with "-2", "-3", ... before
// ".unreadable" when that name is taken. Returns the copy's path; empty when
// `path` is missing, is not a regular file (a FIFO, device, socket or folder
// is refused at once, never opened) or the copy failed, in which case no
// part of a copy is left. `path` itself is never changed.
QString keep_unreadable(const QString& path);

// What the user is told, once, after a save that first kept a copy of a
// file that could not be read whole (or whose reading dropped or changed
// something): `what` names the file ("作品册文件"), `copy` is the copy's path.
// The same words for every store.
QString kept_aside_text(const QString& what, const QString& copy);

// Reads a whole regular file of at most `limit` bytes; ok is false when it
// cannot be opened, is larger, or is not a regular file (FIFO, device,
// socket, directory), which is refused at once without waiting on it.
struct ReadResult {
    bool ok = false;
    bool too_large = false;
    QByteArray bytes;
};
ReadResult read_file_limited(const QString& path, qint64 limit);

// What tells one state of a file from another without reading it: its
// size, both times to the nanosecond where the file system keeps them (an
// edit in place moves them even when the size stays), and its identity (a
// file written anew and renamed over the old one is another inode).
struct FileStamp {
    bool found = false;
    qint64 size = 0;
    qint64 modified_ns = 0;
    qint64 changed_ns = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp file_stamp(const QString& path);
