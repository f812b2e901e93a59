#include "render/ink.h"

#include "core/executor.h"
#include "geometry/polygon.h"
#include "render/canvas.h"
#include "render/outline_pass.h"
#include "render/pixel_work.h"
#include "render/portrait_renderer.h"
#include "render/render_util.h"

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

InkLayer::Plan InkLayer::plan(const QList<Mark>& marks) const
{
    // The choices of update(), made the same way, marks told apart by their
    // settings and points rather than by hashes.
    std::vector<const Mark*> now;
    now.reserve(size_t(marks.size()));
    for (const Mark& mark : marks)
        if (!mark.edge())
            now.push_back(&mark);
    if (now.empty())
        return {};
    // The colour is told by its text, which costs no parse.
    const auto shape = [](const Mark& mark) {
        StampMark m;
        m.tool = ink_tool(mark.tool());
        m.radius = mark.radius(4);
        m.mosaic = mark.mosaic(1);
        m.feather = mark.feather(0);
        m.mirror = mark.mirror();
        m.points = std::span<const QPointF>(mark.points().constData(), size_t(mark.points().size()));
        return m;
    };
    const auto same_shape = [](const StampMark& a, const StampMark& b) {
        return a.tool == b.tool && a.radius == b.radius && a.mosaic == b.mosaic &&
               a.feather == b.feather && a.mirror == b.mirror;
    };
    const auto same_as = [&](const Mark& mark, const Seen& s) {
        const QList<QPointF>& p = mark.points();
        return same_shape(shape(mark), s.settings) && mark.color() == s.color_text &&
               ((p.constData() == s.points.constData() && p.size() == s.points.size()) ||
                p == s.points);
    };
    size_t same = 0;
    while (same < now.size() && same < seen.size() && same_as(*now[same], seen[same]))
        ++same;
    if (same == now.size() && same == seen.size())
        return {};
    const Mark& newest = *now.back();
    const StampMark m = shape(newest);
    const auto whole = [&] {
        long long work = 0;
        for (const Mark* mark : now)
            work += stamp_work(shape(*mark));
        return Plan{work, true, false};
    };
    if (now.size() == seen.size() && same == now.size() - 1) {
        const Seen& before = seen.back();
        const bool grown = same_shape(m, before.settings) && newest.color() == before.color_text &&
                           !fills_polygon(m) && extends(newest.points(), before.points);
        if (grown && (!m.mirror || !unmirrored.isNull())) {
            // The dabs from the last point drawn on; a mirrored stroke's
            // mirrored pass is laid again whole.
            StampMark tail = m;
            tail.mirror = false;
            tail.points = m.points.subspan(size_t(before.points.size()) - 1);
            StampMark pass = m;
            pass.mirror = false;
            return Plan{stamp_work(tail) + (m.mirror ? stamp_work(pass) : 0), false, true};
        }
        if (base_ok)
            return Plan{stamp_work(m), false, false};
        return whole();
    }
    if (now.size() == seen.size() + 1 && same == seen.size())
        return Plan{stamp_work(m), false, false};
    if (now.size() + 1 == seen.size() && same == now.size() && base_ok)
        return {};
    return whole();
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

    // `beside`: on a worker, whose stamping then leaves the row helpers to
    // the interface thread, which may be painting meanwhile.
    void make(bool beside)
    {
        // Side by side, as prepare_ink does; this runs on the pixel pool
        // itself, and fanning out there never waits on a helper that has
        // not begun.
        executor::each(layers, [beside](Layer& layer) {
            const StampAlone alone(beside);
            layer.made.update(layer.marks);
        });
        std::lock_guard<std::mutex> hold(lock);
        done = true;
        finished.notify_all();
    }
    // Makes it here unless a worker has begun, then waits until it is done.
    void finish()
    {
        if (!claimed.exchange(true)) {
            make(false);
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

void PortraitRenderer::make_ink_beside(std::vector<InkHandout> layers)
{
    auto batch = std::make_shared<InkBatch>();
    batch->generation = ++ink_generation;
    for (InkHandout& layer : layers) {
        ink_waiting.insert(layer.key, {batch->generation, layer.marks, batch, layer.whole});
        batch->layers.push_back({layer.key, layer.marks, std::move(layer.from)});
    }
    executor::beside(
        [batch, mailbox = beside_mailbox(), starts = ink_worker_starts, this] {
            if (starts)
                starts();
            if (batch->claimed.exchange(true))
                return;
            batch->make(true);
            // Runs on the renderer's thread, so `this` is alive: the mailbox
            // is closed before the renderer goes.
            mailbox->post([batch, this] { take_ink(batch); });
        });
}

const std::shared_ptr<PortraitRenderer::InkMailbox>& PortraitRenderer::beside_mailbox()
{
    if (!ink_mailbox) {
        ink_mailbox = std::make_shared<InkMailbox>();
        ink_mailbox->receiver = std::make_unique<QObject>();
    }
    return ink_mailbox;
}

QObject* PortraitRenderer::beside_context()
{
    return beside_mailbox()->receiver.get();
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

bool PortraitRenderer::ink_pending() const
{
    if (!ink_waiting.isEmpty())
        return true;
    for (const EdgeImage& entry : edge_images)
        if (entry.pending)
            return true;
    return false;
}

void PortraitRenderer::finish_ink()
{
    finish_masks();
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
    // Below this much work the layers are not worth handing to helpers.
    constexpr long long SPREAD = 1'000'000;
    struct Job {
        QString key;
        InkLayer* layer;
        QList<Mark> marks;
        InkLayer::Plan plan;
    };
    std::vector<Job> jobs;
    long long work = 0, handed = 0;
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
        const InkLayer::Plan plan = layer.plan(marks);
        if (plan.work == 0)
            continue;
        jobs.push_back({key, &layer, marks, plan});
        work += plan.work;
        // The stroke under the pointer is drawn at once: its new dabs are few.
        if (!plan.growing)
            handed += plan.work;
    }
    if (ink_beside && !pixel_work::at_once(handed)) {
        std::vector<InkHandout> beside;
        std::erase_if(jobs, [&](Job& job) {
            if (job.plan.growing)
                return false;
            // A layer that only gains or redraws its newest mark is made
            // from a copy of what it shows, which it goes on showing.
            beside.push_back({job.key, job.marks, job.plan.whole ? InkLayer() : *job.layer,
                              job.plan.whole});
            work -= job.plan.work;
            return true;
        });
        make_ink_beside(std::move(beside));
    }
    if (was_pending != ink_pending() && ink_pending_changed)
        ink_pending_changed();
    if (jobs.size() < 2 || work < SPREAD)
        return;
    // Each job has its own layer and its own share of the marks, which are
    // only read.
    executor::each(jobs, [](Job& job) { job.layer->update(job.marks); });
}

void PortraitRenderer::draw_ink(Canvas& canvas, const QString& key)
{
    // An outline source holds a copy of its owner's look: it uses the owner's
    // kept ink, so the same marks are not rasterised twice and the owner's
    // painted step, with the same ink texture in its hash, can be borrowed.
    PortraitRenderer& owner = mask_owner ? *mask_owner : *this;
    // Being made beside: painted once it is ready. Meanwhile a layer that
    // only gains or redraws its newest mark shows what it showed before.
    if (const auto it = owner.ink_waiting.constFind(key); it != owner.ink_waiting.constEnd()) {
        if (const Texture* shown = it->whole ? nullptr : owner.ink_cache[key].texture_now())
            canvas.draw_texture(*shown, QRectF(0, 0, INK_WIDTH, INK_HEIGHT));
        return;
    }
    const Texture* ink = owner.ink_cache[key].update(look.marks(key));
    if (ink)
        canvas.draw_texture(*ink, QRectF(0, 0, INK_WIDTH, INK_HEIGHT));
}
