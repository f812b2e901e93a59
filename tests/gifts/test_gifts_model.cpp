/*
 * Checks claiming and crafting gifts and how the store saves them, through the models alone. A
 * change shows in the record and the message at once, while its save ends later, so tests wait for
 * the store before they count outcomes or read what was saved. A failed save takes its change
 * back, along with those made on top of it. DataDir has to stand before Models, whose store takes
 * its path when it is built. The last test works on the store directly and limits the size of
 * files to make chosen saves fail.
 */
#include "gifts_fixture.h"

#include <QDir>
#include <QSignalSpy>
#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

// The rules of the "礼物" page, without a widget.
class TestGiftsModel : public QObject {
    Q_OBJECT
private slots:
    void claims_wait_for_the_cooldown();
    void crafting_refuses_data();
    void crafting_refuses();
    void crafting_makes_the_next_rarity_data();
    void crafting_makes_the_next_rarity();
    void failed_save_undoes_every_change_it_held();
    void saves_in_a_row_keep_one_copy_of_an_unreadable_store();
    void the_file_ends_as_the_record_after_any_failures_data();
    void the_file_ends_as_the_record_after_any_failures();
};

// A claim at time t sets the next one to t + 15: after 1000 the time 1014 is still refused and
// 1015 is accepted. A refused claim does not move the cycle on, so the claim at 1015 brings the
// second gift, the ribbon.
void TestGiftsModel::claims_wait_for_the_cooldown()
{
    DataDir data;
    Models m;
    QVERIFY(m.gifts.claim(1000));
    QCOMPARE(m.gifts.message(), QStringLiteral("收到星星 ×1"));
    QVERIFY(!m.gifts.claim(1001));
    QVERIFY(!m.gifts.claim(1014));
    QVERIFY(m.gifts.claim(1015));
    QCOMPARE(m.gifts.message(), QStringLiteral("收到蝴蝶结 ×1"));
    QCOMPARE(m.gifts.stock().value(QStringLiteral("star")), 1);
    QCOMPARE(m.gifts.stock().value(QStringLiteral("ribbon")), 1);
    QCOMPARE(m.gifts.ready_at(), 1030);

    // The rest of the cycle, then it starts over; hats never drop.
    QStringList got;
    // Five claims, at 1030, 1045, 1060, 1075 and 1090, give gifts three to seven. The cycle has
    // six places: star, ribbon, flower, star, ribbon, heart; the seventh gift is a star again.
    for (qint64 t = 1030; t < 1030 + 5 * 15; t += 15) {
        QVERIFY(m.gifts.claim(t));
        got << m.gifts.message();
    }
    QCOMPARE(got, QStringList({QStringLiteral("收到花朵 ×1"), QStringLiteral("收到星星 ×1"),
                               QStringLiteral("收到蝴蝶结 ×1"), QStringLiteral("收到爱心 ×1"),
                               QStringLiteral("收到星星 ×1")}));

    m.settle();
    const QJsonObject stored = read_object(data.path(STORE));
    QCOMPARE(stored.keys(), QStringList({QStringLiteral("profiles"), QStringLiteral("ready"),
                                         QStringLiteral("stock"), QStringLiteral("ties"),
                                         QStringLiteral("total")}));
    QCOMPARE(stored.value(QStringLiteral("total")).toInt(), 7);
    QCOMPARE(stored.value(QStringLiteral("ready")).toInt(), 1105);
    // Seven gifts make 3 + 2 + 1 + 1, and the last claim gives 1090 + 15 = 1105. An item never
    // owned has no entry, so hat is missing.
    QCOMPARE(read_all(data.path(STORE)),
             QByteArray(R"({"profiles":{},"ready":1105,"stock":{"flower":1,"heart":1,)"
                        R"("ribbon":2,"star":3},"ties":{},"total":7})"));

    // The cooldown is kept on disk, so a new panel waits as well.
    Models again;
    QVERIFY(!again.gifts.claim(1100));
    QVERIFY(again.gifts.claim(1105));
    // The place in the cycle is kept as well: after 7 gifts comes place 7 mod 6 = 1, counted from
    // 0, the ribbon.
    QCOMPARE(again.gifts.message(), QStringLiteral("收到蝴蝶结 ×1"));
}

void TestGiftsModel::crafting_refuses_data()
{
    QTest::addColumn<QByteArray>("stock");
    QTest::addColumn<QStringList>("pair");
    QTest::addColumn<bool>("singles");

    // Three of each item, so a refusal in these rows comes from the pair and not from the stock.
    const QByteArray plenty = R"({"flower":3,"hat":3,"heart":3,"ribbon":3,"star":3})";
    QTest::newRow("one material") << plenty << QStringList{QStringLiteral("star")} << true;
    QTest::newRow("three materials")
        << plenty << QStringList{QStringLiteral("star"), QStringLiteral("star"), QStringLiteral("star")}
        << true;
    QTest::newRow("rarities differ")
        << plenty << QStringList{QStringLiteral("star"), QStringLiteral("flower")} << true;
    QTest::newRow("hats have no next rarity")
        << plenty << QStringList{QStringLiteral("hat"), QStringLiteral("hat")} << true;
    QTest::newRow("not an item")
        << plenty << QStringList{QStringLiteral("star"), QStringLiteral("glasses")} << true;
    QTest::newRow("a pair of one item owned once")
        << QByteArray(R"({"star":1})") << QStringList{QStringLiteral("star"), QStringLiteral("star")}
        << true;
    // With singles false the last one of an item must stay: 2 - 2 leaves none, so three are
    // needed.
    QTest::newRow("a pair needs three when singles are held back")
        << QByteArray(R"({"star":2})") << QStringList{QStringLiteral("star"), QStringLiteral("star")}
        << false;
    // star and ribbon may be mixed, as they share a rarity, but each is the last of its kind.
    QTest::newRow("single items held back")
        << QByteArray(R"({"ribbon":1,"star":1})")
        << QStringList{QStringLiteral("star"), QStringLiteral("ribbon")} << false;
}

void TestGiftsModel::crafting_refuses()
{
    QFETCH(QByteArray, stock);
    QFETCH(QStringList, pair);
    QFETCH(bool, singles);
    DataDir data;
    const QByteArray text = R"({"stock":)" + stock + "}";
    write_all(data.path(STORE), text);
    Models m;
    const auto before = m.gifts.stock();
    QVERIFY(!m.gifts.craft(pair, true, singles));
    QCOMPARE(m.gifts.stock(), before);
    QCOMPARE(m.gifts.message(), QString());
    QCOMPARE(read_all(data.path(STORE)), text);
}

void TestGiftsModel::crafting_makes_the_next_rarity_data()
{
    QTest::addColumn<QByteArray>("stock");
    QTest::addColumn<QStringList>("pair");
    QTest::addColumn<bool>("singles");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("message");

    // An item used up stays in the stock with count 0, and the comparison of maps tells that from
    // a missing entry.
    QTest::newRow("two stars") << QByteArray(R"({"star":2})")
                               << QStringList{QStringLiteral("star"), QStringLiteral("star")} << true
                               << QByteArray(R"({"flower":1,"star":0})") << QStringLiteral("合成成功：花朵 ×1");
    QTest::newRow("one of each N item")
        << QByteArray(R"({"flower":1,"ribbon":1,"star":1})")
        << QStringList{QStringLiteral("ribbon"), QStringLiteral("star")} << true
        << QByteArray(R"({"flower":2,"ribbon":0,"star":0})") << QStringLiteral("合成成功：花朵 ×1");
    QTest::newRow("flowers with singles held back")
        << QByteArray(R"({"flower":3})") << QStringList{QStringLiteral("flower"), QStringLiteral("flower")}
        << false << QByteArray(R"({"flower":1,"heart":1})") << QStringLiteral("合成成功：爱心 ×1");
    QTest::newRow("hearts into a hat")
        << QByteArray(R"({"hat":1,"heart":2})") << QStringList{QStringLiteral("heart"), QStringLiteral("heart")}
        << true << QByteArray(R"({"hat":2,"heart":0})") << QStringLiteral("合成成功：礼帽 ×1");
}

void TestGiftsModel::crafting_makes_the_next_rarity()
{
    QFETCH(QByteArray, stock);
    QFETCH(QStringList, pair);
    QFETCH(bool, singles);
    QFETCH(QByteArray, after);
    QFETCH(QString, message);
    DataDir data;
    write_all(data.path(STORE), R"({"stock":)" + stock + "}");
    Models m;
    QVERIFY(m.gifts.craft(pair, false, singles));
    QCOMPARE(m.gifts.message(), message);
    m.settle();
    QCOMPARE(m.gifts.stock(), stock_of(after));
    QCOMPARE(read_object(data.path(STORE)).value(QStringLiteral("stock")).toObject(),
             parse_json(after)->toObject());
}

void TestGiftsModel::failed_save_undoes_every_change_it_held()
{
    DataDir data;
    const QByteArray text = R"({"stock":{"star":3},"total":0})";
    write_all(data.path(STORE), text);
    Models m;
    // The temporary file cannot be made: every save fails.
    QVERIFY(QDir(data.dir.path()).mkdir(STORE + QStringLiteral(".tmp")));
    // Both changes show at once, before their saves end.
    QVERIFY(m.gifts.claim(1000));
    // The claim makes 3 stars 4 and the craft takes 2 of them for a flower.
    QVERIFY(m.gifts.craft({QStringLiteral("star"), QStringLiteral("star")}, false, true));
    QCOMPARE(m.gifts.stock(), stock_of(R"({"flower":1,"star":2})"));
    QCOMPARE(m.gifts.total(), 1);
    // The spy can be set up after the changes, since outcomes are reported only once settle lets
    // the event loop run.
    QSignalSpy written(&m.store, &GiftsStore::written);
    m.settle();
    QCOMPARE(written.size(), 2);
    QCOMPARE(written[0][0].toBool(), false);
    QCOMPARE(written[1][0].toBool(), false);
    QCOMPARE(m.gifts.stock(), stock_of(R"({"star":3})"));
    QCOMPARE(m.gifts.total(), 0);
    QCOMPARE(m.gifts.ready_at(), 0);
    QCOMPARE(m.gifts.message(), CRAFT_FAILED);
    QCOMPARE(read_all(data.path(STORE)), text);

    // Once the folder takes files again the next change is saved, from the
    // record as it was undone.
    QVERIFY(QDir(data.dir.path()).rmdir(STORE + QStringLiteral(".tmp")));
    // The same time 1000 works again because the failed claim's cooldown was undone, and total is
    // back at 0, so the gift is the first of the cycle.
    QVERIFY(m.gifts.claim(1000));
    m.settle();
    QCOMPARE(written.size(), 3);
    QVERIFY(written[2][0].toBool());
    QCOMPARE(m.gifts.message(), QStringLiteral("收到星星 ×1"));
    QCOMPARE(read_all(data.path(STORE)),
             QByteArray(R"({"profiles":{},"ready":1015,"stock":{"star":4},"ties":{},"total":1})"));
}

void TestGiftsModel::saves_in_a_row_keep_one_copy_of_an_unreadable_store()
{
    DataDir data;
    // The JSON breaks off after the colon, so nothing can be read from it and the models start
    // from an empty record.
    const QByteArray text = R"({"stock":{"star":)";
    write_all(data.path(STORE), text);
    Models m;
    QVERIFY(m.gifts.claim(1000));
    QVERIFY(m.gifts.claim(1015));
    // Three saves are asked for without a wait between them. Only the first may set the old file
    // aside; a later one would keep a copy of the store's own new text.
    QVERIFY(m.profiles.save_profile(QStringLiteral("current"), {{NAME_FIELD, QStringLiteral("露露")}}));
    m.settle();
    const QStringList copies = QDir(data.dir.path()).entryList({QStringLiteral("*.unreadable")});
    QCOMPARE(copies.size(), 1);
    QCOMPARE(read_all(data.path(copies[0])), text);
    const QJsonObject stored = read_object(data.path(STORE));
    QCOMPARE(stored.value(QStringLiteral("total")).toInt(), 2);
    QCOMPARE(stored.value(QStringLiteral("profiles")).toObject().value(QStringLiteral("current")),
             QJsonValue(QJsonObject{{NAME_FIELD, QStringLiteral("露露")}}));
}

namespace {

// Makes writes past `bytes` fail as on a full disk, for as long as it lives:
// a save of a record larger than that fails, a smaller one is written.
struct FileSizeLimit {
    // The limit holds for the whole process, so a save is bound by it whichever thread writes the
    // file.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process; ignored, the write returns an error that the store
        // can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
};

} // namespace

void TestGiftsModel::the_file_ends_as_the_record_after_any_failures_data()
{
    // Each word is one change asked of the store: "big" makes the record
    // too large to be written, "small" one that is written; "|" waits for
    // every save asked so far. `total` is what the record counts after all.
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("failed");
    QTest::newRow("written, then one that fails") << u"small | big"_s << 1 << 1;
    // small rests on a record that was never saved, so it is undone with big: two failures and a
    // count of 0.
    QTest::newRow("one that fails, one behind it that alone would not") << u"big small"_s << 0 << 2;
    QTest::newRow("written, then a failure with one behind it") << u"small | big small"_s << 1 << 2;
    // The wait lets big fail and be undone first, so small starts from the old record and is
    // written.
    QTest::newRow("a failure, then once it is over a new one") << u"big | small"_s << 1 << 1;
    QTest::newRow("all written") << u"small small"_s << 2 << 0;
}

void TestGiftsModel::the_file_ends_as_the_record_after_any_failures()
{
    QFETCH(QString, sequence);
    QFETCH(int, total);
    QFETCH(int, failed);
    DataDir data;
    const QByteArray text = R"({"profiles":{},"ready":0,"stock":{},"ties":{},"total":0})";
    write_all(data.path(STORE), text);
    GiftsStore store(data.path(STORE));
    store.load();
    QSignalSpy written(&store, &GiftsStore::written);
    {
        // A record with the note takes over 600 bytes, one without it under 100, so 400 parts the
        // two.
        const FileSizeLimit limit(400);
        for (const QString& word : sequence.split(u' ')) {
            if (word == u"|") {
                QTRY_VERIFY(!store.busy());
                continue;
            }
            // A big change leaves a note of 200 characters (600 bytes); the
            // small one after it takes the note out again.
            const QString note = word == u"big" ? QString(200, QChar(0x5b57)) : QString();
            store.change([&](GiftsRecord& r) {
                r.profiles.insert(u"a"_s, QJsonObject{{u"note"_s, note}});
                if (word == u"small")
                    ++r.total;
            });
        }
        // Waits inside the block, so the last saves still meet the limit.
        QTRY_VERIFY(!store.busy());
    }
    int failures = 0;
    for (const QList<QVariant>& args : written)
        failures += args.at(0).toBool() ? 0 : 1;
    QCOMPARE(failures, failed);
    QCOMPARE(store.record().total, total);
    // What a new store reads from the file is what this one holds.
    GiftsStore again(data.path(STORE));
    again.load();
    QCOMPARE(again.record().total, store.record().total);
    QCOMPARE(again.record().profiles, store.record().profiles);
    // The long note is gone in each row, as the change that brought it failed and was undone.
    QVERIFY(!store.record().profiles.value(u"a"_s).toObject().value(u"note"_s).toString().size());
}

// Waiting for saves needs an event loop, but nothing here needs a display.
QTEST_GUILESS_MAIN(TestGiftsModel)
#include "test_gifts_model.moc"
