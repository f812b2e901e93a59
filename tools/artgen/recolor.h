#pragma once

#include <QColor>
#include <QImage>

// The hue the hair artwork is drawn in; every other stop is this drawing
// recoloured.
inline constexpr int BASE_HUE = 165;

// The hair's main fill as drawn: every other tone of the drawing is read as
// a step from it (darker for shading and line work, whiter for highlights).
inline constexpr QRgb BASE_FILL = 0xff8edbc8;

// A drawn colour as a step from the main fill: `depth` is the share of the
// fill's brightness it keeps (1 for the fill and anything lighter), `white`
// how far it has gone towards white (0 for the fill and anything more
// saturated).
struct Tone {
    double depth;
    double white;
};
Tone tone_of(QColor drawn);

// The drawing at a hue stop: the main fill becomes the pure colour of `hue`
// (HSV hue, 100 %, 100 %), every other tone the same step from it. Mixing
// two neighbouring stops, the grey file and a brightness factor then gives
// exactly the colour asked for, wherever the hair shows its fill. Alpha is
// kept exactly, so every stop has the same used rect.
QImage hue_stop(const QImage& image, int hue);

// The grey file: the main fill white, the other tones the same steps as
// greys. On white hair a highlight cannot be lighter than the fill, so it
// shows as a pale band instead.
QImage grey_stop(const QImage& image);
