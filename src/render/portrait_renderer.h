#pragma once

#include "recipe/look.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>
#include <functional>

class QPainter;

// Paints one look into any QPainter target of any size. Knows nothing of
// widgets, so it runs headless in tests, benchmarks and pinbloom-tool.
// It never changes the look it was handed; its caches only save work.
class PortraitRenderer {
public:
    PortraitRenderer();
    virtual ~PortraitRenderer();
    PortraitRenderer(const PortraitRenderer&) = delete;
    PortraitRenderer& operator=(const PortraitRenderer&) = delete;

    // Fields set by the hosts; ask for a repaint after changing any of them.
    Look look;
    bool background = true;
    QString mask_key;
    QString nodes_for;
    QList<QPair<int, int>> selected_nodes; // (edge-mark index, vertex index)
    QString custom_key = QStringLiteral("fringe");
    bool custom_axis = false;
    bool custom_points = false;
    QList<QPointF> custom_preview; // part space
    bool preview_mirror = false;
    QList<QPointF> selection_loop; // model space

    // The whole repaint pipeline into `painter`, for a target of `size` pixels.
    void paint(QPainter& painter, QSize size);
    // The same pipeline into a new transparent premultiplied image.
    QImage render_image(QSize size);

    QTransform base_transform(QSize size) const;
    QPointF model_point(QPointF widget_point, QSize size) const;
    QTransform layer_transform(const QString& key) const;
    QTransform limb_transform(const QString& key) const;
    QRectF part_rect(const QString& key) const;
    QTransform part_transform(const QString& key) const;
    // The layer order of the current look ("lashFront" applied).
    QStringList layer_order() const;

    // Hair handles in model space; empty until the layer has been painted.
    QList<QPointF> hair_handles(const QString& key) const;
    QHash<QString, QList<QPointF>> base_handle_positions;

    // Called when the renderer needs one more repaint after the next frame
    // (the outline pass rendered new masks). May be empty.
    std::function<void()> request_repaint;
};
