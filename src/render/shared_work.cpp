#include "render/shared_work.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <memory>

// Below this many pixels the helpers cost more than they save.
constexpr long long SHARED_PIXELS = 1LL << 17;

void share_rows(long long pixels, const std::function<void(int, int)>& work)
{
    share_work(pixels >= SHARED_PIXELS, work);
}

void share_work(bool worth_sharing, const std::function<void(int, int)>& work)
{
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
        return p;
    }();
    const int helpers = worth_sharing ? pool->maxThreadCount() : 0;
    if (helpers == 0) {
        work(0, 1);
        return;
    }
    const int parts = 2 * (helpers + 1);
    struct Claims {
        std::atomic<int> next{0};
        std::atomic<int> done{0};
    };
    // On the heap: a helper that starts after the last part was claimed
    // looks here once more, after this call may have returned.
    const auto claims = std::make_shared<Claims>();
    const std::function<void()> run = [claims, parts, &work] {
        for (int part; (part = claims->next.fetch_add(1)) < parts;) {
            work(part, parts);
            claims->done.fetch_add(1, std::memory_order_release);
            claims->done.notify_all();
        }
    };
    for (int i = 0; i < helpers; ++i)
        pool->start(run);
    run();
    for (int seen; (seen = claims->done.load(std::memory_order_acquire)) < parts;)
        claims->done.wait(seen);
}
