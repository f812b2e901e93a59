/*
 * Checks the text form of the activities store, with read_activities() turning JSON into an
 * ActivitiesData and activities_json() turning it back. The table-driven tests feed hand-written
 * JSON to the reader and look at what survives; the last two build data in memory, write it and
 * compare what is read back. No file or widget is involved, so a main without a GUI is enough.
 */
#include "activities/activities_store.h"
#include "recipe/json.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test calls X_data() before X() and runs X() once per row, so a table method must keep its
// test's name plus `_data`.
class TestActivitiesStore : public QObject {
    Q_OBJECT
private slots:
    void keeps_only_well_formed_entries_data();
    void keeps_only_well_formed_entries();
    void refuses_text_that_is_not_an_object_data();
    void refuses_text_that_is_not_an_object();
    void best_reads_as_a_whole_count_data();
    void best_reads_as_a_whole_count();
    void writes_four_sorted_members_and_reads_them_back();
    void inked_look_comes_back_whole();
};

void TestActivitiesStore::keeps_only_well_formed_entries_data()
{
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<QStringList>("ids");
    // The entry that has to survive beside the bad one; the rows below expect its id "1" in the
    // result.
    const QByteArray good = R"({"id":"1","look":{"style":"bob"},"name":"甲"})";
    QTest::newRow("a number among the entries") << QByteArray("[7," + good + "]") << QStringList{u"1"_s};
    QTest::newRow("an entry without name")
        << QByteArray(R"([{"id":"2","look":{}},)" + good + "]") << QStringList{u"1"_s};
    QTest::newRow("an entry without id")
        << QByteArray(R"([{"name":"乙","look":{}},)" + good + "]") << QStringList{u"1"_s};
    QTest::newRow("a look that is a list")
        << QByteArray(R"([{"id":"2","look":[1],"name":"乙"},)" + good + "]") << QStringList{u"1"_s};
    QTest::newRow("a look that is missing")
        << QByteArray(R"([{"id":"2","name":"乙"},)" + good + "]") << QStringList{u"1"_s};
    QTest::newRow("an id that is a number")
        << QByteArray(R"([{"id":2,"look":{},"name":"乙"},)" + good + "]") << QStringList{u"1"_s};
    // A book of the wrong type reads as an empty book; the read as a whole still succeeds.
    QTest::newRow("book is an object") << QByteArray(R"({"a":1})") << QStringList{};
    // File order, not id order: "9" stays ahead of "1". Its look {} is empty but well formed.
    QTest::newRow("order kept")
        << QByteArray(R"([{"id":"9","look":{},"name":"乙"},)" + good + "]")
        << QStringList{u"9"_s, u"1"_s};
}

void TestActivitiesStore::keeps_only_well_formed_entries()
{
    QFETCH(QByteArray, book);
    QFETCH(QStringList, ids);
    const auto data = read_activities(R"({"best":3,"book":)" + book +
                                      R"(,"meetings":{"1":2},"relations":{"1":{"out":{"kind":"喜欢","line":""}}}})");
    QVERIFY(data);
    QStringList got;
    for (const GalleryEntry& e : data->book)
        got << e.id;
    QCOMPARE(got, ids);
    // The other members load whatever happened to the entries.
    QCOMPARE(data->best, 3);
    QCOMPARE(data->meetings.value(u"1"_s).toDouble(), 2.0);
    QVERIFY(data->relations.value(u"1"_s).isObject());
}

void TestActivitiesStore::refuses_text_that_is_not_an_object_data()
{
    QTest::addColumn<QByteArray>("text");
    // Valid JSON, but the top level has to be an object. An object without members is accepted, as
    // the "missing" row of the next table shows.
    QTest::newRow("a list") << QByteArray("[]");
    QTest::newRow("not json") << QByteArray("{\"book\": [");
    QTest::newRow("plain text") << QByteArray("作品册");
    QTest::newRow("empty") << QByteArray();
}

void TestActivitiesStore::refuses_text_that_is_not_an_object()
{
    QFETCH(QByteArray, text);
    QVERIFY(!read_activities(text));
}

void TestActivitiesStore::best_reads_as_a_whole_count_data()
{
    QTest::addColumn<QByteArray>("best");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("negative") << QByteArray("-5") << qint64(0);
    QTest::newRow("fraction") << QByteArray("12.7") << qint64(12);
    // Text is not converted, even when it spells a number.
    QTest::newRow("text") << QByteArray("\"40\"") << qint64(0);
    QTest::newRow("missing") << QByteArray() << qint64(0);
    // Capped at 2^53, up to which a double holds every whole number exactly.
    QTest::newRow("huge") << QByteArray("1e300") << qint64(9007199254740992);
}

void TestActivitiesStore::best_reads_as_a_whole_count()
{
    QFETCH(QByteArray, best);
    QFETCH(qint64, expected);
    // An empty cell stands for no member at all; pasting it in would give {"best":}, which is not
    // JSON.
    const QByteArray text = best.isEmpty() ? QByteArray("{}") : "{\"best\":" + best + "}";
    const auto data = read_activities(text);
    QVERIFY(data);
    QCOMPARE(data->best, expected);
}

void TestActivitiesStore::writes_four_sorted_members_and_reads_them_back()
{
    ActivitiesData data;
    Look look;
    look.insert(u"style"_s, u"curl"_s);
    look.insert(u"hue"_s, 40);
    // The first id is 2^64 - 1. It survives because ids are strings; as a JSON number read into a
    // double it would be rounded.
    data.book = {{u"18446744073709551615"_s, u"造型 1"_s, look}, {u"5"_s, u"乙"_s, Look()}};
    // No entry of the book has the id "gone"; its count must be written and read back all the
    // same.
    data.meetings.insert(u"gone"_s, 3);
    data.relations.insert(u"5"_s, QJsonObject{{u"in"_s, QJsonObject{{u"kind"_s, u"生气"_s}, {u"line"_s, u"哼"_s}}}});
    data.best = 120;
    const QByteArray text = activities_json(data);
    // Compared byte for byte, so key order counts: hue was inserted after style but is written
    // before it.
    QCOMPARE(text, QByteArray(R"({"best":120,"book":[{"id":"18446744073709551615","look":{"hue":40,"style":"curl"},)"
                              R"("name":"造型 1"},{"id":"5","look":{},"name":"乙"}],"meetings":{"gone":3},)"
                              R"("relations":{"5":{"in":{"kind":"生气","line":"哼"}}}})"));
    const auto back = read_activities(text);
    QVERIFY(back);
    QCOMPARE(back->book, data.book);
    QCOMPARE(back->meetings, data.meetings);
    QCOMPARE(back->relations, data.relations);
    QCOMPARE(back->best, data.best);
}

void TestActivitiesStore::inked_look_comes_back_whole()
{
    const auto look = parse_look(R"({"ink":{"face":[{"color":"#112233ff","mirror":true,"points":[[1.5,2],[3,4.25]],)"
                                 R"("radius":6,"tool":"画笔"}]},"style":"curl","warp":{"style":{"3":[15,5]}},"zoom":1.25})");
    QVERIFY(look);
    ActivitiesData data;
    data.book = {{u"7"_s, u"墨"_s, *look}};
    const QByteArray text = activities_json(data);
    // The store holds the look exactly as json_text() writes it alone.
    QVERIFY(text.contains(json_text(*look)));
    const auto back = read_activities(text);
    QVERIFY(back);
    QCOMPARE(back->book.size(), 1);
    QCOMPARE(back->book[0].look, *look);
    // Compared as text too, so a number written differently shows up even where the values compare
    // equal.
    QCOMPARE(json_text(back->book[0].look), json_text(*look));
}

QTEST_GUILESS_MAIN(TestActivitiesStore)
#include "test_activities_store.moc"
