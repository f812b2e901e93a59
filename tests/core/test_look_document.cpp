/*
 * Drives the look document and the limits it keeps, without a window. One-shot changes record a
 * history step themselves, while plain edits are recorded by the gesture around them; the tests
 * follow both through undo, redo and the `changed` signal. Changes past the limits must be refused
 * and leave no trace. The gauge that measures a look is held against a fresh whole check, and the
 * room it leaves is counted to the byte. Most tests first build up some history, so that a lost or
 * surplus step shows.
 */
#include "core/look_document.h"
#include "recipe/json.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Scope = LookDocument::Scope;

// Needed both for the table's scope column and for reading the scope out of the recorded signal.
Q_DECLARE_METATYPE(LookDocument::Scope)

namespace {

// A one-point mark. Two of them differ only in x, so a test can tell marks apart, and moving the
// point back to its x restores an equal mark.
Mark dot(double x)
{
    Mark m;
    m.set_tool(u"画笔"_s);
    m.set_color(u"#e686a3ff"_s);
    m.set_radius(4);
    m.set_points({{x, 1}});
    return m;
}

} // namespace

// The document alone, as the editor's tools and panels drive it: no window,
// no widget.
class TestLookDocument : public QObject {
    Q_OBJECT
private slots:
    void history_keeps_the_last_32_and_undo_walks_back_exactly();
    void each_operation_signals_once_with_its_scope_data();
    void each_operation_signals_once_with_its_scope();
    void a_new_change_clears_redo();
    void a_refused_change_leaves_everything_as_it_was();
    void reset_part_clears_the_category_and_its_shared_keys();
    void a_gesture_leaves_a_step_only_when_it_changed_the_look_data();
    void a_gesture_leaves_a_step_only_when_it_changed_the_look();
    void the_gauge_measures_as_a_whole_check_does_data();
    void the_gauge_measures_as_a_whole_check_does();
    void room_is_counted_from_the_exact_size();
    void unsaved_follows_the_look_against_the_saved_one();
};

// `seen` holds the look before any change at 0 and the look after change i at i. The 33 changes
// would record seen[0] to seen[32]; with room for 32, seen[0] falls out, so undo walks from
// seen[32] down to seen[1] and no further.
void TestLookDocument::history_keeps_the_last_32_and_undo_walks_back_exactly()
{
    LookDocument doc;
    QList<Look> seen{doc.look()};
    // The widths run from 81 to 113, each unlike the one before, so every call is a real change.
    for (int i = 1; i <= 33; ++i) {
        doc.change(u"backWidth"_s, 80 + i);
        seen << doc.look();
    }
    QCOMPARE(doc.history().size(), LookDocument::MAX_HISTORY);
    for (int i = 32; i >= 1; --i) {
        QVERIFY(doc.undo());
        QCOMPARE(doc.look(), seen.at(i));
    }
    // The oldest entry was dropped: the look before the first change is gone.
    QVERIFY(!doc.undo());
    QCOMPARE(doc.look(), seen.at(1));
    for (int i = 2; i <= 33; ++i) {
        QVERIFY(doc.redo());
        QCOMPARE(doc.look(), seen.at(i));
    }
    QVERIFY(!doc.redo());
    // Undo and redo move entries between the two lists and lose none: after the full walk forward
    // all 32 are in the history again.
    QCOMPARE(doc.history().size() + doc.redo_history().size(), LookDocument::MAX_HISTORY);
}

void TestLookDocument::each_operation_signals_once_with_its_scope_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<Scope>("scope");
    // The history's size afterwards, counted from the one entry the setup leaves. A one-shot
    // change makes it 2, a plain set_value or edit records nothing and leaves 1, and undo takes it
    // to 0. For redo the setup is undone first, so it goes from 0 back to 1.
    QTest::addColumn<int>("entries");
    QTest::newRow("change") << 0 << Scope::Refresh << 2;
    QTest::newRow("set_value") << 1 << Scope::Refresh << 1;
    QTest::newRow("edit") << 2 << Scope::Refresh << 1;
    // `apply` and `replace` signal the scope their caller passes. The test gives them different
    // ones, so a fixed scope in either would show.
    QTest::newRow("apply") << 3 << Scope::Rebuild << 2;
    QTest::newRow("replace") << 4 << Scope::Refresh << 2;
    QTest::newRow("undo") << 5 << Scope::Rebuild << 0;
    QTest::newRow("redo") << 6 << Scope::Rebuild << 1;
    QTest::newRow("reset_part") << 7 << Scope::Rebuild << 2;
    QTest::newRow("reset_look") << 8 << Scope::Rebuild << 2;
}

// `operation` is the row's number and picks the case in the switch. The setup gives undo something
// to take back and the resets something to clear.
void TestLookDocument::each_operation_signals_once_with_its_scope()
{
    QFETCH(int, operation);
    QFETCH(Scope, scope);
    QFETCH(int, entries);
    LookDocument doc;
    doc.change(u"style"_s, u"bob"_s);
    // Redo needs an undone step. It is made before the spy is attached, so its own signal is not
    // counted.
    if (operation == 6)
        doc.undo();
    QSignalSpy spy(&doc, &LookDocument::changed);
    switch (operation) {
    case 0: doc.change(u"backWidth"_s, 120); break;
    case 1: doc.set_value(u"backWidth"_s, 120); break;
    case 2: doc.edit([](LookEdit& l) { l.append_mark(u"bg"_s, dot(3)); }); break;
    case 3: QVERIFY(doc.apply([](LookEdit& l) { l.insert(u"zoom"_s, 1.5); }, Scope::Rebuild)); break;
    case 4: QVERIFY(doc.replace(Look{{u"face"_s, u"round"_s}}, Scope::Refresh)); break;
    case 5: QVERIFY(doc.undo()); break;
    case 6: QVERIFY(doc.redo()); break;
    case 7: doc.reset_part(u"style"_s); break;
    case 8: doc.reset_look(); break;
    }
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().value<Scope>(), scope);
    QCOMPARE(doc.history().size(), entries);
    // Recording alone changes nothing on screen.
    doc.begin_gesture();
    QCOMPARE(spy.size(), 1);
}

// A value set within a gesture must end the redo branch just as a one-shot change does. After the
// undo the look is at "bob" with "curl" waiting in redo; the new width makes "curl" unreachable.
void TestLookDocument::a_new_change_clears_redo()
{
    LookDocument doc;
    doc.change(u"style"_s, u"bob"_s);
    doc.change(u"style"_s, u"curl"_s);
    QVERIFY(doc.undo());
    QCOMPARE(doc.redo_history().size(), 1);
    doc.begin_gesture();
    doc.set_value(u"backWidth"_s, 90);
    doc.end_gesture();
    QVERIFY(doc.redo_history().isEmpty());
    QVERIFY(!doc.redo());
    // The failed redo must not have touched the look.
    QCOMPARE(doc.look().value(u"style"_s).toString(), u"bob"_s);
}

// The layer is filled to its limit, so one more mark is too many. One change is undone so that
// history and redo both hold an entry, and losing either would be noticed.
void TestLookDocument::a_refused_change_leaves_everything_as_it_was()
{
    LookDocument doc;
    doc.edit([](LookEdit& l) { l.set_marks(u"bg"_s, QList<Mark>(look_limits::MARKS, dot(1))); });
    doc.change(u"style"_s, u"bob"_s);
    doc.change(u"style"_s, u"curl"_s);
    doc.undo();
    const Look before = doc.look();
    // Copies taken before the refused calls, to compare the lists' contents and not just their
    // sizes.
    const QList<Look> history = doc.history(), redo = doc.redo_history();
    QSignalSpy spy(&doc, &LookDocument::changed);
    QString why;
    QVERIFY(!doc.apply([](LookEdit& l) { l.append_mark(u"bg"_s, dot(2)); }, Scope::Refresh, &why));
    QCOMPARE(why, look_limits::MSG_MARKS);
    // This is refused for another reason than the mark limit, a variant the catalogue does not
    // have, and so gives another message.
    QVERIFY(!doc.replace(Look{{u"style"_s, u"no-such"_s}}, Scope::Rebuild, &why));
    QCOMPARE(why, look_limits::MSG_REFUSED);
    QCOMPARE(spy.size(), 0);
    QCOMPARE(doc.look(), before);
    QCOMPARE(doc.history(), history);
    QCOMPARE(doc.redo_history(), redo);
}

void TestLookDocument::reset_part_clears_the_category_and_its_shared_keys()
{
    LookDocument doc;
    // Two categories have ink and a hidden flag, so the test can see that resetting one leaves the
    // other's alone.
    doc.load(Look{{u"fringe"_s, u"side"_s}, {u"frontSize"_s, 120}, {u"hue"_s, 30},
                  {u"hairSat"_s, 50}, {u"hidden"_s, QJsonObject{{u"fringe"_s, true}, {u"face"_s, true}}}});
    doc.edit([](LookEdit& l) {
        l.append_mark(u"fringe"_s, dot(1));
        l.append_mark(u"face"_s, dot(2));
    });
    doc.reset_part(u"fringe"_s);
    const Look& look = doc.look();
    QVERIFY(!look.contains(u"fringe"_s));
    QVERIFY(!look.contains(u"frontSize"_s));
    QVERIFY(!look.contains(u"hue"_s));
    // Not every hair key goes with the fringe: `hue` is cleared, `hairSat` stays.
    QCOMPARE(look.value(u"hairSat"_s).toInt(), 50);
    QCOMPARE(look.value(u"hidden"_s).toObject(), (QJsonObject{{u"face"_s, true}}));
    QVERIFY(!look.has_marks(u"fringe"_s));
    QCOMPARE(look.marks(u"face"_s).size(), 1);
    // A single undo is enough to bring the variant back, though the reset touched keys, a flag and
    // ink.
    QVERIFY(doc.undo());
    QCOMPARE(doc.look().value(u"fringe"_s).toString(), u"side"_s);
}

// A gesture is written as words that the test carries out in turn. `steps` is how many entries it
// adds to the history, and `redo_kept` says whether the redo entry made beforehand survives.
void TestLookDocument::a_gesture_leaves_a_step_only_when_it_changed_the_look_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("redo_kept");
    QTest::newRow("nothing done") << u"begin end"_s << 0 << true;
    QTest::newRow("a value set") << u"begin set end"_s << 1 << false;
    QTest::newRow("a value set and set back") << u"begin set back end"_s << 0 << true;
    QTest::newRow("a point moved in place") << u"begin move end"_s << 1 << false;
    QTest::newRow("a point moved and moved back") << u"begin move unmove end"_s << 0 << true;
    // The change inside would record a step of its own; within a gesture the two must count as
    // one.
    QTest::newRow("a one-shot change within") << u"begin apply end"_s << 1 << false;
    QTest::newRow("a refused change within") << u"begin refused end"_s << 0 << true;
    // The step is already in the history while the gesture is still open.
    QTest::newRow("left open") << u"begin set"_s << 1 << false;
    // There is no "end" between them: the second "begin" closes the first gesture, whose step
    // stays, and the empty second one adds none.
    QTest::newRow("two, the second empty") << u"begin set begin end"_s << 1 << false;
    QTest::newRow("two that change") << u"begin set begin apply end"_s << 2 << false;
}

// The "控制点" click on a vertex it does not move, and a colour picker
// cancelled, are gestures that end where they began.
void TestLookDocument::a_gesture_leaves_a_step_only_when_it_changed_the_look()
{
    QFETCH(QString, gesture);
    QFETCH(int, steps);
    QFETCH(bool, redo_kept);
    LookDocument doc;
    doc.load(Look{{u"backWidth"_s, 100}});
    // The full layer serves two words: "refused" appends one mark too many, and "move" needs a
    // mark at index 7.
    doc.edit([](LookEdit& l) { l.set_marks(u"bg"_s, QList<Mark>(look_limits::MARKS, dot(1))); });
    doc.change(u"style"_s, u"bob"_s);
    doc.change(u"style"_s, u"curl"_s);
    QVERIFY(doc.undo());
    const Look start = doc.look();
    const QList<Look> history = doc.history();
    // Changes a point where it lies instead of replacing the list. The dots start at x = 1, so
    // move(5) is a change and move(1) afterwards restores the look exactly; the gesture must then
    // count as empty.
    const auto move = [&](double x) {
        doc.edit([x](LookEdit& l) { (*l.edit_marks(u"bg"_s))[7].edit_points()[0] = QPointF(x, 1); });
    };
    for (const QString& word : gesture.split(u' ')) {
        if (word == u"begin")
            doc.begin_gesture();
        else if (word == u"end")
            doc.end_gesture();
        else if (word == u"set")
            doc.set_value(u"backWidth"_s, 120);
        else if (word == u"back")
            doc.set_value(u"backWidth"_s, 100);
        else if (word == u"move")
            move(5);
        else if (word == u"unmove")
            move(1);
        else if (word == u"apply")
            QVERIFY(doc.apply([](LookEdit& l) { l.insert(u"zoom"_s, 1.5); }));
        else if (word == u"refused")
            QVERIFY(!doc.apply([](LookEdit& l) { l.append_mark(u"bg"_s, dot(2)); }));
    }
    QCOMPARE(doc.history().size(), history.size() + steps);
    // Earlier entries must be untouched, and the first new one must be the look from before the
    // gesture, since that is what undo returns to.
    QCOMPARE(doc.history().mid(0, history.size()), history);
    if (steps > 0)
        QCOMPARE(doc.history().at(history.size()), start);
    QCOMPARE(doc.redo_history().size(), redo_kept ? 1 : 0);
    if (steps > 0) {
        // One undo per step, back to where the first began.
        for (int i = 0; i < steps; ++i)
            QVERIFY(doc.undo());
        QCOMPARE(doc.look(), start);
    }
}

namespace {

// A mark of many points whose coordinates differ in length as text. They wrap to stay within
// bounds: x runs from 0 to 2047 and y from 0 down to -999, so point 2050 is (2, -50).
Mark long_mark(int points, double x = 3)
{
    Mark m = dot(x);
    QList<QPointF> pts;
    for (int i = 0; i < points; ++i)
        pts.append(QPointF(i % 2048, -(i % 1000)));
    m.set_points(pts);
    return m;
}

} // namespace

// Crosses each kind of look, accepted or refused, with each edit, so the second measurement starts
// from every kind of first one.
void TestLookDocument::the_gauge_measures_as_a_whole_check_does_data()
{
    QTest::addColumn<Look>("look");
    QTest::addColumn<QString>("edit");
    const QList<Mark> marks{dot(1), long_mark(40), dot(-7.5)};
    Look inked{{u"style"_s, u"bob"_s}, {u"hue"_s, 200}};
    inked.set_marks(u"face"_s, marks);
    inked.set_marks(u"bg"_s, {dot(2)});
    Look only_ink;
    only_ink.set_marks(u"fringe"_s, marks);
    Look empty_ink = only_ink;
    empty_ink.set_marks(u"fringe"_s, {});
    Look too_many;
    // One mark more than a layer may have; further down, one point more than a mark may have.
    too_many.set_marks(u"bg"_s, QList<Mark>(look_limits::MARKS + 1, dot(1)));
    Look too_long = inked;
    too_long.append_mark(u"face"_s, long_mark(look_limits::POINTS + 1));
    Mark odd = dot(1);
    odd.set_tool(u"喷枪"_s);
    Look bad_mark = inked;
    bad_mark.append_mark(u"bg"_s, odd);
    Look bad_key = inked;
    bad_key.insert(u"style"_s, u"no-such"_s);
    Look bad_layer = inked;
    bad_layer.set_marks(u"nose-ring"_s, marks);
    Look free_key = inked;
    // A quote is escaped in JSON and é takes two bytes in UTF-8, so a size counted in characters
    // would come out wrong here.
    free_key.insert(u"note"_s, QJsonObject{{u"a"_s, QJsonArray{1, u"\"\u00e9"_s}}});
    // The layer's value is a number, so there is no list of marks to measure.
    const Look not_lists = Look::from_json(QJsonObject{{u"ink"_s, QJsonObject{{u"face"_s, 5}}}});
    // Just past the recipe's limit, and just within it.
    Look heavy;
    heavy.set_marks(u"face"_s, QList<Mark>(look_limits::MARKS, long_mark(1500)));
    Look over = heavy;
    // The added member costs 10 bytes besides its text: a comma, "note" in quotes (6), a colon and
    // the text's two quotes. Taking off 9 therefore ends one byte past the limit, and taking off
    // 10 below ends exactly on it.
    over.insert(u"note"_s, QString(look_limits::RECIPE_BYTES - json_text(recipe(heavy)).size() - 9, u'n'));
    Look within = heavy;
    within.insert(u"note"_s, QString(look_limits::RECIPE_BYTES - json_text(recipe(heavy)).size() - 10, u'n'));
    for (const QString& edit : {u"none"_s, u"a key"_s, u"a point in place"_s, u"a mark"_s}) {
        QTest::newRow(qPrintable(u"empty, "_s + edit)) << Look() << edit;
        QTest::newRow(qPrintable(u"keys and ink, "_s + edit)) << inked << edit;
        QTest::newRow(qPrintable(u"ink alone, "_s + edit)) << only_ink << edit;
        QTest::newRow(qPrintable(u"an empty layer, "_s + edit)) << empty_ink << edit;
        QTest::newRow(qPrintable(u"a free key, "_s + edit)) << free_key << edit;
        QTest::newRow(qPrintable(u"1001 marks, "_s + edit)) << too_many << edit;
        QTest::newRow(qPrintable(u"8193 points, "_s + edit)) << too_long << edit;
        QTest::newRow(qPrintable(u"a mark of another tool, "_s + edit)) << bad_mark << edit;
        QTest::newRow(qPrintable(u"a variant not in the catalogue, "_s + edit)) << bad_key << edit;
        QTest::newRow(qPrintable(u"a layer not in the catalogue, "_s + edit)) << bad_layer << edit;
        QTest::newRow(qPrintable(u"ink that is no list, "_s + edit)) << not_lists << edit;
        QTest::newRow(qPrintable(u"a byte past the limit, "_s + edit)) << over << edit;
        QTest::newRow(qPrintable(u"at the limit, "_s + edit)) << within << edit;
    }
}

// Measured after the look it was edited from, as the document measures, the
// gauge says what a fresh whole check says: why_not, and the recipe's size.
void TestLookDocument::the_gauge_measures_as_a_whole_check_does()
{
    QFETCH(Look, look);
    QFETCH(QString, edit);
    // One gauge makes both measurements, so the second can build on what it kept from the first; a
    // fresh gauge would not test that.
    look_limits::Gauge gauge;
    const look_limits::Gauge::Measure first = gauge.measure(look);
    QCOMPARE(first.why, look_limits::why_not(look));
    // The size is compared only when the look is accepted or refused for its size alone; after
    // another refusal the test asks nothing of it.
    if (first.why.isEmpty() || first.why == look_limits::MSG_SIZE)
        QCOMPARE(first.bytes, json_text(recipe(look)).size());
    Look edited = look;
    // Empty when the look has no ink; the "a mark" edit then draws on the face. It is a copy, so
    // it still holds after `look` is emptied below.
    const QString layer = look.ink_layers().value(0);
    if (edit == u"a key") {
        edited.insert(u"backWidth"_s, 130);
    } else if (edit == u"a mark") {
        edited.append_mark(layer.isEmpty() ? u"face"_s : layer, long_mark(12, 9));
    } else if (edit == u"a point in place" && !layer.isEmpty() && !look.marks(layer).isEmpty()) {
        // The only copy, changed where it lies: the gauge's share must keep
        // the list it measured from changing under it.
        look = Look();
        edited.edit_marks(layer)->last().append_point(QPointF(-2048, 2048));
    }
    // For "none", and for a point edit on a look without marks, this measures an unchanged look a
    // second time and must give the same answer.
    const look_limits::Gauge::Measure then = gauge.measure(edited);
    QCOMPARE(then.why, look_limits::why_not(edited));
    if (then.why.isEmpty() || then.why == look_limits::MSG_SIZE)
        QCOMPARE(then.bytes, json_text(recipe(edited)).size());
}

// A growing edit takes its room from the recipe's exact size: a stroke on a
// look a few bytes short of the limit stops there.
void TestLookDocument::room_is_counted_from_the_exact_size()
{
    Look heavy;
    heavy.set_marks(u"face"_s, QList<Mark>(look_limits::MARKS, long_mark(1500)));
    // Leaves 200 bytes, of which the member around the text takes 10, so `room` below comes to
    // 190.
    const qint64 left = look_limits::RECIPE_BYTES - json_text(recipe(heavy)).size() - 200;
    heavy.insert(u"note"_s, QString(left, u'n'));
    LookDocument doc;
    doc.load(heavy);
    const qint64 room = look_limits::RECIPE_BYTES - json_text(recipe(heavy)).size();
    doc.begin_gesture();
    // With room for 190 bytes, 191 are refused and use up nothing: 176 and then 14 still fit, and
    // after them not even 1 does.
    QVERIFY(!doc.take_room(room + 1));
    QVERIFY(doc.take_room(room - 14));
    QVERIFY(doc.take_room(14));
    QVERIFY(!doc.take_room(1));
    doc.end_gesture();
    // A new gesture measures again.
    doc.begin_gesture();
    // The room taken before was never filled with ink, so the look has not grown and the whole
    // amount is free again.
    QVERIFY(doc.take_room(room));
}

// Unsaved means that the look differs from the saved one, not that something was done since:
// undoing back to the saved look clears it.
void TestLookDocument::unsaved_follows_the_look_against_the_saved_one()
{
    LookDocument doc;
    doc.load(Look{{u"style"_s, u"bob"_s}});
    doc.set_saved(doc.look());
    QVERIFY(!doc.unsaved());
    doc.change(u"style"_s, u"curl"_s);
    QVERIFY(doc.unsaved());
    QVERIFY(doc.undo());
    QVERIFY(!doc.unsaved());
    doc.begin_gesture();
    doc.set_value(u"hue"_s, 20);
    // A value set in a gesture counts at once, before the gesture ends.
    QVERIFY(doc.unsaved());
    doc.end_gesture();
    doc.set_saved(doc.look());
    QVERIFY(!doc.unsaved());
    // The saved look has the new hue, so here it is the undo that leads away from it.
    QVERIFY(doc.undo());
    QVERIFY(doc.unsaved());
}

QTEST_GUILESS_MAIN(TestLookDocument)
#include "test_look_document.moc"
