#include "core/awaited.h"

#include <QTest>
#include <atomic>
#include <memory>
#include <semaphore>

class TestAwaited : public QObject {
    Q_OBJECT
private slots:
    void ready_runs_only_while_it_is_wanted_data();
    void ready_runs_only_while_it_is_wanted();
    void take_waits_for_the_result();
};

void TestAwaited::ready_runs_only_while_it_is_wanted_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("kept") << QStringLiteral("kept");
    QTest::newRow("its owner gone") << QStringLiteral("gone");
    QTest::newRow("dropped") << QStringLiteral("dropped");
    QTest::newRow("asked for again") << QStringLiteral("again");
}

// The writer outlives the result's owner: once the owner has gone, dropped
// the result or asked for another, the first `ready` must not run, for it
// reaches into the owner.
void TestAwaited::ready_runs_only_while_it_is_wanted()
{
    QFETCH(QString, then);
    FileWriter writer;
    std::binary_semaphore go(0);
    int first = 0, second = 0;
    auto result = std::make_unique<Awaited<int>>();
    result->start(writer, [&go] { go.acquire(); return 1; }, [&] { ++first; });
    if (then == u"gone")
        result.reset();
    else if (then == u"dropped")
        result->drop();
    else if (then == u"again")
        result->start(writer, [] { return 2; }, [&] { ++second; });
    go.release();
    // A job behind them: it is done after both results' `ready` ran.
    bool fenced = false;
    writer.run([] {}, [&] { fenced = true; });
    QTRY_VERIFY(fenced);
    QCOMPARE(first, then == u"kept" ? 1 : 0);
    QCOMPARE(second, then == u"again" ? 1 : 0);
    if (then == u"again") {
        QVERIFY(result->pending());
        QCOMPARE(result->take(), 2);
    }
}

void TestAwaited::take_waits_for_the_result()
{
    FileWriter writer;
    std::binary_semaphore go(0);
    std::atomic<bool> made{false};
    int ready = 0;
    Awaited<int> result;
    result.start(writer, [&] { go.acquire(); made = true; return 7; }, [&] { ++ready; });
    QVERIFY(result.pending());
    go.release();
    QCOMPARE(result.take(), 7);
    QVERIFY(made);
    QVERIFY(!result.pending());
    // Taken, it is not announced as well.
    bool fenced = false;
    writer.run([] {}, [&] { fenced = true; });
    QTRY_VERIFY(fenced);
    QCOMPARE(ready, 0);
}

QTEST_MAIN(TestAwaited)
#include "test_awaited.moc"
