/*
 * Turns a line of coordinates into points and points back into text, so test tables state contours
 * as strings and failures print them readably.
 */
#pragma once

#include <QMetaType>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <vector>

// Geometry fixtures written compactly: "x,y x,y ..." in, the same text out.
using Points = std::vector<QPointF>;
Q_DECLARE_METATYPE(Points)

inline Points pts(const char* text)
{
    Points out;
    for (const QString& pair :
         QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(QLatin1Char(','));
        out.emplace_back(xy.at(0).toDouble(), xy.at(1).toDouble());
    }
    return out;
}

inline QString show(const Points& points)
{
    QStringList parts;
    // arg() writes a double with six significant digits, so smaller differences vanish here.
    for (const QPointF& p : points)
        parts << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    return parts.join(QLatin1Char(' '));
}
