#pragma once

#include <QColor>
#include <QImage>

// The hue the hair artwork is drawn in; every other stop is this drawing
// recoloured.
inline constexpr int BASE_HUE = 165;

// Perceptual lightness (OKLab L, 0 to 1) of an opaque colour.
double lightness(QColor c);

// The hair's main fill as drawn: the tone every stop is fitted to.
inline constexpr QRgb BASE_FILL = 0xff8edbc8;

// Turns every colour of `image` by (hue - BASE_HUE) degrees and raises its
// saturation so that the main fill reads as the colour at that hue (BASE_HUE
// itself gives the drawn hue at full saturation), keeping alpha exactly, so
// the result has the same used rect. Lightness is pulled part of the way back
// to the original so neighbouring stops cross-fade without a bright or dark
// band (pure HSV turns make yellow glow and blue sink); where the hue cannot
// be that light at that saturation, all tones are darkened alike.
QImage rotate_hue(const QImage& image, int hue);

// The same picture without saturation, at the original perceptual lightness.
QImage desaturate(const QImage& image);
