#pragma once

// Ink-heavy looks the ink benchmarks share.
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/mark.h"
#include "recipe/recipe_png.h"

#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <cmath>

// A stroke as a hand draws it: points two or three units apart.
inline QList<QPointF> stroke(QRandomGenerator& rng, int n)
{
    QList<QPointF> points;
    QPointF at(rng.bounded(400), rng.bounded(330));
    double heading = rng.bounded(6.283);
    for (int i = 0; i < n; ++i) {
        heading += rng.bounded(0.6) - 0.3;
        at += QPointF(std::cos(heading), std::sin(heading)) * 2.5;
        if (at.x() < 0 || at.x() > 400 || at.y() < 0 || at.y() > 330)
            heading += 3.1416;
        points << QPointF(std::round(at.x()), std::round(at.y()));
    }
    return points;
}

// Points anywhere on the canvas: every segment crosses much of it.
inline QList<QPointF> scattered(QRandomGenerator& rng, int n)
{
    QList<QPointF> points;
    for (int i = 0; i < n; ++i)
        points << QPointF(rng.bounded(400), rng.bounded(330));
    return points;
}

inline Mark brush(QRandomGenerator& rng, int n, bool mirror, int radius = 16)
{
    Mark m;
    m.set_tool(QStringLiteral("画笔"));
    m.set_color(QStringLiteral("#e686a3ff"));
    m.set_radius(radius);
    m.set_mirror(mirror);
    m.set_mosaic(1);
    m.set_feather(0);
    m.set_points(stroke(rng, n));
    return m;
}

// Two layers of 1000 long strokes at the default brush: as many points as
// the recipe's size limit lets two layers hold, drawn as a hand draws or
// scattered over the canvas.
inline Look longest_strokes_look(int& points_per_mark, bool scatter)
{
    for (points_per_mark = 900;; points_per_mark -= 20) {
        Look look;
        quint32 seed = 21;
        for (const QString& layer : {QStringLiteral("face"), QStringLiteral("cloth")}) {
            QRandomGenerator rng(seed++);
            QList<Mark> marks;
            for (int i = 0; i < 1000; ++i) {
                Mark m = brush(rng, points_per_mark, !scatter && i % 2 == 0, 4);
                if (scatter)
                    m.set_points(scattered(rng, points_per_mark));
                marks << m;
            }
            look.set_marks(layer, marks);
        }
        if (json_text(recipe(look)).size() <= recipe_png::MAX_RECIPE && valid(recipe(look)))
            return look;
    }
}

// The soft heavy look: 1000 brush marks of 98 points scattered over the
// canvas on one layer, radius 18, feather 80, every one mirrored (about
// 0.96 MiB of recipe, valid). Few points, but every segment crosses much of
// the canvas in soft dabs of the largest radius.
inline Look soft_heavy_look()
{
    Look look;
    QRandomGenerator rng(31);
    QList<Mark> marks;
    for (int i = 0; i < 1000; ++i) {
        Mark m = brush(rng, 0, true, 18);
        m.set_feather(80);
        m.set_points(scattered(rng, 98));
        marks << m;
    }
    look.set_marks(QStringLiteral("face"), marks);
    return look;
}
