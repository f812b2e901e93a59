#pragma once

#include <QImage>
#include <QString>

// Writes a group photo as PNG into `dir` under "OC-合影-" + the Unix time
// `msecs` in seconds with three fractional digits, "." written as "-", +
// ".png". Never replaces a file: a name already taken moves the time stamp
// on by a millisecond. The file appears whole or not at all. Returns the
// absolute path written, or an empty text on failure. Touches no widgets,
// so it runs beside the interface.
QString write_group_photo(const QImage& image, const QString& dir, qint64 msecs);

// The file name for a time stamp in milliseconds.
QString group_photo_name(qint64 msecs);
