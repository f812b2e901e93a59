#pragma once

#include "recipe/look.h"

#include <QColor>
#include <QSize>

class QPainter;

// The colour a pattern is drawn in over `base`: darker on a light
// background, lighter on a dark one.
QColor pattern_ink(const QColor& base);

// The background pattern of look "bgTexture" over a widget of `size`
// pixels, under the painter's transform from widget to device pixels. The
// pattern belongs to the widget's pixels: neither the canvas scale nor the
// zoom moves it. "plain" (and any key it does not know) paints nothing.
void draw_pattern(QPainter& painter, const Look& look, QSize size);
