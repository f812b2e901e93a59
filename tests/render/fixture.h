#pragma once

#include "recipe/look.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QTemporaryDir>

// A small asset folder of generated artwork, in register with the 400 x 330
// model canvas at twice its resolution, that the renderer is pointed at while
// the fixture lives. Every layer is a block of its own colour so a test can
// tell by one pixel which layer shows there.
class Fixture {
public:
    Fixture();
    ~Fixture();
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    QString root() const { return dir.path(); }
    // Writes assets/<name>.png.
    void write(const QString& name, const QImage& image) const;

    // Colour of a layer block (artwork name without extension).
    static QColor colour(const QString& name);
    // Colour of a hair file of the default form at a hue stop (165 for the base file).
    static QColor hair_colour(int stop);
    static QColor hair_grey();

    // Model-space areas of the fixture blocks.
    static QRectF area(const QString& name);
    static const QRectF BACK_HAIR;
    static const QRectF FRINGE;
    static const QRectF BACK_HAIR_TRANSLUCENT; // alpha 200 inside the back hair
    // Colours of the legs, of the lower garments, and of the legs' and
    // trousers' end pieces.
    static const QColor LEG, GARMENT, END;

private:
    QTemporaryDir dir;
};

// An 800 x 660 transparent image with model-space rectangles filled.
QImage blocks(const QList<QPair<QRectF, QColor>>& rects);

// Hides every layer but `keep` (ORDER keys).
Look only(const QStringList& keep, Look look = {});

// Compares two images; on a difference writes both under the temporary
// folder and reports where. Use as QVERIFY2(same_image(...).isEmpty(), ...).
QString image_difference(const QImage& actual, const QImage& expected, const QString& name);

#define COMPARE_IMAGES(actual, expected, name)                                                        \
    do {                                                                                               \
        const QString difference_ = image_difference((actual), (expected), (name));                    \
        QVERIFY2(difference_.isEmpty(), qPrintable(difference_));                                      \
    } while (false)

// The pixels of `region` are the same in both.
bool region_equal(const QImage& a, const QImage& b, const QRect& region);

// Widget pixel of a model point for a renderer look at `size`.
QPoint model_pixel(QPointF model, QSize size, double zoom = 1.0);
