#pragma once

#include <QHash>
#include <QImage>
#include <QString>

// Silhouettes of the parts the portrait draws in code (rear leaves, lashes,
// glasses, stickers), at their default parameters and in
// register with the 800 x 660 artwork, so a custom outline can be traced from
// them. `gift_dir` holds the sticker SVGs. Keys are the file names.
QHash<QString, QImage> draw_contours(const QString& gift_dir, QString* error);
