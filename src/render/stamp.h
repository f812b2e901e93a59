#pragma once

#include <QImage>
#include <QPointF>
#include <QRgb>
#include <QStringView>
#include <span>

// The ink rasteriser: one mark at a time into a 400 x 330 straight-alpha RGBA
// image (Format_RGBA8888), one pixel per model unit, pixel (x, y) covering the
// square from (x, y) to (x + 1, y + 1). Knows nothing of the look record.

inline constexpr int INK_WIDTH = 400;
inline constexpr int INK_HEIGHT = 330;

enum class InkTool { None, Brush, Lasso, Eraser, Hole };

// "画笔", "套索", "擦除", "挖孔"; None for any other text (such a mark draws nothing).
InkTool ink_tool(QStringView name);

// One mark as the rasteriser reads it; the defaults are those of an absent field.
struct StampMark {
    InkTool tool = InkTool::Brush;
    QRgb color = 0xff000000; // straight ARGB; the erasing tools ignore it
    double radius = 4;
    double mosaic = 1;
    double feather = 0;
    bool mirror = false;
    std::span<const QPointF> points;
};

// A fully transparent ink image.
QImage new_ink_image();

// Rasterises `mark` into `image` in place, its points mirrored to x -> 400 - x
// when `mirrored`. Lassos and holes of three or more points replace the pixels
// whose corner lies inside or on the polygon (even-odd); every other mark is
// a walk of round dabs.
void stamp(QImage& image, const StampMark& mark, bool mirrored);

// Only the dabs that the brush walk makes for the points from index `first`
// on (the segment into point `first` included). Stamping a brush mark and then
// its points from `first` after appending them gives exactly the image of
// stamping the longer mark at once. Lassos and holes of three or more points
// are not walks: they are not drawn by this.
void stamp_dabs_from(QImage& image, const StampMark& mark, bool mirrored, size_t first);

// The mark as a layer applies it: unmirrored, then mirrored when its "mirror" is on.
void stamp_mark(QImage& image, const StampMark& mark);

// Every mark in order, each as a layer applies it (stamp_mark): the same
// image, its rows shared out among a few threads from SHARED_STAMP_WORK of
// stamp_work on (below it the marks take a millisecond or so).
inline constexpr long long SHARED_STAMP_WORK = 1'000'000;
void stamp_marks(QImage& image, std::span<const StampMark> marks);
// While one that is `on` lives, stamp_marks on its thread hands no rows to
// helpers: work made beside the interface thread leaves them to it.
class StampAlone {
public:
    explicit StampAlone(bool on);
    ~StampAlone();
    StampAlone(const StampAlone&) = delete;
    StampAlone& operator=(const StampAlone&) = delete;

private:
    bool was;
};
// The same, the image's rows cut in `bands` bands laid one after another on
// this thread: the picture of any number of bands is that of one.
void stamp_marks_in_bands(QImage& image, std::span<const StampMark> marks, int bands);

// Whether a mark is drawn as a filled polygon rather than as dabs.
bool fills_polygon(const StampMark& mark);

// What stamp_mark(image, mark) costs, in the units of pixel_work.h (about
// one soft dab pixel blended), reckoned from the mark's settings and points
// alone: its dabs times their area for a walk, its box for a fill. An upper
// estimate, made in a pass over the points without a root or a division.
long long stamp_work(const StampMark& mark);
