#include "render/ink.h"

#include "geometry/polygon.h"
#include "render/canvas.h"
#include "render/outline_pass.h"
#include "render/portrait_renderer.h"
#include "render/render_util.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

quint64 mix(quint64 h, quint64 v)
{
    h ^= v;
    h *= 0xff51afd7ed558ccdull;
    return h ^ (h >> 29);
}

quint64 hash_points(const QList<QPointF>& points)
{
    quint64 h = 0x9e3779b97f4a7c15ull ^ quint64(points.size());
    for (const QPointF& p : points) {
        quint64 x, y;
        const double px = p.x(), py = p.y();
        std::memcpy(&x, &px, 8);
        std::memcpy(&y, &py, 8);
        h = mix(mix(h, x), y);
    }
    return h;
}

// `known` is the colour read from `known_text` before; reading colour text
// costs more than the rest of the mark, and it rarely changes.
StampMark settings_of(const Mark& mark, const QString& text, const QString* known_text, QRgb known)
{
    StampMark s;
    s.tool = ink_tool(mark.tool());
    s.color = known_text && *known_text == text
                  ? known
                  : render_util::parse_colour(text, QColor(0, 0, 0)).rgba();
    s.radius = mark.radius(4);
    s.mosaic = mark.mosaic(1);
    s.feather = mark.feather(0);
    s.mirror = mark.mirror();
    return s;
}

quint64 hash_settings(const StampMark& s, quint64 points_hash)
{
    Hasher h;
    h.add(int(s.tool));
    h.add(quint64(s.color));
    h.add(s.radius);
    h.add(s.mosaic);
    h.add(s.feather);
    h.add(int(s.mirror));
    h.add(points_hash);
    return h.value();
}

bool same_settings(const StampMark& a, const StampMark& b)
{
    return a.tool == b.tool && a.color == b.color && a.radius == b.radius && a.mosaic == b.mosaic &&
           a.feather == b.feather && a.mirror == b.mirror;
}

StampMark with_points(const StampMark& settings, const QList<QPointF>& points)
{
    StampMark m = settings;
    m.points = std::span<const QPointF>(points.constData(), size_t(points.size()));
    return m;
}

// `longer` starts with every point of `shorter`.
bool extends(const QList<QPointF>& longer, const QList<QPointF>& shorter)
{
    if (longer.size() <= shorter.size())
        return false;
    return std::equal(shorter.begin(), shorter.end(), longer.begin(), geometry::same_point);
}

} // namespace

void InkLayer::draw_newest(const Seen& newest)
{
    const StampMark m = with_points(newest.settings, newest.points);
    image = base;
    if (newest.settings.mirror && !fills_polygon(m)) {
        // Kept so that points added to this stroke are dabbed onto it before
        // its mirror image is laid over again.
        unmirrored = base;
        stamp(unmirrored, m, false);
        image = unmirrored;
        stamp(image, m, true);
    } else {
        unmirrored = QImage();
        stamp_mark(image, m);
    }
}

const Texture* InkLayer::update(const QList<Mark>& marks)
{
    std::vector<Seen> now;
    now.reserve(size_t(marks.size()));
    for (const Mark& mark : marks) {
        if (mark.edge())
            continue;
        Seen s;
        const size_t i = now.size();
        s.color_text = mark.color();
        const bool before = i < seen.size();
        s.settings = settings_of(mark, s.color_text, before ? &seen[i].color_text : nullptr,
                                 before ? seen[i].settings.color : 0);
        s.points = mark.points();
        if (i < seen.size() && seen[i].points.constData() == s.points.constData() &&
            seen[i].points.size() == s.points.size())
            s.points_hash = seen[i].points_hash;
        else
            s.points_hash = hash_points(s.points);
        s.hash = hash_settings(s.settings, s.points_hash);
        now.push_back(std::move(s));
    }

    size_t same = 0;
    while (same < now.size() && same < seen.size() && now[same].hash == seen[same].hash)
        ++same;
    if (same == now.size() && same == seen.size())
        return texture.get();

    if (now.empty()) {
        seen.clear();
        image = base = unmirrored = QImage();
        base_ok = false;
        texture.reset();
        return nullptr;
    }

    Seen& newest = now.back();
    const StampMark m = with_points(newest.settings, newest.points);
    const auto rebuild = [&] {
        ++rebuild_count;
        base = new_ink_image();
        std::vector<StampMark> below;
        below.reserve(now.size() - 1);
        for (size_t i = 0; i + 1 < now.size(); ++i)
            below.push_back(with_points(now[i].settings, now[i].points));
        stamp_marks(base, below);
        base_ok = true;
        draw_newest(newest);
    };
    if (now.size() == seen.size() && same == now.size() - 1) {
        const Seen& before = seen.back();
        const bool grown = same_settings(newest.settings, before.settings) && !fills_polygon(m) &&
                           extends(newest.points, before.points);
        if (grown && !newest.settings.mirror) {
            stamp_dabs_from(image, m, false, size_t(before.points.size()));
        } else if (grown && !unmirrored.isNull()) {
            stamp_dabs_from(unmirrored, m, false, size_t(before.points.size()));
            image = unmirrored;
            stamp(image, m, true);
        } else if (base_ok) {
            draw_newest(newest);
        } else {
            rebuild();
        }
    } else if (now.size() == seen.size() + 1 && same == seen.size()) {
        // A new mark on top of unchanged ones.
        base = seen.empty() ? new_ink_image() : image;
        base_ok = true;
        draw_newest(newest);
    } else if (now.size() + 1 == seen.size() && same == now.size() && base_ok) {
        // The newest mark taken away (a stroke undone): the image below it
        // was kept. What lies below the new newest is not.
        image = base;
        base_ok = false;
        unmirrored = QImage();
    } else {
        rebuild();
    }
    seen = std::move(now);
    texture = make_texture(image, QString());
    return texture.get();
}

bool InkLayer::likely_rebuild(const QList<Mark>& marks) const
{
    qsizetype below = -1; // marks under the newest
    for (const Mark& mark : marks)
        below += mark.edge() ? 0 : 1;
    if (below <= 0)
        return false;
    if (size_t(below) > seen.size())
        return true;
    size_t i = 0;
    for (const Mark& mark : marks) {
        if (mark.edge())
            continue;
        if (i == size_t(below))
            break;
        if (seen[i].points.constData() != mark.points().constData() ||
            seen[i].points.size() != mark.points().size())
            return true;
        ++i;
    }
    return false;
}

qsizetype InkLayer::points_in(const QList<Mark>& marks)
{
    qsizetype n = 0;
    for (const Mark& mark : marks)
        n += mark.points().size();
    return n;
}

// ---- Ink made beside the interface thread --------------------------------

// Layers a worker makes, each from a share of its marks into an InkLayer of
// its own; nothing in here is touched by the renderer's thread until `done`.
struct PortraitRenderer::InkBatch {
    struct Layer {
        QString key;
        QList<Mark> marks;
        InkLayer made;
    };
    std::vector<Layer> layers;
    int generation = 0;
    // Whoever claims the batch first makes it: the worker, or finish_ink
    // when the worker has not begun (it then only waits).
    std::atomic<bool> claimed{false};
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool taken = false; // by the renderer; its thread only

    void make()
    {
        // Side by side, as prepare_ink does.
        QtConcurrent::blockingMap(layers, [](Layer& layer) { layer.made.update(layer.marks); });
        std::lock_guard<std::mutex> hold(lock);
        done = true;
        finished.notify_all();
    }
    // Makes it here unless a worker has begun, then waits until it is done.
    void finish()
    {
        if (!claimed.exchange(true)) {
            make();
            return;
        }
        std::unique_lock<std::mutex> hold(lock);
        finished.wait(hold, [this] { return done; });
    }
};

// Carries a finished batch back to the renderer's thread as a queued call,
// until the renderer closes it on its way out.
struct PortraitRenderer::InkMailbox {
    std::mutex lock;
    std::unique_ptr<QObject> receiver; // lives on the renderer's thread

    void post(std::function<void()> call)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (receiver)
            QMetaObject::invokeMethod(receiver.get(), std::move(call), Qt::QueuedConnection);
    }
    void close()
    {
        std::lock_guard<std::mutex> hold(lock);
        // Deleting it drops the calls still queued for it.
        receiver.reset();
    }
};

namespace {

// A shared list is the same list; only when the shares differ are the marks compared.
bool same_marks(const QList<Mark>& a, const QList<Mark>& b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

void PortraitRenderer::make_ink_beside(const std::vector<std::pair<QString, QList<Mark>>>& layers)
{
    if (!ink_mailbox) {
        ink_mailbox = std::make_shared<InkMailbox>();
        ink_mailbox->receiver = std::make_unique<QObject>();
    }
    auto batch = std::make_shared<InkBatch>();
    batch->generation = ++ink_generation;
    for (const auto& [key, marks] : layers) {
        batch->layers.push_back({key, marks, InkLayer()});
        ink_waiting.insert(key, {batch->generation, marks, batch});
    }
    QThreadPool::globalInstance()->start(
        [batch, mailbox = ink_mailbox, starts = ink_worker_starts, this] {
            if (starts)
                starts();
            if (batch->claimed.exchange(true))
                return;
            batch->make();
            // Runs on the renderer's thread, so `this` is alive: the mailbox
            // is closed before the renderer goes.
            mailbox->post([batch, this] { take_ink(batch); });
        });
}

void PortraitRenderer::take_ink(const std::shared_ptr<InkBatch>& batch)
{
    if (batch->taken)
        return;
    batch->taken = true;
    bool took = false;
    for (InkBatch::Layer& layer : batch->layers) {
        const auto it = ink_waiting.find(layer.key);
        // Handed out again since, or stopped waiting for.
        if (it == ink_waiting.end() || it->generation != batch->generation)
            continue;
        ink_waiting.erase(it);
        if (!same_marks(look.marks(layer.key), layer.marks))
            continue;
        ink_cache[layer.key] = std::move(layer.made);
        took = true;
    }
    if (took) {
        // The outline sources paint this ink too: hand them the look again.
        outline_pass->signature = 0;
        if (request_repaint)
            request_repaint();
    }
    if (!ink_pending() && ink_pending_changed)
        ink_pending_changed();
}

void PortraitRenderer::finish_ink()
{
    std::vector<std::shared_ptr<InkBatch>> batches;
    for (const InkWaiting& waiting : std::as_const(ink_waiting))
        if (std::find(batches.begin(), batches.end(), waiting.batch) == batches.end())
            batches.push_back(waiting.batch);
    for (const auto& batch : batches) {
        batch->finish();
        take_ink(batch);
    }
}

void PortraitRenderer::close_ink_mailbox()
{
    if (ink_mailbox)
        ink_mailbox->close();
}

void PortraitRenderer::prepare_ink()
{
    // An outline source paints its owner's ink (see draw_ink).
    if (mask_owner)
        return;
    // Below this many points a rebuild takes a few milliseconds: not worth
    // handing out.
    constexpr qsizetype SPREAD = 20000;
    // Beyond this many points the rebuilds may take longer than a frame or two.
    constexpr qsizetype BESIDE = 100000;
    struct Job {
        QString key;
        InkLayer* layer;
        QList<Mark> marks;
    };
    std::vector<Job> jobs;
    qsizetype points = 0;
    const bool was_pending = ink_pending();
    // What is being made for marks the look no longer holds is dropped when
    // it comes.
    const QStringList keys = look.ink_layers();
    for (const QString& key : ink_waiting.keys())
        if (!keys.contains(key))
            ink_waiting.remove(key);
    for (const QString& key : keys) {
        const QList<Mark>& marks = look.marks(key);
        if (const auto it = ink_waiting.constFind(key); it != ink_waiting.constEnd()) {
            if (same_marks(marks, it->marks))
                continue;
            ink_waiting.erase(it);
        }
        InkLayer& layer = ink_cache[key];
        if (!layer.likely_rebuild(marks))
            continue;
        jobs.push_back({key, &layer, marks});
        points += InkLayer::points_in(marks);
    }
    if (ink_beside && points >= BESIDE) {
        std::vector<std::pair<QString, QList<Mark>>> beside;
        for (const Job& job : jobs)
            beside.emplace_back(job.key, job.marks);
        make_ink_beside(beside);
        jobs.clear();
    }
    if (was_pending != ink_pending() && ink_pending_changed)
        ink_pending_changed();
    if (jobs.size() < 2 || points < SPREAD)
        return;
    // Each job has its own layer and its own share of the marks, which are
    // only read.
    QtConcurrent::blockingMap(jobs, [](Job& job) { job.layer->update(job.marks); });
}

void PortraitRenderer::draw_ink(Canvas& canvas, const QString& key)
{
    // An outline source holds a copy of its owner's look: it uses the owner's
    // kept ink, so the same marks are not rasterised twice and the owner's
    // painted step, with the same ink texture in its hash, can be borrowed.
    PortraitRenderer& owner = mask_owner ? *mask_owner : *this;
    // Being made beside: painted once it is ready.
    if (owner.ink_waiting.contains(key))
        return;
    const Texture* ink = owner.ink_cache[key].update(look.marks(key));
    if (ink)
        canvas.draw_texture(*ink, QRectF(0, 0, INK_WIDTH, INK_HEIGHT));
}
