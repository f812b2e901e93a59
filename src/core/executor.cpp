#include "core/executor.h"

#include <QThread>
#include <atomic>

namespace executor {

namespace {

struct FilePool : QThreadPool {
    FilePool()
    {
        setMaxThreadCount(1);
        setObjectName(QStringLiteral("file lane"));
    }
};

struct PixelPool : QThreadPool {
    PixelPool() { setObjectName(QStringLiteral("pixel pool")); }
};

} // namespace

QThreadPool& file_pool()
{
    static FilePool pool;
    return pool;
}

QThreadPool& pixel_pool()
{
    static PixelPool pool;
    return pool;
}

int helpers()
{
    return std::clamp(QThread::idealThreadCount() - 1, 1, 3);
}

void fan_out(int parts, int helpers, const std::function<void(int)>& work)
{
    if (parts <= 0)
        return;
    helpers = std::clamp(helpers, 0, parts - 1);
    if (helpers == 0) {
        for (int part = 0; part < parts; ++part)
            work(part);
        return;
    }
    struct Claims {
        std::atomic<int> next{0};
        std::atomic<int> done{0};
    };
    // On the heap: a helper that starts after the last part was claimed
    // looks here once more, after this call may have returned.
    const auto claims = std::make_shared<Claims>();
    const auto run = [claims, parts](const std::function<void(int)>& work) {
        for (int part; (part = claims->next.fetch_add(1)) < parts;) {
            work(part);
            claims->done.fetch_add(1, std::memory_order_release);
            claims->done.notify_all();
        }
    };
    // A helper reaches `work` only through a part it claimed, which is
    // before this call returns.
    for (int i = 0; i < helpers; ++i)
        pixel_pool().start([run, &work] { run(work); });
    run(work);
    for (int seen; (seen = claims->done.load(std::memory_order_acquire)) < parts;)
        claims->done.wait(seen);
}

void settle()
{
    // A pixel job may queue a file job and the other way round; go round
    // until neither has anything left.
    do {
        file_pool().waitForDone();
        pixel_pool().waitForDone();
    } while (!file_pool().waitForDone(0) || !pixel_pool().waitForDone(0));
}

} // namespace executor
