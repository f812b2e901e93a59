#pragma once

#include "recipe/look.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>

class PortraitRenderer;

// A picture of a look: the look drawn whole, settled, `pixels` large (with
// its background or without), then cut to `crop` unless that is empty, and
// marked for the pixel ratio `dpr`.
struct PictureAsk {
    Look look;
    QSize pixels;
    bool background = false;
    QRect crop;
    qreal dpr = 1;
};

// The picture `ask` describes, drawn by `renderer` here and now.
QImage draw_picture(PortraitRenderer& renderer, const PictureAsk& ask);

// Pictures of looks drawn beside the interface thread, on the executor's
// pixel pool, each by one of a few renderers kept for them (a renderer keeps the
// artwork it loaded and the ink it made, so it is used again rather than
// made anew). At most `at_once` pictures are drawn at a time; the others
// wait in the order they were asked for, and one whose context has gone by
// its turn is never drawn. A picture is the one draw_picture makes.
class LookPictures : public QObject {
    Q_OBJECT
public:
    explicit LookPictures(int at_once = 2, QObject* parent = nullptr);
    // Waits for the pictures being drawn; those still waiting are dropped.
    ~LookPictures() override;

    // Draws the picture; `done` gets it on this object's thread, unless
    // `context` has gone by then.
    void draw(PictureAsk ask, QObject* context, std::function<void(const QImage&)> done);
    // Pictures asked for and not yet handed over or dropped.
    int pending() const { return int(waiting_.size()) + running_; }

private:
    struct Job {
        PictureAsk ask;
        QPointer<QObject> context;
        std::function<void(const QImage&)> done;
    };
    struct Renderers;
    void start_next();

    const int at_once_;
    std::shared_ptr<Renderers> renderers_;
    QList<Job> waiting_;
    int running_ = 0;
    // The pictures being drawn, waited for when this object goes.
    quint64 next_id_ = 0;
    QHash<quint64, QFuture<QImage>> drawing_;
    const std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};
