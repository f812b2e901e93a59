// The rules of the activities pages, on their models alone: no widget is
// made, so the program runs without a display.
#include "activities/gallery.h"
#include "activities/meeting_room.h"
#include "activities/merge_board.h"
#include "activities/panel_store.h"
#include "activities/photo_stage.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A store in a folder of its own, and what its file holds once written.
struct Store {
    // Members are built in the order they are declared, and the store's path comes from this
    // folder, so the folder must stand first. Destruction runs the other way: the store goes
    // before its folder is deleted.
    QTemporaryDir dir;
    PanelStore store{dir.filePath(u"activities.json"_s)};

    // Runs the event loop while a write is under way, for at most 20 seconds. A timeout marks the
    // test as failed but returns from this helper alone, so the calling test goes on.
    void wait() const { QTRY_VERIFY_WITH_TIMEOUT(!store.writing(), 20000); }
    // Waits for pending writes first, so a test may call this right after a change. A file that is
    // missing or does not parse gives empty data, which looks the same as a store written empty.
    ActivitiesData file() const
    {
        wait();
        QFile f(store.path());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return read_activities(f.readAll()).value_or(ActivitiesData());
    }
    // The temporary file every write goes through cannot be made.
    void block() const { QVERIFY(QDir(dir.path()).mkpath(u"activities.json.tmp"_s)); }
    void allow() const { QVERIFY(QDir(dir.filePath(u"activities.json.tmp"_s)).removeRecursively()); }
};

// Records the answer a write gave.
struct Answer {
    // ok starts as false, so a false value alone does not show that an answer came; calls does.
    int calls = 0;
    bool ok = false;
    std::function<void(bool)> take()
    {
        // The callback holds a pointer to this Answer, which must therefore stay in place until
        // the write is answered. One Answer can serve several writes: calls adds up, while ok
        // keeps the latest result.
        return [this](bool written) {
            ++calls;
            ok = written;
        };
    }
};

Look styled(const char* style)
{
    Look look;
    look.insert(u"style"_s, QString::fromLatin1(style));
    return look;
}

// A store of two entries, a meeting, a tie and a best score, as a file.
ActivitiesData stored_state()
{
    ActivitiesData data;
    data.book = {{u"1"_s, u"甲"_s, styled("bob")}, {u"2"_s, u"乙"_s, styled("curl")}};
    data.meetings = QJsonObject{{u"1"_s, 3}};
    data.relations = QJsonObject{{u"2"_s, QJsonObject{{u"in"_s, QJsonObject{{u"kind"_s, u"尴尬"_s}, {u"line"_s, u"嗨"_s}}}}}};
    data.best = 40;
    return data;
}

// Where the two figures stand when a partner is chosen.
const std::array<QPointF, 2> START{QPointF(0.26, 0.56), QPointF(0.74, 0.56)};

// Reads one level from each digit and skips everything else, so the spaces merely set the rows
// apart. A level of 10 or more cannot be written this way, and the length is not checked: a full
// board needs 25 digits.
QList<int> grid_of(const char* cells)
{
    QList<int> grid;
    for (const char* c = cells; *c; ++c)
        if (*c >= '0' && *c <= '9')
            grid << *c - '0';
    return grid;
}

} // namespace

// QTest finds the tests through the private slots and takes the rows for a test from the slot of
// the same name ending in _data. Each test builds a Store of its own, so none depends on what
// another left behind.
class TestPageModels : public QObject {
    Q_OBJECT
private slots:
    void merge_rule_data();
    void merge_rule();
    void refills_follow_the_random_source();
    void best_is_stored_and_kept_when_refused();
    void contact_counts_once_per_approach_data();
    void contact_counts_once_per_approach();
    void refused_meeting_is_taken_back();
    void relations_keep_both_directions();
    void refused_relation_restores_the_record_before();
    void gallery_names_and_refusals();
    void changes_asked_while_loading_wait_for_the_store_data();
    void changes_asked_while_loading_wait_for_the_store();
    void stage_places_and_selection();
    void the_file_ends_as_the_memory_after_a_refused_write_data();
    void the_file_ends_as_the_memory_after_a_refused_write();
};

// The expected scores are ten times the number of pieces merged times their level before the
// merge: four pieces of level 1 give 40, nine of level 3 give 270.
void TestPageModels::merge_rule_data()
{
    // Grids row by row; every refill draws 0, so it is level 1.
    QTest::addColumn<QList<int>>("grid");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<qint64>("score");
    QTest::addColumn<QString>("message");
    const QList<int> start(MergeBoard::START.begin(), MergeBoard::START.end());
    // Cells 2, 5 and 6 are taken and refilled with level 1, which they held before, so the pressed
    // cell is the one difference from the start.
    QList<int> first = start;
    first[1] = 2;
    QTest::newRow("the first move takes three") << start << 1 << first << qint64(40) << u"合成 2 级！＋40 分"_s;
    // The pressed cell alone goes up, from 3 to 4, and the eight around it are refilled. The ring
    // of equal 1s this leaves does not merge by itself.
    QTest::newRow("all eight neighbours")
        << grid_of("33333 33333 33333 33333 33333") << 12
        << grid_of("33333 31113 31413 31113 33333") << qint64(270) << u"合成 4 级！＋270 分"_s;
    QTest::newRow("a corner has three")
        << grid_of("22111 22111 11111 11111 11110") << 0
        << grid_of("31111 11111 11111 11111 11110") << qint64(80) << u"合成 3 级！＋80 分"_s;
    // Cells 4 and 5 both hold 7 and are neighbours by index, but one ends the first row and the
    // other begins the second. Comparing indices without columns would merge them.
    QTest::newRow("rows do not wrap")
        << grid_of("11117 71111 11111 11111 11110") << 4
        << grid_of("11117 71111 11111 11111 11110") << qint64(0) << u"附近没有同级棋子。"_s;
    // A press on a cell holding 0 gives an empty message, unlike a piece without equal neighbours,
    // which gets a text. The zeros around it must not count as equals.
    QTest::newRow("the blocked cell is no move")
        << grid_of("00000 00000 00000 00000 00000") << 7
        << grid_of("00000 00000 00000 00000 00000") << qint64(0) << QString();
    QTest::newRow("outside the board") << start << 25 << start << qint64(0) << QString();
    // The result is spelled out as a list because grid_of reads single digits and could not
    // express the 10. Two pieces of level 9 give 2 × 9 × 10 = 180.
    QTest::newRow("levels go on past the last token")
        << grid_of("99111 11111 11111 11111 11110") << 0
        << QList<int>{10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0} << qint64(180)
        << u"合成 10 级！＋180 分"_s;
}

void TestPageModels::merge_rule()
{
    QFETCH(QList<int>, grid);
    QFETCH(int, pressed);
    QFETCH(QList<int>, after);
    QFETCH(qint64, score);
    QFETCH(QString, message);
    Store s;
    MergeBoard board(s.store);
    // Fixing the source before the first move makes every refill level 1, so the whole grid can be
    // compared.
    board.random = [] { return 0.0; };
    board.set_grid(grid);
    QCOMPARE(board.merge(pressed), message);
    QCOMPARE(board.grid(), after);
    QCOMPARE(board.score(), score);
    QCOMPARE(board.best(), score);
    // Only a new best goes to the store.
    s.wait();
    // Rows that score nothing must leave no file at all, which also shows that building the board
    // writes nothing.
    QCOMPARE(QFile::exists(s.store.path()), score > 0);
}

void TestPageModels::refills_follow_the_random_source()
{
    Store s;
    MergeBoard board(s.store);
    // A draw of 0.75 or more gives level 2 and a lower one level 1, so the first two values sit on
    // either side of that boundary.
    QList<double> draws = {0.75, 0.7499, 0.99};
    board.random = [&] { return draws.takeFirst(); };
    // Takes cells 2, 5 and 6, one draw for each. The empty list afterwards shows that no more and
    // no fewer than three numbers were used.
    board.merge(1);
    QVERIFY(draws.isEmpty());
    QCOMPARE((QList<int>{board.grid()[2], board.grid()[5], board.grid()[6]}), (QList<int>{2, 1, 2}));
    // No draws are left at this point, so the restarted grid has to come from START and not from
    // the random source. The score is cleared while the best stays.
    board.restart();
    QCOMPARE(board.grid(), QList<int>(MergeBoard::START.begin(), MergeBoard::START.end()));
    QCOMPARE(board.score(), 0);
    QCOMPARE(board.best(), 40);
}

void TestPageModels::best_is_stored_and_kept_when_refused()
{
    Store s;
    MergeBoard board(s.store);
    board.random = [] { return 0.0; };
    Answer answer;
    board.merge(1, answer.take());
    QCOMPARE(s.file().best, 40);
    QCOMPARE(answer.calls, 1);
    QVERIFY(answer.ok);

    // A lower score than the best writes nothing.
    board.restart();
    // The restarted board makes the same move and reaches 40 again. That equals the best without
    // passing it, so the callback given here is not called.
    Answer none;
    board.merge(1, none.take());
    s.wait();
    QCOMPARE(none.calls, 0);

    s.block();
    // The same Answer is used again. Its ok is still true from the first write, so finding it
    // false proves that the refusal was reported.
    board.merge(6, answer.take()); // level 2 with 7 and 11 and 10: a new best
    s.wait();
    QCOMPARE(answer.calls, 2);
    QVERIFY(!answer.ok);
    // A refused best stays in memory, unlike a refused meeting or relation, which is undone.
    // Memory is then ahead of the file until some later write succeeds.
    const qint64 best = board.best();
    QVERIFY(best > 40);
    QCOMPARE(s.file().best, 40);
    // The next write that works takes it along.
    s.allow();
    s.store.write();
    QCOMPARE(s.file().best, best);
}

void TestPageModels::contact_counts_once_per_approach_data()
{
    // From (0.26, 0.5), in units of the room; 0.26 + 0.24 is 0.5 exactly,
    // so the second row sits on the boundary itself.
    QTest::addColumn<QPointF>("gap");
    QTest::addColumn<bool>("touching");
    QTest::newRow("just inside") << QPointF(0.2399, 0) << true;
    QTest::newRow("at the contact distance") << QPointF(0.24, 0) << false;
    // Straight-line distance: 0.2 apart, though 0.28 along the axes ...
    QTest::newRow("diagonal inside") << QPointF(0.16, 0.12) << true;
    // ... and 0.25 apart, though under 0.24 along either axis.
    QTest::newRow("diagonal outside") << QPointF(0.2, 0.15) << false;
    // This is the gap of the starting places: 0.74 − 0.26 = 0.48, twice the contact distance.
    QTest::newRow("far") << QPointF(0.48, 0) << false;
}

// Walks one pair through a whole approach: apart, close, still close, apart, close again. meet()
// looks at the present points and reports Met, and counts, just when the pair has newly come
// together.
void TestPageModels::contact_counts_once_per_approach()
{
    QFETCH(QPointF, gap);
    QFETCH(bool, touching);
    Store s;
    MeetingRoom room(s.store);
    room.choose(u"7"_s);
    QCOMPARE(room.points(), START);
    QCOMPARE(room.meet().contact, MeetingRoom::Contact::Apart);
    const QPointF from(0.26, 0.5);
    room.set_points({from, from + gap});
    const MeetingRoom::Meeting first = room.meet();
    QCOMPARE(room.touching(), touching);
    QCOMPARE(first.contact, touching ? MeetingRoom::Contact::Met : MeetingRoom::Contact::Apart);
    QCOMPARE(first.count, touching ? 1 : 0);
    // Staying close counts nothing more; apart and close again counts one.
    QCOMPARE(room.meet().contact, touching ? MeetingRoom::Contact::Together : MeetingRoom::Contact::Apart);
    // Leaves the first figure at x 0.26, so the two are 0.64 apart. The meet() that follows sees
    // them separated before they close in again.
    room.place(1, QPointF(0.9, 0.5));
    QCOMPARE(room.meet().contact, MeetingRoom::Contact::Apart);
    room.place(1, from + gap);
    QCOMPARE(room.meet().count, touching ? 2 : 0);
    // The count is checked in the model and in the file. In the rows without contact there is no
    // entry for the partner, which whole_count reads as 0.
    QCOMPARE(whole_count(room.meetings().value(u"7"_s)), touching ? 2 : 0);
    QCOMPARE(whole_count(s.file().meetings.value(u"7"_s)), touching ? 2 : 0);
    // Choosing the partner again puts the two back apart.
    room.choose(u"7"_s);
    QVERIFY(!room.touching());
    QCOMPARE(room.points(), START);
}

void TestPageModels::refused_meeting_is_taken_back()
{
    Store s;
    MeetingRoom room(s.store);
    room.choose(u"7"_s);
    room.greet();
    QCOMPARE(room.meet().count, 1);
    s.wait();
    room.place(1, QPointF(0.9, 0.5));
    // Lets the room see the pair apart, so that the next greeting begins a new approach and is
    // counted.
    room.meet();
    room.greet();
    s.block();
    Answer answer;
    // Counted at once, taken back when the store refuses.
    QCOMPARE(room.meet(answer.take()).count, 2);
    QCOMPARE(whole_count(room.meetings().value(u"7"_s)), 2);
    s.wait();
    QCOMPARE(answer.calls, 1);
    QVERIFY(!answer.ok);
    QCOMPARE(whole_count(room.meetings().value(u"7"_s)), 1);
    // The refusal takes back the count but not the positions: the figures remain together.
    QVERIFY(room.touching());
    QCOMPARE(whole_count(s.file().meetings.value(u"7"_s)), 1);
}

// Each partner has two separate records, "out" and "in", and tie() shows the one for the chosen
// direction. The room begins with "out", where the first save lands.
void TestPageModels::relations_keep_both_directions()
{
    Store s;
    MeetingRoom room(s.store);
    room.choose(u"7"_s);
    // Nothing kept: the first feeling with its own line.
    QCOMPARE(room.tie().kind, u"喜欢"_s);
    QCOMPARE(MeetingRoom::greeting(room.tie()), u"很高兴见到你！"_s);
    room.save_relation(u"尴尬"_s, u"  嗨 "_s);
    room.set_direction(u"in"_s);
    // The save in the other direction must not show here: "in" has no record yet, so the default
    // comes back.
    QCOMPARE(room.tie().kind, u"喜欢"_s);
    // An empty line is allowed; the greeting then falls back to the text belonging to the kind.
    room.save_relation(u"生气"_s, QString());
    QCOMPARE(MeetingRoom::greeting(room.tie()), u"我还在生气。"_s);
    QCOMPARE(MeetingRoom::symbol(room.tie().kind), u"!"_s);
    room.set_direction(u"out"_s);
    QCOMPARE(room.tie().kind, u"尴尬"_s);
    QCOMPARE(room.tie().line, u"嗨"_s);
    QCOMPARE(MeetingRoom::greeting(room.tie()), u"嗨"_s);
    const QJsonObject stored = s.file().relations.value(u"7"_s).toObject();
    QCOMPARE(stored.value(u"out"_s).toObject().value(u"line"_s).toString(), u"嗨"_s);
    QCOMPARE(stored.value(u"in"_s).toObject().value(u"kind"_s).toString(), u"生气"_s);
    // A kind the app never stores greets like the first feeling.
    QCOMPARE(MeetingRoom::greeting({u"别的"_s, QString()}), u"很高兴见到你！"_s);
}

void TestPageModels::refused_relation_restores_the_record_before()
{
    Store s;
    MeetingRoom room(s.store);
    room.choose(u"7"_s);
    room.save_relation(u"尴尬"_s, u"嗨"_s);
    s.wait();
    // The record is copied before the write is blocked. The refused save replaces an existing tie,
    // so undoing it has to bring the old kind and line back, not merely delete the new one.
    const QJsonObject before = room.relations();
    s.block();
    Answer answer;
    room.save_relation(u"生气"_s, u"哼"_s, answer.take());
    QCOMPARE(room.tie().line, u"哼"_s);
    s.wait();
    QVERIFY(!answer.ok);
    QCOMPARE(room.relations(), before);
    QCOMPARE(room.tie().line, u"嗨"_s);
}

void TestPageModels::gallery_names_and_refusals()
{
    Store s;
    Gallery gallery(s.store);
    quint64 next = 5;
    // Starting from 5, the draws are 2, 3, 3, 4: the third save meets the used 3 and draws once
    // more. That gives the ids 2, 3 and 4, listed newest first.
    gallery.new_id = [&] { return next++ / 2; }; // 2, 2, 3, 3, ...: repeats are drawn again
    QCOMPARE(gallery.save_look(u"  小葵 "_s, Look()), u"小葵"_s);
    QCOMPARE(gallery.save_look(QString(), Look()), u"造型 2"_s);
    // Names are cut to 32 characters, so 40 of them lose the last eight.
    QCOMPARE(gallery.save_look(QString(40, u'花'), Look()), QString(32, u'花'));
    QCOMPARE(gallery.book().size(), 3);
    QStringList ids;
    for (const GalleryEntry& e : gallery.book())
        ids << e.id;
    QCOMPARE(ids, (QStringList{u"4"_s, u"3"_s, u"2"_s}));
    QCOMPARE(s.file().book, gallery.book());

    const QList<GalleryEntry> before = gallery.book();
    s.block();
    Answer saved, removed;
    gallery.save_look(u"甲"_s, Look(), saved.take());
    QCOMPARE(gallery.book().size(), 4);
    // Two refused changes now overlap. With the new look in front, entry 3 stands at index 2; once
    // that look is gone its place is index 1. If the save is undone first, the old index alone
    // would put the entry back wrongly.
    QVERIFY(gallery.remove_look(u"3"_s, removed.take()));
    QVERIFY(!gallery.entry(u"3"_s));
    s.wait();
    QVERIFY(!saved.ok && !removed.ok);
    // Both taken back, the removed entry at its place again.
    QCOMPARE(gallery.book(), before);
    QCOMPARE(s.file().book, before);
    s.allow();
    QVERIFY(!gallery.remove_look(u"99"_s));
    QVERIFY(gallery.remove_look(u"3"_s, removed.take()));
    // file() waits for the write, so it has to come before removed.ok is read.
    QCOMPARE(s.file().book.size(), 2);
    QVERIFY(removed.ok);
}

void TestPageModels::changes_asked_while_loading_wait_for_the_store_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("expected");
    const ActivitiesData stored = stored_state();
    // The expected values are compared as bytes, so each row also fixes how the rest of the stored
    // data is written back.
    const QByteArray text = activities_json(stored);
    ActivitiesData saved = stored;
    saved.book.prepend({u"99"_s, u"丙"_s, styled("twin")});
    QTest::newRow("a save") << text << u"save"_s << activities_json(saved);
    ActivitiesData removed = stored;
    // Just the entry goes: the relation kept for "2" stays in the expected file.
    removed.book.removeLast();
    QTest::newRow("a removal") << text << u"remove"_s << activities_json(removed);
    ActivitiesData tied = stored;
    tied.relations.insert(u"1"_s, QJsonObject{{u"out"_s, QJsonObject{{u"kind"_s, u"喜欢"_s}, {u"line"_s, u"你好"_s}}}});
    QTest::newRow("a tie") << text << u"tie"_s << activities_json(tied);
    ActivitiesData met = stored;
    // The stored 3 becomes 4. A meeting counted before the stored data was in place would give 1
    // and lose the old count.
    met.meetings.insert(u"1"_s, 4);
    QTest::newRow("a meeting counted on the stored count") << text << u"meet"_s << activities_json(met);
    ActivitiesData best = stored;
    best.best = 90;
    QTest::newRow("a new best") << text << u"best"_s << activities_json(best);
    // Nothing to keep but the copy aside: the save is all the new file holds.
    ActivitiesData fresh;
    fresh.book = {{u"99"_s, u"丙"_s, styled("twin")}};
    QTest::newRow("a save over an unreadable store")
        << QByteArray(R"({"book":[{"id":"1",)") << u"save"_s << activities_json(fresh);
}

// Starts a load, makes one change before the event loop can deliver the loaded data, and checks
// that the change was applied on top of the stored data, not beneath it.
void TestPageModels::changes_asked_while_loading_wait_for_the_store()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, change);
    QFETCH(QByteArray, expected);
    Store s;
    {
        // The inner block closes the file, and so flushes it, before the store begins to read.
        QFile f(s.store.path());
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
    }
    const bool readable = read_activities(text).has_value();
    QSignalSpy loaded(&s.store, &PanelStore::loaded);
    s.store.load_beside();
    // Its answer comes as a queued call, which no event has run yet.
    QVERIFY(s.store.loading());

    Gallery gallery(s.store);
    // A constant id will do because a single look is saved and no stored entry has the id 99; with
    // a repeat the gallery would go on drawing.
    gallery.new_id = [] { return 99; };
    MeetingRoom room(s.store);
    room.choose(u"1"_s);
    MergeBoard board(s.store);
    board.random = [] { return 0.0; };
    if (change == u"save") {
        gallery.save_look(u"丙"_s, styled("twin"));
    } else if (change == u"remove") {
        QVERIFY(gallery.remove_look(u"2"_s));
    } else if (change == u"tie") {
        room.save_relation(u"喜欢"_s, u" 你好 "_s);
    } else if (change == u"meet") {
        room.set_points({QPointF(0.5, 0.5), QPointF(0.52, 0.5)});
        QCOMPARE(room.meet().count, 4);
    } else if (change == u"best") {
        board.set_grid(grid_of("11111 11111 11111 11111 11110"));
        board.merge(12);
        QCOMPARE(board.best(), 90);
    }
    // No events have run since the load began, so the calls above must have finished it
    // themselves, with loaded sent once.
    QVERIFY(!s.store.loading());
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded[0][0].toBool(), readable);

    // The load's own answer, arriving later, takes nothing in again.
    s.wait();
    // Runs the queued answer of the load. Were it still taken in, it would overwrite the change in
    // memory and send loaded a second time.
    QCoreApplication::processEvents();
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(activities_json(s.store.data()), expected);
    QFile f(s.store.path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), expected);
    const QStringList copies = QDir(s.dir.path()).entryList({u"*.unreadable"_s});
    QCOMPARE(copies.size(), readable ? 0 : 1);
    // The unreadable text must survive byte for byte in the copy, since the new file no longer
    // holds any of it.
    if (!readable) {
        QFile copy(s.dir.filePath(copies[0]));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), text);
    }
}

void TestPageModels::stage_places_and_selection()
{
    PhotoStage stage;
    QCOMPARE(stage.selected(), -1);
    for (int i = 0; i < 7; ++i)
        stage.add_cast(Look());
    QCOMPARE(stage.cast()[1].pos, QPointF(0.48, 0.63));
    // There are six places, so the seventh figure starts on the first one again.
    QCOMPARE(stage.cast()[6].pos, stage.cast()[0].pos);
    QCOMPARE(stage.selected(), 6);
    stage.add_sticker(u"heart"_s);
    QCOMPARE(stage.selected(), 7);
    QCOMPARE(stage.cast()[7].scale, 0.25);
    QCOMPARE(PhotoStage::sticker_label(u"heart"_s), u"爱心"_s);
    stage.remove_selected();
    QCOMPARE(stage.selected(), 6);
    // Removing from the middle keeps the index, and the item that followed moves into it. Removing
    // the last item, as before, steps the selection back by one.
    stage.select(2);
    stage.remove_selected();
    QCOMPARE(stage.selected(), 2);
    QCOMPARE(stage.cast().size(), 6);
    // An index outside the list clears the selection instead of keeping the old one.
    stage.select(40);
    QCOMPARE(stage.selected(), -1);
    QCOMPARE(PhotoStage::backdrop_colour(u"草地"_s), QColor(0xc9ddba));
    QCOMPARE(PhotoStage::backdrop_colour(u"别的"_s), QColor(0xf3ebd8));
}

void TestPageModels::the_file_ends_as_the_memory_after_a_refused_write_data()
{
    // Each word is one change a page makes and writes, undoing it itself
    // when the write fails: "meet" counts a meeting, which makes the store
    // one byte too large; "drop" removes the first entry, which makes it
    // small again; "|" waits for every write asked so far.
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("failed");
    QTest::newRow("refused alone") << u"meet"_s << 2 << 1;
    // The drop makes room for the meeting, so a write holding both changes would fit. If the
    // meeting's own write is refused and undone in memory, the file must not keep it through the
    // second write.
    QTest::newRow("refused, with a write behind it that fits") << u"meet drop"_s << 1 << 1;
    QTest::newRow("refused, and once over a write that fits") << u"meet | drop"_s << 1 << 1;
    QTest::newRow("written, then one that fits as the store is now") << u"drop | meet"_s << 1 << 0;
}

void TestPageModels::the_file_ends_as_the_memory_after_a_refused_write()
{
    QFETCH(QString, sequence);
    QFETCH(int, entries);
    QFETCH(int, failed);
    Store s;
    s.store.data() = stored_state();
    s.store.write();
    s.wait();
    // The store as it stands fits; one meeting more does not.
    s.store.set_limit(activities_json(stored_state()).size() + 4);
    int failures = 0;
    for (const QString& word : sequence.split(u' ')) {
        if (word == u"|") {
            s.wait();
            continue;
        }
        ActivitiesData& d = s.store.data();
        if (word == u"meet") {
            const QJsonObject before = d.meetings;
            d.meetings.insert(u"2"_s, 12);
            // Restores the meetings alone. Putting back a copy of all the data would also bring
            // back an entry dropped in the meantime.
            s.store.write([&s, &failures, before](bool ok) {
                if (!ok) {
                    s.store.data().meetings = before;
                    ++failures;
                }
            });
        } else {
            const GalleryEntry gone = d.book.takeFirst();
            s.store.write([&s, &failures, gone](bool ok) {
                if (!ok) {
                    s.store.data().book.prepend(gone);
                    ++failures;
                }
            });
        }
    }
    s.wait();
    QCOMPARE(failures, failed);
    QCOMPARE(s.store.data().book.size(), entries);
    // The meeting is kept exactly in the row where no write failed.
    QCOMPARE(s.store.data().meetings.contains(u"2"_s), failed == 0);
    QCOMPARE(s.file(), s.store.data());
}

// The tests still need an application object, because the waits run its event loop.
QTEST_GUILESS_MAIN(TestPageModels)
#include "test_page_models.moc"
