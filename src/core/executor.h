#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// The one place work beside the interface thread is started. Two lanes:
// - the file lane: one thread, jobs one after another in the order they were
//   asked for, so a later save of a file always lands after an earlier one,
//   and a read asked for after a write sees it;
// - the pixel pool: as many threads as the machine has cores, for work that
//   makes pixels or parses looks and may run side by side.
// Both hand back a QFuture. The interface thread continues with `then` below
// (or QFuture::then(context, ...) where the context outlives the work), and
// may wait with waitForFinished() where it cannot go on without the result.
namespace executor {

QThreadPool& file_pool();
QThreadPool& pixel_pool();

// Runs `job` on the file lane. The future carries no task of its own, so a
// thread that waits on it never runs the job out of turn itself (a
// QtConcurrent future would let the waiter take a job still queued).
template <class Job>
auto in_order(Job job) -> QFuture<std::invoke_result_t<Job>>
{
    using T = std::invoke_result_t<Job>;
    struct Task {
        QPromise<T> promise;
        Job job;
    };
    auto task = std::make_shared<Task>(Task{QPromise<T>(), std::move(job)});
    QFuture<T> future = task->promise.future();
    task->promise.start();
    file_pool().start([task] {
        if constexpr (std::is_void_v<T>)
            task->job();
        else
            task->promise.addResult(task->job());
        task->promise.finish();
    });
    return future;
}

// Runs `job` on the pixel pool.
template <class Job>
auto beside(Job job) -> QFuture<std::invoke_result_t<Job>>
{
    return QtConcurrent::run(&pixel_pool(), std::move(job));
}

// Runs work(part) for every part in [0, parts) on the calling thread and up
// to `helpers` jobs on the pixel pool, and returns once every part is done.
// The caller and the helpers claim parts in turn, and the caller only waits
// for parts a running helper has claimed: a helper still queued behind a
// full pool holds nothing up. So a pixel job may fan out on its own pool.
void fan_out(int parts, int helpers, const std::function<void(int part)>& work);

// How many helpers a job that fans out asks for: the pool is shared, so a
// few, which leave threads to other work.
int helpers();

// work(item) for every item of `items` (indexable, with size()), as fan_out,
// with as many helpers as the pool has threads.
template <class Items, class Work>
void each(Items& items, const Work& work)
{
    const int count = int(items.size());
    fan_out(count, std::min(count - 1, pixel_pool().maxThreadCount()), [&](int i) { work(items[i]); });
}

// Runs `done` on the interface thread once `work` has ended, with its result
// (none for a void future), unless `owner` has gone by then. Unlike
// QFuture::then(owner, ...), an owner may go before the work ends, and `done`
// always runs in a turn of its own, never inside this call, even when the
// work has ended already. The future returned ends once `done` ran or was
// passed over.
template <class T, class Done>
QFuture<void> then(QFuture<T> work, QObject* owner, Done done)
{
    auto after = std::make_shared<QPromise<void>>();
    QFuture<void> ended = after->future();
    after->start();
    // A watcher on the interface thread hears of the end through its own
    // posted events, so never inside this call. (QFuture::then, in Qt 6.4,
    // can crash when the work ends while the continuation is attached.)
    auto* watcher = new QFutureWatcher<T>;
    watcher->moveToThread(QCoreApplication::instance()->thread());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, after, alive = QPointer<QObject>(owner), done = std::move(done)]() mutable {
                         if constexpr (std::is_void_v<T>) {
                             if (alive)
                                 done();
                         } else {
                             if (alive && watcher->future().resultCount() > 0)
                                 done(watcher->future().result());
                         }
                         after->finish();
                         watcher->deleteLater();
                     });
    watcher->setFuture(work);
    return ended;
}

// Waits until both lanes have run every job asked for so far, and every job
// those asked for in turn (tests, and an orderly exit).
void settle();

} // namespace executor
