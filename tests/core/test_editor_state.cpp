/*
 * Checks the editing state without a window: what a new state holds, how its setters signal, and
 * how tools are looked up. The signalling test is table-driven: a row carries a setter and the
 * text that must turn up among the state's values afterwards, so one body serves every row. That
 * body runs the setter twice on a fresh state, which shows both that a change is announced and
 * that a repeat is not. The tests share no state, so their order does not matter.
 */
#include "core/editor_state.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;
using Setter = std::function<void(EditorState&)>;
// Test tables store their cells through Qt's meta-type system, so this lets a setter be a column
// and be fetched back with QFETCH.
Q_DECLARE_METATYPE(Setter)

// The editing state alone: a view that follows `changed` hears of every
// change once, and of nothing that changes nothing.
class TestEditorState : public QObject {
    Q_OBJECT
private slots:
    void starts_as_a_new_window_does();
    void each_change_signals_once_data();
    void each_change_signals_once();
    void every_tool_is_found_by_its_id_and_label();
};

void TestEditorState::starts_as_a_new_window_does()
{
    const EditorState s;
    QCOMPARE(s.category(), u"style"_s);
    QCOMPARE(s.edit_tool(), ToolId::Select);
    // The constructor from a single number ignores the alpha bits, so this is the opaque #e686a3.
    QCOMPARE(s.brush().color, QColor(0xe686a3));
    QCOMPARE(s.brush().radius, 4);
    QCOMPARE(s.brush().mosaic, 1);
    QCOMPARE(s.brush().feather, 0);
    QVERIFY(!s.brush().mirror);
    QVERIFY(!s.drawing());
    QCOMPARE(s.color_mode(), u"参数"_s);
    QVERIFY(!s.sampling_hair());
    QVERIFY(s.selection_loop().isEmpty());
}

void TestEditorState::each_change_signals_once_data()
{
    QTest::addColumn<Setter>("set");
    QTest::addColumn<QString>("read");
    // The parameter type turns each lambda into a Setter before it is streamed: a cell must have
    // exactly its column's type, and every lambda has a type of its own.
    const auto row = [](const char* name, Setter set, QString read) { QTest::newRow(name) << set << read; };
    row("category", [](EditorState& s) { s.set_category(u"fringe"_s); }, u"fringe"_s);
    row("tool", [](EditorState& s) { s.set_edit_tool(ToolId::Brush); }, u"画笔"_s);
    row("brush colour", [](EditorState& s) { s.set_brush_color(QColor(1, 2, 3)); }, u"#010203"_s);
    row("brush radius", [](EditorState& s) { s.set_brush_radius(9); }, u"9"_s);
    row("mosaic", [](EditorState& s) { s.set_mosaic(6); }, u"6"_s);
    row("feather", [](EditorState& s) { s.set_feather(80); }, u"80"_s);
    row("mirror", [](EditorState& s) { s.set_mirror(true); }, u"true"_s);
    // Five members change in one call, yet `changed` may come only once; of the five, the row
    // looks up the colour.
    row("whole brush", [](EditorState& s) { s.set_brush(Brush{QColor(9, 9, 9), 2, 3, 4, true}); }, u"#090909"_s);
    row("drawing", [](EditorState& s) { s.set_drawing(true); }, u"true"_s);
    row("palette mode", [](EditorState& s) { s.set_color_mode(u"色板"_s); }, u"色板"_s);
    row("eyedropper", [](EditorState& s) { s.set_sampling_hair(true); }, u"true"_s);
    row("loop", [](EditorState& s) { s.set_selection_loop({{1, 2}, {3, 4}}); }, u"2"_s);
    row("loop extended", [](EditorState& s) { s.extend_selection_loop({5, 6}); }, u"1"_s);
}

void TestEditorState::each_change_signals_once()
{
    QFETCH(Setter, set);
    QFETCH(QString, read);
    EditorState s;
    QSignalSpy spy(&s, &EditorState::changed);
    set(s);
    QCOMPARE(spy.size(), 1);
    // All values as text in one list, so a row need not say which of them it reads. A colour's
    // name is lower-case #rrggbb: QColor(1, 2, 3) reads #010203.
    const QStringList now = {s.category(), tools::label(s.edit_tool()), s.brush().color.name(), QString::number(s.brush().radius),
                             QString::number(s.brush().mosaic), QString::number(s.brush().feather),
                             s.brush().mirror ? u"true"_s : u"false"_s, s.drawing() ? u"true"_s : u"false"_s,
                             s.color_mode(), s.sampling_hair() ? u"true"_s : u"false"_s,
                             QString::number(s.selection_loop().size())};
    QVERIFY2(now.contains(read), qPrintable(now.join(u' ')));
    // The same value again is no change; extending a loop always is.
    set(s);
    // The tag is a plain char pointer; comparing it with a QByteArray compares the text and not
    // the addresses.
    QCOMPARE(spy.size(), QTest::currentDataTag() == QByteArrayLiteral("loop extended") ? 2 : 1);
}

void TestEditorState::every_tool_is_found_by_its_id_and_label()
{
    QSet<ToolId> ids;
    QSet<QString> labels;
    for (const tools::Tool& t : tools::all()) {
        QCOMPARE(tools::of(t.id).label, t.label);
        QCOMPARE(tools::by_label(t.label), std::optional(t.id));
        ids.insert(t.id);
        labels.insert(t.label);
    }
    // A set drops duplicates, so two tools sharing an id or a label would leave it smaller than
    // the list.
    QCOMPARE(ids.size(), tools::all().size());
    QCOMPARE(labels.size(), tools::all().size());
    QCOMPARE(tools::by_label(u"喷枪"_s), std::nullopt);
}

QTEST_GUILESS_MAIN(TestEditorState)
#include "test_editor_state.moc"
