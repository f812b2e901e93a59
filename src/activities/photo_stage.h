#pragma once

#include "recipe/look.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <memory>

// A figure or a sticker on the photo stage. A sticker has a key; a figure
// has a look.
struct CastItem {
    Look look;
    QString sticker;
    QPointF pos;
    double scale = 0.54;
    bool is_sticker() const { return !sticker.isEmpty(); }
    // The item's picture at its size on the stage, kept across page rebuilds
    // so a new selection does not render every figure again.
    std::shared_ptr<QImage> picture = std::make_shared<QImage>();
};

// A sticker key and its label, or a backdrop name and its colour.
struct Named {
    QString key;
    QString text;
};

// The photo stage: its cast in stacking order, bottom first, each at its
// centre in units of the stage (0 to 1 across and down) and its size as a
// share of the stage's span, the selected item and the backdrop. Kept for
// the run only. No widgets.
class PhotoStage {
public:
    static const QList<Named> STICKERS;    // key, label
    static const QList<Named> BACKGROUNDS; // name, colour
    static QColor backdrop_colour(const QString& name);
    static QString sticker_label(const QString& key);

    const QList<CastItem>& cast() const { return cast_; }
    // The selected item's index, -1 for none.
    int selected() const { return selected_; }
    void select(int index);
    const QString& backdrop() const { return backdrop_; }
    void set_backdrop(const QString& name) { backdrop_ = name; }

    // A figure joins at the next of six places, selected.
    void add_cast(const Look& look);
    // A sticker joins at the upper right, small, selected.
    void add_sticker(const QString& key);
    // Removes the selected item; the selection moves to the one now at its
    // place, or the last.
    void remove_selected();
    void move(int index, QPointF pos);
    void set_scale(int index, double scale);

private:
    QList<CastItem> cast_;
    int selected_ = -1;
    QString backdrop_ = QStringLiteral("画纸");
};
