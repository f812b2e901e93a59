#include "render/pixel_work.h"

#include "recipe/look.h"
#include "recipe/mark.h"
#include "render/portrait_renderer.h"
#include "render/stamp.h"

namespace {

// The mark as the rasteriser reads it, as far as its cost depends on it.
StampMark shape_of(const Mark& mark)
{
    StampMark s;
    s.tool = ink_tool(mark.tool());
    s.radius = mark.radius(4);
    s.mosaic = mark.mosaic(1);
    s.feather = mark.feather(0);
    s.mirror = mark.mirror();
    s.points = std::span<const QPointF>(mark.points().constData(), size_t(mark.points().size()));
    return s;
}

long long marks_work(const QList<Mark>& marks, bool edge)
{
    long long work = 0;
    bool any = false;
    for (const Mark& mark : marks) {
        if (mark.edge() != edge)
            continue;
        any = true;
        work += stamp_work(shape_of(mark));
    }
    // The image handed on as a texture, or masked and then handed on.
    constexpr long long IMAGE = INK_WIDTH * INK_HEIGHT;
    return any ? work + (edge ? IMAGE : IMAGE / 4) : 0;
}

} // namespace

namespace pixel_work {

long long of_ink(const QList<Mark>& marks)
{
    return marks_work(marks, false);
}

long long of_outline(const QList<Mark>& marks)
{
    return marks_work(marks, true);
}

long long of_look(const Look& look, QSize size)
{
    long long work = 0;
    for (const QString& key : look.ink_layers()) {
        const QList<Mark>& marks = look.marks(key);
        work += of_ink(marks) + of_outline(marks);
    }
    // Every layer of the order and "visual", each painted and laid over the
    // target: about a quarter of a unit a pixel.
    const long long pixels = (long long)std::max(0, size.width()) * std::max(0, size.height());
    return work + (ORDER.size() + 1) * pixels / 4;
}

} // namespace pixel_work
