#pragma once

#include <QByteArray>

// Image data streams for the codec's tests, built with zlib.

// The image data of `png` inflated: exactly the filtered rows, for a file
// written by an ordinary encoder; empty when it does not inflate.
QByteArray rows_of(const QByteArray& png);

// `png` with its image data replaced by one zlib stream of its rows and
// then `zero_mib` MiB of zeros, closed by a final block and the checksum,
// or, with `garbage`, followed by bytes that do not inflate.
QByteArray with_more_data(const QByteArray& png, int zero_mib, bool garbage);
