#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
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

// Runs `done` on the interface thread once `work` has ended, with its result
// (none for a void future), unless `owner` has gone by then. Always later,
// from the event loop, even when the work has already ended, so that the
// caller finishes its turn first. Unlike QFuture::then(owner, ...), an owner
// may go before the work ends. The future returned ends once `done` ran or
// was passed over.
template <class T, class Done>
QFuture<void> then(QFuture<T> work, QObject* owner, Done done)
{
    auto ended = std::make_shared<QPromise<void>>();
    ended->start();
    QFuture<void> future = ended->future();
    QObject* const interface = QCoreApplication::instance();
    work.then(QtFuture::Launch::Sync, [interface, alive = QPointer<QObject>(owner), ended,
                                       done = std::move(done)](QFuture<T> finished) mutable {
        QMetaObject::invokeMethod(
            interface,
            [alive, ended, done = std::move(done), finished]() mutable {
                if (alive) {
                    if constexpr (std::is_void_v<T>)
                        done();
                    else
                        done(finished.result());
                }
                ended->finish();
            },
            Qt::QueuedConnection);
    });
    return future;
}

// Waits until both lanes have run every job asked for so far, and every job
// those asked for in turn (tests, and an orderly exit).
void settle();

} // namespace executor
