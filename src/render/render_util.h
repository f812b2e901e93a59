#pragma once

#include "recipe/look.h"

#include <QColor>
#include <QString>
#include <QTransform>

// Helpers shared by the renderer's files.
namespace render_util {

// Colour text as the look stores it: an optional "#" and 3, 4, 6 or 8 hex
// digits, alpha last. `fallback` for anything else.
QColor parse_colour(const QString& text, const QColor& fallback);
QColor look_colour(const Look& look, const QString& key, const char* fallback);

// x' = a x + b y + e, y' = c x + d y + f.
inline QTransform affine(double a, double b, double c, double d, double e, double f)
{
    return QTransform(a, c, b, d, e, f);
}

inline double num(const Look& look, const char* key, double fallback)
{
    return look_number(look, QString::fromLatin1(key), fallback);
}

} // namespace render_util
