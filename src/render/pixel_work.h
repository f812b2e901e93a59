#pragma once

#include <QList>
#include <QSize>

class Look;
class Mark;

// How much pixel work drawing something of a look takes, reckoned from the
// look alone (nothing is drawn), so that a host can choose between drawing
// at once and drawing beside the interface thread. The unit is about one
// soft ink pixel blended: roughly a nanosecond on one core of this kind of
// machine. Estimates lean high (a pixel that has nothing left to change is
// still counted), so that what is judged quick is quick. Counting is cheap:
// a pass over the points, no roots or divisions.
namespace pixel_work {

// A layer's ink rasterised whole from an empty image: the dabs of every
// brush walk times their area (a soft dab costs far more than a full one,
// which is gathered as bits), the box of every fill, each pass of a
// mirrored mark; edge marks are passed over.
long long of_ink(const QList<Mark>& marks);

// A layer's custom outline from nothing: the mask stamped from its edge
// marks and one masking of its artwork; 0 without edge marks.
long long of_outline(const QList<Mark>& marks);

// Everything a renderer that has its artwork loaded does to draw `look`
// into `size` pixels when none of it was drawn before: the ink and outline
// of every layer, and every layer's painting at that size.
long long of_look(const Look& look, QSize size);

// What a new renderer adds the first time it draws: it loads and prepares
// its artwork (about 60 ms here, whatever the size).
inline constexpr long long NEW_RENDERER = 60'000'000;

// Work up to this is done at once: a few milliseconds. Anything more is
// drawn beside the interface thread.
inline constexpr long long AT_ONCE = 3'000'000;
inline bool at_once(long long work)
{
    return work <= AT_ONCE;
}

} // namespace pixel_work
