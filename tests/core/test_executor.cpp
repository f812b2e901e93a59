#include "core/executor.h"
#include "core/file_writer.h"

#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

using namespace Qt::StringLiterals;

class TestExecutor : public QObject {
    Q_OBJECT
private slots:
    void file_jobs_run_one_at_a_time_in_order();
    void waiting_on_a_file_job_never_runs_it_out_of_turn();
    void then_runs_on_the_interface_thread_only_while_its_owner_lives_data();
    void then_runs_on_the_interface_thread_only_while_its_owner_lives();
    void pixel_jobs_run_side_by_side();
    void then_waits_for_the_event_loop_even_after_the_work();
    void writers_take_turns_on_the_lane_and_wait_for_their_own();
    void a_pixel_job_fans_out_even_when_the_pool_is_full_data();
    void a_pixel_job_fans_out_even_when_the_pool_is_full();
};

// Saves of one file rely on the lane's order: the last asked for lands last.
void TestExecutor::file_jobs_run_one_at_a_time_in_order()
{
    std::mutex mutex;
    QList<int> order;
    std::atomic<int> inside = 0, most = 0;
    QList<QFuture<void>> jobs;
    for (int i = 0; i < 40; ++i)
        jobs.append(executor::in_order([&, i] {
            most = std::max(most.load(), ++inside);
            QThread::usleep(200);
            {
                const std::lock_guard lock(mutex);
                order.append(i);
            }
            --inside;
        }));
    jobs.last().waitForFinished();
    QList<int> expected;
    for (int i = 0; i < 40; ++i)
        expected.append(i);
    QCOMPARE(order, expected);
    QCOMPARE(most.load(), 1);
}

// The interface waits for a read queued behind a write that is still under
// way: the read must still come after the write, on the lane.
void TestExecutor::waiting_on_a_file_job_never_runs_it_out_of_turn()
{
    std::binary_semaphore started(0);
    std::atomic<bool> first_done = false;
    const QFuture<void> first = executor::in_order([&] {
        started.release();
        QThread::msleep(150);
        first_done = true;
    });
    const QFuture<bool> second = executor::in_order([&] { return first_done.load(); });
    started.acquire();
    QCOMPARE(second.result(), true);
    QVERIFY(first.isFinished());
}

void TestExecutor::then_runs_on_the_interface_thread_only_while_its_owner_lives_data()
{
    QTest::addColumn<bool>("file_lane");
    QTest::addColumn<bool>("owner_goes");
    QTest::newRow("file lane") << true << false;
    QTest::newRow("file lane, owner gone") << true << true;
    QTest::newRow("pixel pool") << false << false;
    QTest::newRow("pixel pool, owner gone") << false << true;
}

// An owner that goes while its work runs must not be reached afterwards.
void TestExecutor::then_runs_on_the_interface_thread_only_while_its_owner_lives()
{
    QFETCH(bool, file_lane);
    QFETCH(bool, owner_goes);
    auto owner = std::make_unique<QObject>();
    auto go = std::make_shared<std::binary_semaphore>(0);
    const auto job = [go] {
        go->acquire();
        return 7;
    };
    const QFuture<int> work = file_lane ? executor::in_order(job) : executor::beside(job);
    int got = 0;
    QThread* ran_on = nullptr;
    const QFuture<void> after = executor::then(work, owner.get(), [&](int value) {
        got = value;
        ran_on = QThread::currentThread();
    });
    if (owner_goes)
        owner.reset();
    go->release();
    QTRY_VERIFY(after.isFinished());
    QCOMPARE(got, owner_goes ? 0 : 7);
    QCOMPARE(ran_on, owner_goes ? nullptr : QThread::currentThread());
}

// Two pixel jobs that each wait for the other can only end side by side.
void TestExecutor::pixel_jobs_run_side_by_side()
{
    if (executor::pixel_pool().maxThreadCount() < 2)
        QSKIP("one core: the pool has one thread");
    auto a = std::make_shared<std::binary_semaphore>(0);
    auto b = std::make_shared<std::binary_semaphore>(0);
    const QFuture<bool> first = executor::beside([a, b] {
        a->release();
        return b->try_acquire_for(std::chrono::seconds(20));
    });
    const QFuture<bool> second = executor::beside([a, b] {
        b->release();
        return a->try_acquire_for(std::chrono::seconds(20));
    });
    QVERIFY(first.result());
    QVERIFY(second.result());
}

// The caller finishes its turn before `done` runs, however fast the work
// was: an import whose file is read at once is still applied later.
void TestExecutor::then_waits_for_the_event_loop_even_after_the_work()
{
    QObject owner;
    int got = 0;
    QFuture<int> work = executor::beside([] { return 5; });
    work.waitForFinished();
    const QFuture<void> after = executor::then(work, &owner, [&](int value) { got = value; });
    QCOMPARE(got, 0);
    QTRY_VERIFY(after.isFinished());
    QCOMPARE(got, 5);
}

// Every writer's jobs run on the one lane in the order asked for, and a
// writer that goes waits for its own jobs first.
void TestExecutor::writers_take_turns_on_the_lane_and_wait_for_their_own()
{
    std::mutex mutex;
    QStringList order;
    const auto note = [&](const char* what, int ms) {
        return [&, what, ms] {
            QThread::msleep(ms);
            const std::lock_guard lock(mutex);
            order.append(QString::fromLatin1(what));
        };
    };
    std::binary_semaphore go(0);
    {
        FileWriter a;
        {
            FileWriter b;
            a.run(note("a1", 60), [] {});
            b.run(note("b1", 0), [] {});
            a.run([&] {
                go.acquire();
                note("a2", 0)();
            }, [] {});
        }
        QStringList then;
        {
            const std::lock_guard lock(mutex);
            then = order;
        }
        // Let a2 go before a check that may leave, or a's end would wait forever.
        go.release();
        QCOMPARE(then, (QStringList{u"a1"_s, u"b1"_s}));
    }
    QCOMPARE(order, (QStringList{u"a1"_s, u"b1"_s, u"a2"_s}));
}

void TestExecutor::a_pixel_job_fans_out_even_when_the_pool_is_full_data()
{
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("helpers");
    QTest::addColumn<bool>("pool_full");
    QTest::newRow("one part") << 1 << 3 << false;
    QTest::newRow("helpers free") << 12 << 3 << false;
    QTest::newRow("more helpers than parts") << 3 << 8 << false;
    QTest::newRow("every other thread taken") << 12 << 3 << true;
    QTest::newRow("no parts") << 0 << 3 << true;
}

// Each part is done once, and the job returns although none of its helpers
// can start: it does what they would have done itself.
void TestExecutor::a_pixel_job_fans_out_even_when_the_pool_is_full()
{
    QFETCH(int, parts);
    QFETCH(int, helpers);
    QFETCH(bool, pool_full);
    const int others = pool_full ? executor::pixel_pool().maxThreadCount() - 1 : 0;
    auto go = std::make_shared<std::counting_semaphore<>>(0);
    QList<QFuture<void>> blocking;
    for (int i = 0; i < others; ++i)
        blocking.append(executor::beside([go] { go->acquire(); }));
    const auto release = qScopeGuard([&] {
        go->release(others);
        for (QFuture<void>& b : blocking)
            b.waitForFinished();
    });
    QTRY_COMPARE(executor::pixel_pool().activeThreadCount(), others);
    auto done = std::make_shared<std::vector<std::atomic<int>>>(std::max(parts, 1));
    const QFuture<void> job = executor::beside([done, parts, helpers] {
        executor::fan_out(parts, helpers, [&](int part) { ++(*done)[part]; });
    });
    QTRY_VERIFY_WITH_TIMEOUT(job.isFinished(), 10000);
    for (int part = 0; part < parts; ++part)
        QCOMPARE((*done)[part].load(), 1);
    if (parts == 0)
        QCOMPARE((*done)[0].load(), 0);
}

QTEST_GUILESS_MAIN(TestExecutor)
#include "test_executor.moc"
