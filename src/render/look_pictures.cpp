#include "render/look_pictures.h"

#include "core/executor.h"
#include "render/portrait_renderer.h"

#include <mutex>
#include <utility>
#include <vector>

QImage draw_picture(PortraitRenderer& renderer, const PictureAsk& ask)
{
    renderer.look = ask.look;
    renderer.background = ask.background;
    QImage image = renderer.settled_image(ask.pixels);
    if (!ask.crop.isEmpty())
        image = image.copy(ask.crop);
    image.setDevicePixelRatio(ask.dpr);
    return image;
}

// The renderers not drawing now, shared with the pictures on their way so
// that each takes one and gives it back.
struct LookPictures::Renderers {
    std::mutex lock;
    std::vector<std::unique_ptr<PortraitRenderer>> idle;

    std::unique_ptr<PortraitRenderer> take()
    {
        std::lock_guard<std::mutex> hold(lock);
        if (idle.empty())
            return std::make_unique<PortraitRenderer>();
        std::unique_ptr<PortraitRenderer> r = std::move(idle.back());
        idle.pop_back();
        return r;
    }
    void give(std::unique_ptr<PortraitRenderer> r)
    {
        std::lock_guard<std::mutex> hold(lock);
        idle.push_back(std::move(r));
    }
};

LookPictures::LookPictures(int at_once, QObject* parent)
    : QObject(parent), at_once_(std::max(1, at_once)), renderers_(std::make_shared<Renderers>())
{
}

LookPictures::~LookPictures()
{
    // A picture that ends while this waits (or that this wait draws itself,
    // as a waiting thread may) hands nothing over.
    *gone_ = true;
    waiting_.clear();
    const QHash<quint64, QFuture<QImage>> drawing = std::exchange(drawing_, {});
    for (QFuture<QImage> work : drawing)
        work.waitForFinished();
}

void LookPictures::draw(PictureAsk ask, QObject* context, std::function<void(const QImage&)> done)
{
    waiting_.append({std::move(ask), context, std::move(done)});
    start_next();
}

void LookPictures::start_next()
{
    while (running_ < at_once_ && !waiting_.isEmpty()) {
        Job job = waiting_.takeFirst();
        // Gone before its turn: never drawn.
        if (!job.context)
            continue;
        ++running_;
        QFuture<QImage> work = executor::beside([renderers = renderers_, ask = std::move(job.ask)] {
            std::unique_ptr<PortraitRenderer> renderer = renderers->take();
            QImage picture = draw_picture(*renderer, ask);
            renderers->give(std::move(renderer));
            return picture;
        });
        const quint64 id = ++next_id_;
        drawing_.insert(id, work);
        // Handed over in a turn of its own, never inside draw(): a picture
        // may end before its continuation is attached, which then runs at
        // once.
        work.then(this, [this, gone = gone_, id, context = job.context,
                         done = std::move(job.done)](const QImage& picture) {
            QMetaObject::invokeMethod(
                this,
                [this, gone, id, context, done, picture] {
                    if (*gone)
                        return;
                    drawing_.remove(id);
                    --running_;
                    if (context && done)
                        done(picture);
                    start_next();
                },
                Qt::QueuedConnection);
        });
    }
}
