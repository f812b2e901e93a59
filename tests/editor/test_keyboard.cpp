/*
 * Checks that the editor can be used from the keyboard: focus is visible, moves in reading order,
 * survives a rebuilt panel, and controls carry a spoken name. Tests about focus use a shown and
 * active window, while those about names do without one. Many actions replace the parameter panel,
 * so settle() is called before controls are looked up, and pointers from before an action are not
 * used after it. Controls are found by object name or, failing that, by button label.
 */
#include "editor_fixture.h"

#include "editor/contour_mode.h"
#include "recipe/catalogue.h"
#include "render/portrait_view.h"

#include <QApplication>
#include <QSlider>

namespace {

// A shown, active window, so that focus and key presses reach its controls.
struct ActiveWindow {
    // Members are built in this order and destroyed in reverse, so the data directory outlasts the
    // window.
    DataDir data;
    EditorWindow w;
    ActiveWindow()
    {
        w.resize(1280, 800);
        w.show();
        w.activateWindow();
    }
    // Activation is up to the window system and can time out. The result is returned so that the
    // test itself can check it; a failed QVERIFY in the constructor would only leave the
    // constructor.
    bool ready() { return QTest::qWaitForWindowActive(&w); }
};

QWidget* control(EditorWindow& w, const QString& name)
{
    // The object name goes first, so one column of a table can hold names such as "tab_style" and
    // labels alike. The result can be null, which callers check.
    if (QWidget* named = w.findChild<QWidget*>(name))
        return named;
    return find_button(&w, name);
}

void settle()
{
    // Widgets given to deleteLater() are removed first, since processEvents() on its own does not
    // deliver those deletions here. The second call then lets the pending layout and focus events
    // run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// What the focus passes through from the first top bar button on, once
// round the window.
QList<QWidget*> tab_walk(EditorWindow& w)
{
    // Each widget is noted before Tab is sent to it. The walk ends when focus is back at the first
    // button, which is listed once, or when nothing has focus. The limit of 400 stops a walk that
    // gets caught in a smaller circle.
    QList<QWidget*> seen;
    QWidget* first = find_button(part(w, u"top_bar"_s), u"捏脸"_s);
    first->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 400 && QApplication::focusWidget(); ++i) {
        QWidget* now = QApplication::focusWidget();
        if (!seen.isEmpty() && now == first)
            break;
        seen << now;
        QTest::keyClick(now, Qt::Key_Tab);
    }
    return seen;
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void focused_controls_are_marked_data();
    void focused_controls_are_marked();
    void focus_reads_like_the_window_data();
    void focus_reads_like_the_window();
    void rebuild_keeps_the_focus_data();
    void rebuild_keeps_the_focus();
    void focus_moves_on_when_its_control_goes();
    void window_opens_with_no_control_marked();
    void every_control_has_a_name_data();
    void every_control_has_a_name();
    void names_say_what_a_control_is_data();
    void names_say_what_a_control_is();
};

// One row for each kind of control, as each may draw its focus mark in its own way.
void TestKeyboard::focused_controls_are_marked_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::newRow("top bar button") << u"style"_s << u"导入"_s;
    QTest::newRow("selected tab") << u"style"_s << u"tab_style"_s;
    QTest::newRow("variant") << u"style"_s << u"短发"_s;
    QTest::newRow("slider") << u"style"_s << u"slider_backWidth"_s;
    QTest::newRow("hue rail") << u"style"_s << u"slider_hue"_s;
    QTest::newRow("switch") << u"style"_s << u"前后发同色"_s;
    QTest::newRow("colour picker") << u"bg"_s << u"调色"_s;
}

// Compares two grabs of the same control, without and with focus. They must differ, but the size
// must not, or the layout would jump as focus moves.
void TestKeyboard::focused_controls_are_marked()
{
    QFETCH(QString, category);
    QFETCH(QString, name);
    ActiveWindow a;
    QVERIFY(a.ready());
    a.w.choose_group(category);
    settle();
    QWidget* c = control(a.w, name);
    QVERIFY(c);
    // The control could already have focus, which would make both pictures equal.
    c->clearFocus();
    const QSize size = c->size();
    const QImage plain = c->grab().toImage();
    // The tab reason matters: it tells the control that focus came from the keyboard and not from
    // a click.
    c->setFocus(Qt::TabFocusReason);
    QVERIFY(c->hasFocus());
    const QImage marked = c->grab().toImage();
    QCOMPARE(c->size(), size);
    QVERIFY(marked != plain);
}

// Three ways to arrive at a panel: as first shown, rebuilt for another category, and rebuilt by an
// undo. New controls must be put in the tab order at the right place each time.
void TestKeyboard::focus_reads_like_the_window_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("undo");
    QTest::newRow("first panel") << u"style"_s << false;
    QTest::newRow("after a category switch") << u"face"_s << false;
    QTest::newRow("after an undo") << u"bg"_s << true;
}

void TestKeyboard::focus_reads_like_the_window()
{
    QFETCH(QString, category);
    QFETCH(bool, undo);
    ActiveWindow a;
    QVERIFY(a.ready());
    EditorWindow& w = a.w;
    w.choose_group(category);
    if (undo) {
        // Gives the undo a step to take back.
        slider(w, u"zoomPercent"_s)->setValue(120);
        w.undo();
    }
    settle();
    const QList<QWidget*> walk = tab_walk(w);
    // The column has settled into its final layout by now.
    QTest::qWait(50);
    QWidget* column = panel(w);
    // Top bar, then the parameter column, then the bottom row.
    QStringList parts;
    // Runs of stops in the same area are folded into one entry, so top, top, column, column,
    // bottom gives three. Coming back to an area later would add a fourth and fail, as would a
    // stop on the preview.
    for (QWidget* f : walk) {
        const QString where = part(w, u"top_bar"_s)->isAncestorOf(f)        ? u"top"_s
                             : column->isAncestorOf(f)         ? u"column"_s
                             : f == w.portrait()                     ? u"preview"_s
                             : part(w, u"edit_actions"_s)->isAncestorOf(f) ? u"bottom"_s
                                                               : u"elsewhere"_s;
        if (parts.isEmpty() || parts.last() != where)
            parts << where;
    }
    QCOMPARE(parts, (QStringList{u"top"_s, u"column"_s, u"bottom"_s}));
    QCOMPARE(button_texts(part(w, u"edit_actions"_s)).size(), 6);
    // Within the column, each stop lies below the one before or to its
    // right on the same line.
    QPoint before;
    int stops = 0;
    for (QWidget* f : walk) {
        if (!column->isAncestorOf(f))
            continue;
        const QPoint at = f->mapTo(column, QPoint(0, 0));
        if (stops++ == 0) {
            before = at;
            continue;
        }
        // Tops that differ by less than half the control's height count as one line. With a height
        // of 30, a difference of 14 is the same line, where x must grow, and 15 is a new one,
        // where y must grow.
        const bool same_line = std::abs(at.y() - before.y()) < f->height() / 2;
        QVERIFY2(same_line ? at.x() > before.x() : at.y() > before.y(), qPrintable(f->objectName()));
        before = at;
    }
    // Makes sure the order was checked on a full panel and not on a handful of controls.
    QVERIFY(stops > 16);
}

// Each row presses Space on a button whose action rebuilds the panel. The last two columns tell
// which category and colour mode must be in force afterwards.
void TestKeyboard::rebuild_keeps_the_focus_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected_category");
    QTest::addColumn<QString>("expected_mode");
    QTest::newRow("space on a tab") << u"style"_s << u"tab_legs"_s << u"legs"_s << u"参数"_s;
    QTest::newRow("space on a palette mode") << u"fringe"_s << u"色板"_s << u"fringe"_s << u"色板"_s;
    QTest::newRow("space on the link switch") << u"style"_s << u"前后发同色"_s << u"style"_s << u"参数"_s;
    QTest::newRow("space on undo") << u"face"_s << u"撤销"_s << u"face"_s << u"参数"_s;
}

// The focused button may be deleted by its own action. Focus then has to be on its counterpart in
// the new panel, recognised by the same text.
void TestKeyboard::rebuild_keeps_the_focus()
{
    QFETCH(QString, category);
    QFETCH(QString, name);
    QFETCH(QString, expected_category);
    QFETCH(QString, expected_mode);
    ActiveWindow a;
    QVERIFY(a.ready());
    EditorWindow& w = a.w;
    w.choose_group(category);
    // Something to undo.
    QSlider* width = slider(w, category == u"face"_s     ? u"faceWidth"_s
                                      : category == u"fringe"_s ? u"frontWidth"_s
                                                                : u"backWidth"_s);
    QVERIFY(width);
    width->setValue(120);
    settle();
    QWidget* c = control(w, name);
    QVERIFY(c);
    c->setFocus(Qt::TabFocusReason);
    // Read before the key press, because the press may destroy the button and c is not to be used
    // after that.
    const QString text = qobject_cast<QAbstractButton*>(c)->text();
    QTest::keyClick(c, Qt::Key_Space);
    settle();
    QCOMPARE(w.state().category(), expected_category);
    QCOMPARE(w.state().color_mode(), expected_mode);
    auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused->text(), text);
    // For tabs the object name is compared as well, which ties the match to the very tab that was
    // pressed.
    if (name.startsWith(u"tab_"_s))
        QCOMPARE(focused->objectName(), name);
    // A control of the new panel, not one taken down with the old.
    QCOMPARE(focused->window(), &w);
    QVERIFY(focused->isVisible());
}

// Here the focused control has no counterpart after the rebuild. Focus must go to some visible
// control of the new panel rather than be lost.
void TestKeyboard::focus_moves_on_when_its_control_goes()
{
    ActiveWindow a;
    QVERIFY(a.ready());
    EditorWindow& w = a.w;
    settle();
    // The saturation slider is in the parameter mode only.
    QSlider* sat = slider(w, u"hairSat"_s);
    QVERIFY(sat);
    sat->setFocus(Qt::TabFocusReason);
    QVERIFY(press(&w, u"色板"_s));
    settle();
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QVERIFY(panel(w)->isAncestorOf(focused));
    QVERIFY(focused->isVisible());
    // Looked up afresh, as the earlier pointer may be dangling; null confirms that the slider
    // really went away.
    QVERIFY(!slider(w, u"hairSat"_s));
}

void TestKeyboard::window_opens_with_no_control_marked()
{
    ActiveWindow a;
    QVERIFY(a.ready());
    settle();
    // The window holds the focus itself at the start, so no control is drawn as focused until the
    // first Tab, which leads to the first top bar button.
    QCOMPARE(QApplication::focusWidget(), &a.w);
    QTest::keyClick(&a.w, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), find_button(part(a.w, u"top_bar"_s), u"捏脸"_s));
    // Not a stop of its own: the walk from the first button comes round to it again.
    const QList<QWidget*> walk = tab_walk(a.w);
    QVERIFY(!walk.contains(&a.w));
}

// The categories come from GROUPS, with the background added by hand. An empty mode means the
// panel as it opens.
void TestKeyboard::every_control_has_a_name_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("mode");
    for (const Group& g : GROUPS)
        QTest::newRow(qPrintable(g.key)) << g.key << QString();
    QTest::newRow("bg") << BG_KEY << QString();
    // The palette's other modes, the outline tab and the pattern tab of the
    // custom contour mode.
    QTest::newRow("swatches") << u"style"_s << u"色板"_s;
    QTest::newRow("hex code") << u"fringe"_s << u"色号"_s;
    QTest::newRow("custom outline") << u"face"_s << u"轮廓"_s;
    QTest::newRow("custom pattern") << u"accessory"_s << u"图案"_s;
}

// Collects controls without a name over the whole window and prints them all on failure, so one
// run shows everything that needs a name.
void TestKeyboard::every_control_has_a_name()
{
    QFETCH(QString, category);
    QFETCH(QString, mode);
    DataDir data;
    EditorWindow w;
    w.resize(1280, 800);
    w.choose_group(category);
    // The contour tabs are reached by entering the custom mode first and then choosing the tab;
    // the other modes are palette buttons and can simply be pressed.
    if (mode == u"轮廓"_s || mode == u"图案"_s) {
        w.contour_mode()->enter();
        w.contour_mode()->set_tab(mode);
    } else if (!mode.isEmpty()) {
        QVERIFY(press(&w, mode));
    }
    settle();
    // Enough controls to say the walk saw the panel, not an empty window.
    QVERIFY(w.findChildren<QAbstractButton*>().size() > 12);
    const QStringList unnamed = unnamed_controls(&w);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
}

// An empty name stands for the portrait, which is taken from the window directly instead of being
// looked up.
void TestKeyboard::names_say_what_a_control_is_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("preview") << u"style"_s << QString() << u"预览"_s;
    // The caption without its value, which the slider reports itself.
    QTest::newRow("slider") << u"style"_s << u"slider_backWidth"_s << u"横向宽度"_s;
    QTest::newRow("zoom slider") << u"bg"_s << u"slider_zoomPercent"_s << u"画布缩放"_s;
    QTest::newRow("brush slider") << u"face"_s << u"slider_radius"_s << u"笔刷大小"_s;
    QTest::newRow("hue rail") << u"fringe"_s << u"slider_hue"_s << u"色相"_s;
    QTest::newRow("sign button") << u"fringe"_s << u"save_swatch"_s << u"存为色样"_s;
    QTest::newRow("brush colour") << u"style"_s << u"brush_color"_s << u"笔刷颜色"_s;
    QTest::newRow("labelled colour") << u"accessory"_s << u"饰品颜色"_s << u"饰品颜色"_s;
}

// Compares the exact spoken text, where every_control_has_a_name() only asks that there is one.
void TestKeyboard::names_say_what_a_control_is()
{
    QFETCH(QString, category);
    QFETCH(QString, name);
    QFETCH(QString, spoken);
    DataDir data;
    EditorWindow w;
    w.choose_group(category);
    settle();
    QWidget* c = name.isEmpty() ? w.portrait() : control(w, name);
    QVERIFY(c);
    QCOMPARE(spoken_name(c), spoken);
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
