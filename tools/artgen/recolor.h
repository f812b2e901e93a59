#pragma once

#include <QColor>
#include <QImage>

// The hue the hair artwork is drawn in; every other stop is this drawing
// recoloured.
inline constexpr int BASE_HUE = 165;

// Perceptual lightness (OKLab L, 0 to 1) of an opaque colour.
double lightness(QColor c);

// Turns every colour of `image` by (hue - BASE_HUE) degrees, keeping alpha
// exactly, so the result has the same used rect. Lightness is pulled part of
// the way back to the original so neighbouring stops cross-fade without a
// bright or dark band (pure HSV turns make yellow glow and blue sink).
QImage rotate_hue(const QImage& image, int hue);

// The same picture without saturation, at the original perceptual lightness.
QImage desaturate(const QImage& image);
