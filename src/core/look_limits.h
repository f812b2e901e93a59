#pragma once

#include "recipe/look.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>

// What every edit keeps the look within, so that the editor only ever holds
// a look that `valid` accepts and whose recipe the import reads back.
namespace look_limits {

inline constexpr int MARKS = 1000;   // marks in one layer's list
inline constexpr int POINTS = 8192;  // points of one mark
inline constexpr double COORD = 2048; // largest |x| and |y| of a point
// The import's limit on a recipe's text.
inline constexpr qint64 RECIPE_BYTES = 16LL * 1024 * 1024;
// The most a new mark of the editor adds to the recipe, points aside.
inline constexpr qint64 MARK_BYTES = 512;
// The most one whole-number point within COORD adds: "[-2048,-2048],".
inline constexpr qint64 POINT_BYTES = 14;

// The nearest point within the coordinate range.
QPointF clamp(QPointF p);

// At least the size of the look's recipe text, and the exact size when the
// look is anywhere near RECIPE_BYTES (costs one write of the recipe then;
// far below it, a count of the marks and points is enough).
qint64 recipe_bytes(const Look& look);

// Why an edit stopped or was refused, shown once in the feedback label.
inline const QString MSG_MARKS = QStringLiteral("这一层已有 1000 笔，不能再添加新的一笔");
inline const QString MSG_POINTS = QStringLiteral("这一笔已有 8192 个点，不能再延长");
inline const QString MSG_SIZE = QStringLiteral("造型数据已接近 16 MiB 的上限，不能再添加");
inline const QString MSG_REFUSED = QStringLiteral("这个造型无法通过校验，编辑器保持原样");

// The room a growing edit (a stroke, an outline, inserted vertices) has left
// in the recipe: measured once when the edit begins, then counted down by
// what it adds, so a drag never writes the recipe again.
class Budget {
public:
    // From the size of the recipe when the edit begins.
    void begin(qint64 recipe_bytes) { left_ = RECIPE_BYTES - recipe_bytes; }
    void begin(const Look& look) { begin(recipe_bytes(look)); }
    // Takes `bytes` when they fit; false (and nothing taken) otherwise.
    bool take(qint64 bytes)
    {
        if (bytes > left_)
            return false;
        left_ -= bytes;
        return true;
    }

private:
    qint64 left_ = 0;
};

// Why the editor may not hold `look`: empty when it passes `valid` and its
// recipe fits the import, else the message naming the limit it breaks
// (MSG_REFUSED for any other rule of `valid`).
QString why_not(const Look& look);

// `why_not` kept between checks, so that a look that differs from the ones
// measured just before in a few keys or layers costs about those alone: it
// keeps, for each ink layer, a share of the last two lists it measured with
// what it found, and tells an unchanged list by its data, which no other
// list can take while that share holds it. Everything but "ink" is small
// and checked afresh each time.
class Gauge {
public:
    struct Measure {
        QString why;        // as why_not
        qint64 bytes = 0;   // the recipe's exact size when the look is valid
    };
    Measure measure(const Look& look);

private:
    struct Layer {
        QList<Mark> marks;  // the share that keeps the list's data its own
        bool valid = true;  // within MARKS, and every mark valid
        QString why;        // MSG_MARKS or MSG_POINTS when the layer breaks that limit
        qint64 bytes = 0;   // its text, "[...]"
    };
    const Layer& layer(const QString& key, const QList<Mark>& marks);
    QHash<QString, QList<Layer>> layers_;
};

} // namespace look_limits
