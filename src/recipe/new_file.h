#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Writes `bytes` into the folder `dir` under the first of `name(0)`,
// `name(1)`, ... (at most `tries` names) that is free, never replacing a
// file that is there: the text goes to a hidden temporary file beside it,
// is flushed to disk and then renamed, so the file appears whole or not at
// all. The file is an ordinary one (readable by all, writable by its owner).
// Returns the absolute path written, or an empty text on failure.
QString write_new_file(const QString& dir, const QByteArray& bytes, const std::function<QString(int)>& name,
                       int tries = 1000);
