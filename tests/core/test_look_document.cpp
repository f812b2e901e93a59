#include "core/look_document.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Scope = LookDocument::Scope;

Q_DECLARE_METATYPE(LookDocument::Scope)

namespace {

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
};

void TestLookDocument::history_keeps_the_last_32_and_undo_walks_back_exactly()
{
    LookDocument doc;
    QList<Look> seen{doc.look()};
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
    QCOMPARE(doc.history().size() + doc.redo_history().size(), LookDocument::MAX_HISTORY);
}

void TestLookDocument::each_operation_signals_once_with_its_scope_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<Scope>("scope");
    QTest::addColumn<int>("entries");
    QTest::newRow("change") << 0 << Scope::Refresh << 2;
    QTest::newRow("set_value") << 1 << Scope::Refresh << 1;
    QTest::newRow("edit") << 2 << Scope::Refresh << 1;
    QTest::newRow("apply") << 3 << Scope::Rebuild << 2;
    QTest::newRow("replace") << 4 << Scope::Refresh << 2;
    QTest::newRow("undo") << 5 << Scope::Rebuild << 0;
    QTest::newRow("redo") << 6 << Scope::Rebuild << 1;
    QTest::newRow("reset_part") << 7 << Scope::Rebuild << 2;
    QTest::newRow("reset_look") << 8 << Scope::Rebuild << 2;
}

void TestLookDocument::each_operation_signals_once_with_its_scope()
{
    QFETCH(int, operation);
    QFETCH(Scope, scope);
    QFETCH(int, entries);
    LookDocument doc;
    doc.change(u"style"_s, u"bob"_s);
    if (operation == 6)
        doc.undo();
    QSignalSpy spy(&doc, &LookDocument::changed);
    switch (operation) {
    case 0: doc.change(u"backWidth"_s, 120); break;
    case 1: doc.set_value(u"backWidth"_s, 120); break;
    case 2: doc.edit([](Look& l) { l.append_mark(u"bg"_s, dot(3)); }); break;
    case 3: QVERIFY(doc.apply([](Look& l) { l.insert(u"zoom"_s, 1.5); }, Scope::Rebuild)); break;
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
    doc.remember();
    QCOMPARE(spy.size(), 1);
}

void TestLookDocument::a_new_change_clears_redo()
{
    LookDocument doc;
    doc.change(u"style"_s, u"bob"_s);
    doc.change(u"style"_s, u"curl"_s);
    QVERIFY(doc.undo());
    QCOMPARE(doc.redo_history().size(), 1);
    doc.remember();
    QVERIFY(doc.redo_history().isEmpty());
    QVERIFY(!doc.redo());
    QCOMPARE(doc.look().value(u"style"_s).toString(), u"bob"_s);
}

void TestLookDocument::a_refused_change_leaves_everything_as_it_was()
{
    LookDocument doc;
    doc.edit([](Look& l) { l.set_marks(u"bg"_s, QList<Mark>(look_limits::MARKS, dot(1))); });
    doc.change(u"style"_s, u"bob"_s);
    doc.change(u"style"_s, u"curl"_s);
    doc.undo();
    const Look before = doc.look();
    const QList<Look> history = doc.history(), redo = doc.redo_history();
    QSignalSpy spy(&doc, &LookDocument::changed);
    QString why;
    QVERIFY(!doc.apply([](Look& l) { l.append_mark(u"bg"_s, dot(2)); }, Scope::Refresh, &why));
    QCOMPARE(why, look_limits::MSG_MARKS);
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
    doc.load(Look{{u"fringe"_s, u"side"_s}, {u"frontSize"_s, 120}, {u"hue"_s, 30},
                  {u"hairSat"_s, 50}, {u"hidden"_s, QJsonObject{{u"fringe"_s, true}, {u"face"_s, true}}}});
    doc.edit([](Look& l) {
        l.append_mark(u"fringe"_s, dot(1));
        l.append_mark(u"face"_s, dot(2));
    });
    doc.reset_part(u"fringe"_s);
    const Look& look = doc.look();
    QVERIFY(!look.contains(u"fringe"_s));
    QVERIFY(!look.contains(u"frontSize"_s));
    QVERIFY(!look.contains(u"hue"_s));
    QCOMPARE(look.value(u"hairSat"_s).toInt(), 50);
    QCOMPARE(look.value(u"hidden"_s).toObject(), (QJsonObject{{u"face"_s, true}}));
    QVERIFY(!look.has_marks(u"fringe"_s));
    QCOMPARE(look.marks(u"face"_s).size(), 1);
    QVERIFY(doc.undo());
    QCOMPARE(doc.look().value(u"fringe"_s).toString(), u"side"_s);
}

QTEST_GUILESS_MAIN(TestLookDocument)
#include "test_look_document.moc"
