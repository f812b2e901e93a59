/*
 * Checks how the app looks and how it reads to a screen reader: text contrast, chosen states, tab
 * roles, cut names and a steady layout. Contrast is measured twice, from the colour pairs the
 * style declares and from the pixels of controls grabbed off a live window. The window tests build
 * an App, open a view by pressing its buttons as a user would, then look up widgets by text or
 * object name and compare pixels, widget state and accessibility state. Opening a view must come
 * before the lookup, since only visible buttons are matched.
 */
#include "../editor/editor_fixture.h"

#include "activities/activities.h"
#include "editor/style.h"
#include "gifts/gifts_panel.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace {

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor& c)
{
    // Undoes the sRGB curve for one 0 to 255 channel. 10 gives s = 0.0392 and takes the linear
    // branch, about 0.003; 11 gives 0.0431 and takes the power branch.
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The order of the arguments does not matter, since the lighter colour goes on top. Black and
// white give 1.05 / 0.05 = 21, equal colours give 1. Grey #767676 on white gives about 4.54 and
// passes a limit of 4.5, while #777777 gives about 4.48 and fails it.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a control's text as it is drawn: its commonest colour
// inside the border is the ground, the pixel that stands out from it most is
// the text.
double drawn_contrast(QWidget* w)
{
    // RGB32 makes each pixel read back fully opaque, so equal colours share one key in the count
    // below.
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Four pixels go from each side to leave the border out. A 100 by 30 shot keeps x from 4 to 95
    // and y from 4 to 25, and the loops below include both ends.
    QRect inside = shot.rect().adjusted(4, 4, -4, -4);
    // A button's picture is not its text: only what lies right of it counts.
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->icon().isNull())
        inside.setLeft((w->width() - b->fontMetrics().horizontalAdvance(b->text())) / 2);
    QHash<QRgb, int> count;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++count[shot.pixel(x, y)];
    // Zero has no alpha, so it never equals a counted pixel and its count reads as 0. The first
    // colour met therefore replaces it, and later ones must be strictly more common to take over.
    QRgb ground = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > count.value(ground))
            ground = it.key();
    // A control drawn in one flat colour stays at 1 and so fails a 4.5 limit, which catches text
    // that is not painted at all.
    double most = 1;
    // Smoothed glyph edges are blends of text and ground and score lower than the full text
    // colour, so the maximum picks the core of the strokes.
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        most = std::max(most, contrast(QColor(it.key()), QColor(ground)));
    return most;
}

// The real window with the real panels, at a laptop's first size.
struct App {
    // Declared before the window, so it is built first and destroyed last: the window never
    // outlives its data folder.
    DataDir data;
    EditorWindow w;
    explicit App(const QByteArray& gifts_store = {})
    {
        // An empty store writes no file. Otherwise the file is in place before the gifts factory
        // is set, so a GiftsPanel made by it comes after the write.
        if (!gifts_store.isEmpty())
            write_all(data.path(u"oc-gifts-profiles.json"_s), gifts_store);
        // The static_casts to ActivitiesPanel and GiftsPanel in this file rest on these two
        // factories; another panel type here would make those casts invalid.
        w.set_activities_factory([] { return new ActivitiesPanel; });
        w.set_gifts_factory([] { return new GiftsPanel; });
        w.resize(1256, 706);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            QTest::qFail("no window", __FILE__, __LINE__);
    }
    void open_activities(const QString& tab)
    {
        QVERIFY(press(&w, u"作品与活动"_s));
        // The tab is pressed only once loading has ended, for which the event loop runs up to 20
        // seconds.
        QVERIFY(QTest::qWaitFor([this] { return !static_cast<ActivitiesPanel*>(w.activities_panel())->loading(); }, 20000));
        QVERIFY(press(w.activities_panel(), tab));
        // Lets pending layout and paint work finish, so that callers measure the page as it
        // settles.
        QApplication::processEvents();
    }
    void open_gifts(const QString& tab = u"礼物"_s)
    {
        QVERIFY(press(&w, u"礼物与档案"_s));
        // The profile tab's button stands for the whole panel here: once it can be found, the tabs
        // are up and the asked one can be pressed.
        QTRY_VERIFY(find_button(w.gifts_panel(), u"角色档案"_s));
        QVERIFY(press(w.gifts_panel(), tab));
        QApplication::processEvents();
    }
};

// The text must match exactly, and the first visible match wins. isVisible is false when a parent
// is hidden, so a button with the same text on a page not shown is passed over. Null when there is
// none.
QAbstractButton* shown_button(QWidget* root, const QString& text)
{
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

// Qt's accessibility cache owns the interface, so callers must not delete it.
QAccessibleInterface* reader(QWidget* w)
{
    return QAccessible::queryAccessibleInterface(w);
}

// What a screen reader would do to the button: its press action.
void press_as_reader(QAbstractButton* b, const QString& action)
{
    QAccessibleActionInterface* actions = reader(b)->actionInterface();
    // A widget without actions has no action interface; stopping here keeps the null pointer from
    // being used.
    QVERIFY(actions);
    QVERIFY2(actions->actionNames().contains(action), qPrintable(b->text()));
    actions->doAction(action);
    // processEvents alone does not promise to run deleteLater, so the deletions are flushed by
    // hand. Buttons that the press replaced are then gone and a later lookup cannot find the old
    // ones; a pointer to such a button must be fetched again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

} // namespace

// A slot ending in _data fills the rows for the slot of the same name, which runs once for each
// row. The window tests build a new App every time, so no row sees what another one pressed.
class TestPresentation : public QObject {
    Q_OBJECT
private slots:
    void style_pairs_keep_their_contrast();
    void drawn_texts_are_readable_data();
    void drawn_texts_are_readable();
    void chosen_reads_as_chosen_in_the_editor_data();
    void chosen_reads_as_chosen_in_the_editor();
    void a_reader_chooses_without_unchoosing();
    void panels_read_their_pages_as_tabs_data();
    void panels_read_their_pages_as_tabs();
    void long_names_are_cut_with_an_ellipsis_data();
    void long_names_are_cut_with_an_ellipsis();
    void names_are_cut_and_read_whole_in_the_panels();
    void the_room_keeps_its_size_whatever_the_status();
};

// Works on the declared colours alone, without drawing. A control that paints other colours than
// its pair says is left to the drawn tests.
void TestPresentation::style_pairs_keep_their_contrast()
{
    const QList<style::Pair> pairs = style::contrast_pairs();
    QStringList names;
    // Each pair brings its own limit in least, so there is no one ratio for all of them. The names
    // are collected to prove afterwards that certain pairs have not been dropped from the list.
    for (const style::Pair& p : pairs) {
        names << p.what;
        const double ratio = contrast(p.text, p.background);
        QVERIFY2(ratio >= p.least, qPrintable(u"%1: %2 on %3 is %4:1"_s.arg(p.what, p.text.name(), p.background.name())
                                                  .arg(ratio, 0, 'f', 2)));
    }
    // The texts that were hard to read are among them.
    for (const QString& needed : {u"placeholder"_s, u"plain button disabled"_s, u"chosen button disabled"_s,
                                  u"label"_s, u"feedback"_s})
        QVERIFY2(names.contains(needed), qPrintable(needed));
}

void TestPresentation::drawn_texts_are_readable_data()
{
    // view picks the page to open and text the control on it. Any view other than gifts, stage or
    // gallery falls through to the main window as it starts.
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("least");
    // Disabled controls whose text still tells something, the placeholder
    // of the gallery's name field, and a chosen tab of each panel.
    QTest::newRow("countdown") << u"gifts"_s << u"下份礼物"_s << 4.5;
    QTest::newRow("pick material") << u"gifts"_s << u"选为材料"_s << 4.5;
    QTest::newRow("craft") << u"gifts"_s << u"合成"_s << 4.5;
    QTest::newRow("chosen gifts tab") << u"gifts"_s << u"礼物"_s << 4.5;
    QTest::newRow("export photo") << u"stage"_s << u"导出合影 PNG"_s << 4.5;
    QTest::newRow("remove selected") << u"stage"_s << u"移除选中"_s << 4.5;
    QTest::newRow("chosen backdrop") << u"stage"_s << u"画纸"_s << 4.5;
    QTest::newRow("name placeholder") << u"gallery"_s << u"作品名称"_s << 4.5;
    QTest::newRow("chosen variant") << u"editor"_s << u"高双马尾"_s << 4.5;
    QTest::newRow("undo") << u"editor"_s << u"撤销"_s << 4.5;
}

void TestPresentation::drawn_texts_are_readable()
{
    QFETCH(QString, view);
    QFETCH(QString, text);
    QFETCH(double, least);
    // A hat only (no material of its rarity), a gift claimed just now.
    App app(R"({"profiles":{},"ready":0,"stock":{"hat":1},"ties":{},"total":0})");
    // Stays null when no lookup below finds its control, which the check after the branches turns
    // into a failure naming the text.
    QWidget* control = nullptr;
    if (view == u"gifts"_s) {
        app.open_gifts();
        if (text == u"下份礼物"_s) {
            QVERIFY(press(app.w.gifts_panel(), u"领取礼物"_s));
            auto* gifts = static_cast<GiftsPanel*>(app.w.gifts_panel());
            // The button's text runs on after the words in the row, hence startsWith.
            // claim_button() is asked anew on each try and once more afterwards, so no pointer
            // from before the claim is kept.
            QTRY_VERIFY(gifts->claim_button() && gifts->claim_button()->text().startsWith(text));
            control = gifts->claim_button();
        } else {
            control = shown_button(app.w.gifts_panel(), text);
        }
    } else if (view == u"stage"_s) {
        app.open_activities(u"场景合影"_s);
        control = shown_button(app.w.activities_panel(), text);
    } else if (view == u"gallery"_s) {
        app.open_activities(u"作品册"_s);
        // A placeholder is not a button's text, so the field is found by its placeholder property.
        // It is left empty, as the placeholder is only drawn then.
        for (QLineEdit* field : app.w.activities_panel()->findChildren<QLineEdit*>())
            if (field->placeholderText() == text && field->isVisible())
                control = field;
    } else {
        control = shown_button(&app.w, text);
    }
    QVERIFY2(control, qPrintable(text));
    // The rows above are about the disabled state where the text says so.
    if (auto* b = qobject_cast<QAbstractButton*>(control); b && text != u"撤销"_s && text != u"高双马尾"_s)
        QVERIFY2(!b->isEnabled(), qPrintable(text));
    QApplication::processEvents();
    const double ratio = drawn_contrast(control);
    // The ratio is printed for passing rows too, which shows how near the limit a colour is.
    qInfo("%s: %.2f:1", qPrintable(text), ratio);
    QVERIFY2(ratio >= least, qPrintable(u"%1 drawn at %2:1"_s.arg(text).arg(ratio, 0, 'f', 2)));
}

void TestPresentation::chosen_reads_as_chosen_in_the_editor_data()
{
    // category is the group opened first, row the object name of the widget holding the buttons,
    // and role what each checkable button in it must report.
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::newRow("variants") << u"style"_s << u"tray"_s << QAccessible::CheckBox;
    QTest::newRow("tools") << u"face"_s << u"tool_row"_s << QAccessible::CheckBox;
    QTest::newRow("category tabs") << u"fringe"_s << u"tab_strip"_s << QAccessible::PageTab;
    QTest::newRow("top bar") << u"bg"_s << u"top_bar"_s << QAccessible::CheckBox;
}

void TestPresentation::chosen_reads_as_chosen_in_the_editor()
{
    QFETCH(QString, category);
    QFETCH(QString, row);
    QFETCH(QAccessible::Role, role);
    App app;
    // The group is chosen before the row is looked up, and the brush is set so that the tool row
    // has a known choice.
    app.w.choose_group(category);
    app.w.set_tool(ToolId::Brush);
    QWidget* holder = part(app.w, row);
    QVERIFY(holder);
    int chosen = 0, choices = 0;
    for (QAbstractButton* b : holder->findChildren<QAbstractButton*>()) {
        QAccessibleInterface* read = reader(b);
        // Plain actions must look and read as unchosen, and they do not count towards the choices.
        if (!b->isCheckable()) {
            // Actions and untinted tools, never tinted.
            QCOMPARE(tint_of(b), NO_TINT);
            QVERIFY2(!read->state().checked, qPrintable(b->text()));
            continue;
        }
        ++choices;
        QCOMPARE(read->role(), role);
        // The tint is what the eye sees. The reader's checked state and the button's own must both
        // agree with it, so a tint without a state, or a state without a tint, fails.
        const bool tinted = tint_of(b) != NO_TINT;
        chosen += tinted;
        QVERIFY2(read->state().checked == tinted && b->isChecked() == tinted, qPrintable(b->text()));
        if (role == QAccessible::PageTab) {
            QCOMPARE(read->state().selected, tinted);
            QCOMPARE(read->parent()->role(), QAccessible::PageTabList);
        }
    }
    // Without this a row with no checkable buttons would skip every check in the loop. Three
    // buttons of which one is tinted give choices 3 and chosen 1.
    QVERIFY(choices >= 2);
    QCOMPARE(chosen, 1);
}

void TestPresentation::a_reader_chooses_without_unchoosing()
{
    App app;
    QAbstractButton* bob = part<QAbstractButton>(app.w, u"variant_bob"_s);
    QAbstractButton* twin = part<QAbstractButton>(app.w, u"variant_twin"_s);
    // The rest of the test depends on this start: twin chosen, bob not.
    QVERIFY(twin->isChecked() && !bob->isChecked());
    // Toggling the chosen one leaves it chosen: a choice is made, not undone.
    press_as_reader(twin, QAccessibleActionInterface::toggleAction());
    QVERIFY(reader(twin)->state().checked);
    QCOMPARE(look_text(app.w.look(), u"style"_s, u"twin"_s), u"twin"_s);
    // Pressing another chooses it, in the look and on the screen.
    press_as_reader(bob, QAccessibleActionInterface::pressAction());
    QCOMPARE(app.w.look().value(u"style"_s).toString(), u"bob"_s);
    QVERIFY(reader(bob)->state().checked);
    QVERIFY(!reader(twin)->state().checked);
    QCOMPARE(tint_of(bob), SELECTED_TINT);
    // The tool row and the views the same way.
    QAbstractButton* brush = part<QAbstractButton>(app.w, u"tool_画笔"_s);
    press_as_reader(brush, QAccessibleActionInterface::toggleAction());
    // Toggled once, the brush must end up as the tool whether or not it was the tool before.
    QCOMPARE(app.w.state().edit_tool(), ToolId::Brush);
    QVERIFY(reader(brush)->state().checked);
    press_as_reader(shown_button(&app.w, u"作品与活动"_s), QAccessibleActionInterface::pressAction());
    QVERIFY(app.w.activities_panel() && app.w.activities_panel()->isVisible());
    QVERIFY(reader(find_button(&app.w, u"作品与活动"_s))->state().checked);
    // Only one view may read as chosen, so the button of the view just left has to give up its
    // state.
    QVERIFY(!reader(find_button(&app.w, u"捏脸"_s))->state().checked);
}

void TestPresentation::panels_read_their_pages_as_tabs_data()
{
    // shown is the choice expected when the page opens and next the one pressed after it. tab
    // tells page tabs from plain choices such as backdrop and rarity, which read as check boxes.
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("tab");
    QTest::newRow("activities") << u"activities"_s << u"作品册"_s << u"伙伴碰面"_s << true;
    QTest::newRow("backdrop") << u"stage"_s << u"画纸"_s << u"晚霞"_s << false;
    QTest::newRow("gifts") << u"gifts"_s << u"礼物"_s << u"角色档案"_s << true;
    QTest::newRow("rarity") << u"gifts"_s << u"全部"_s << u"SS"_s << false;
    QTest::newRow("sheet") << u"profiles"_s << u"基础设定"_s << u"认识的人"_s << true;
}

void TestPresentation::panels_read_their_pages_as_tabs()
{
    QFETCH(QString, view);
    QFETCH(QString, shown);
    QFETCH(QString, next);
    QFETCH(bool, tab);
    App app;
    QWidget* panel = nullptr;
    if (view == u"activities"_s || view == u"stage"_s) {
        // For the stage, shown names a backdrop and not a tab, so the page's own tab is given
        // instead. The profiles view below does the same.
        app.open_activities(view == u"stage"_s ? u"场景合影"_s : shown);
        panel = app.w.activities_panel();
    } else {
        app.open_gifts(view == u"profiles"_s ? u"角色档案"_s : shown);
        panel = app.w.gifts_panel();
    }
    // Two rounds. In the first, shown is chosen and next is pressed at the end; in the second,
    // next must be chosen and shown not, with nothing pressed. Both buttons are looked up afresh
    // each round, as the press may have replaced them.
    for (const QString& now : {shown, next}) {
        QAbstractButton* chosen = shown_button(panel, now);
        QAbstractButton* other = shown_button(panel, now == shown ? next : shown);
        QVERIFY(chosen && other);
        QAccessibleInterface* read = reader(chosen);
        QCOMPARE(read->role(), tab ? QAccessible::PageTab : QAccessible::CheckBox);
        QVERIFY(read->state().checked);
        QVERIFY(!reader(other)->state().checked);
        if (tab) {
            QVERIFY(read->state().selected);
            QCOMPARE(read->parent()->role(), QAccessible::PageTabList);
        }
        // Disabled as the one shown, its text stays readable.
        QVERIFY(drawn_contrast(chosen) >= 4.5);
        if (now == shown)
            press_as_reader(other, QAccessibleActionInterface::pressAction());
    }
}

void TestPresentation::long_names_are_cut_with_an_ellipsis_data()
{
    // lines is the most the name may take, expected how many it does take, and cut whether the
    // last one must end in an ellipsis.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short") << u"Mo"_s << 2 << 1 << false;
    QTest::newRow("latin, no break, one line") << QString(32, u'W') << 1 << 1 << true;
    // With no space to break at, the name has to be split inside the word. Even at 10 pixels a
    // letter it needs 320, more than the 300 that two lines of 150 offer.
    QTest::newRow("latin, no break, two lines") << QString(32, u'W') << 2 << 2 << true;
    QTest::newRow("words") << u"Anna Maria Louisa Charlotte von Hohenstein-Berg"_s << 2 << 2 << true;
    QTest::newRow("chinese") << u"长长长长长长长长长长长长长长长长长长长长长长长长的名字"_s << 1 << 1 << true;
    // Two lines are allowed but one is enough, so the spare line must not appear in the result.
    QTest::newRow("fits on two") << u"小樱 Sakura"_s << 2 << 1 << false;
}

void TestPresentation::long_names_are_cut_with_an_ellipsis()
{
    QFETCH(QString, name);
    QFETCH(int, lines);
    QFETCH(int, expected);
    QFETCH(bool, cut);
    QFont font;
    // A pixel size, unlike a point size, does not change with the screen's resolution, so the
    // widths stay comparable with the 150 below.
    font.setPixelSize(16);
    const int width = 150;
    const QStringList shown = fitted_lines(name, font, width, lines);
    QCOMPARE(shown.size(), expected);
    for (const QString& line : shown)
        QVERIFY2(QFontMetrics(font).horizontalAdvance(line) <= width, qPrintable(line));
    // Compared with cut in both directions: a missing ellipsis fails, and so does one on a name
    // that fits. The size check above has already ruled out an empty list, so last() is valid.
    QCOMPARE(shown.last().endsWith(u'…'), cut);
    if (!cut)
        QCOMPARE(shown.join(QString()).remove(u' '), QString(name).remove(u' '));
}

void TestPresentation::names_are_cut_and_read_whole_in_the_panels()
{
    const QString name(32, u'W');
    App app;
    // Two rows side by side, as narrow as they come.
    app.w.resize(1180, 706);
    app.open_activities(u"作品册"_s);
    // Two entries, so that the rows stand side by side.
    QVERIFY(press(app.w.activities_panel(), u"保存当前造型"_s));
    // Takes the first line edit found in the panel as the name field; another one placed ahead of
    // it would receive the name instead.
    auto* field = app.w.activities_panel()->findChild<QLineEdit*>();
    field->setText(name);
    QVERIFY(press(app.w.activities_panel(), u"保存当前造型"_s));
    QApplication::processEvents();
    // The gallery's row: cut to its lines, the whole name in its tooltip and
    // read out whole, its "…" on screen.
    QLabel* title = nullptr;
    // The label's text() is still the whole name although less of it is drawn, which is why it can
    // be matched here and the cut has to be worked out separately.
    for (QLabel* l : app.w.activities_panel()->findChildren<QLabel*>(u"entry_name"_s))
        if (l->text() == name && l->isVisible())
            title = l;
    QVERIFY(title);
    // Repeats the cut from the label's own font and size. The line count is a whole division: a
    // label 40 high with a line spacing of 19 has room for 2 lines.
    const QStringList shown = fitted_lines(name, title->font(), title->width(),
                                           title->height() / QFontMetrics(title->font()).lineSpacing());
    QVERIFY2(shown.last().endsWith(u'…'), qPrintable(shown.join(u'|')));
    QCOMPARE(title->toolTip(), name);
    QCOMPARE(reader(title)->text(QAccessible::Name), name);
    // The meeting room's partner list and the profiles' character list.
    QVERIFY(press(app.w.activities_panel(), u"碰面"_s));
    QApplication::processEvents();
    auto* partners = app.w.activities_panel()->findChild<ChoiceList*>();
    // currentText() must keep the whole name while shown_text() gives the cut one, so code that
    // looks a partner up by name is not handed the ellipsis.
    QVERIFY(partners && partners->currentText() == name);
    QVERIFY2(partners->shown_text().endsWith(u'…'), qPrintable(partners->shown_text()));
    QCOMPARE(partners->toolTip(), name);
    QCOMPARE(reader(partners)->text(QAccessible::Value), name);

    // The name saved in the gallery must turn up in this other panel's list as well, again whole
    // underneath and cut on screen.
    app.open_gifts(u"角色档案"_s);
    auto* people = app.w.gifts_panel()->findChild<ChoiceList*>(u"characterList"_s);
    QVERIFY(people);
    people->setCurrentIndex(people->findText(name));
    QVERIFY(people->currentText() == name);
    QVERIFY2(people->shown_text().endsWith(u'…'), qPrintable(people->shown_text()));
    QCOMPARE(people->toolTip(), name);
}

void TestPresentation::the_room_keeps_its_size_whatever_the_status()
{
    App app;
    app.open_activities(u"作品册"_s);
    // Saves an entry first, so that the meeting room has a partner to offer.
    QVERIFY(press(app.w.activities_panel(), u"保存当前造型"_s));
    QVERIFY(press(app.w.activities_panel(), u"碰面"_s));
    QApplication::processEvents();
    auto* panel = static_cast<ActivitiesPanel*>(app.w.activities_panel());
    QWidget* room = panel->findChild<QWidget*>(u"surface"_s);
    QVERIFY(room);
    const QRect before = room->geometry();
    QLabel* status = panel->findChild<QLabel*>(u"status"_s);
    // The lengths are 0, 9, 300 and 2000 characters. The first two must leave the tooltip empty
    // and the last two must fill it; 100 is merely a divide between them. The room is compared
    // with its first geometry every time, so a slow drift would show too.
    for (const QString& said : {QString(), u"两人正在一起聊天。"_s, QString(300, u'长'), QString(2000, u'W')}) {
        panel->say(said);
        QApplication::processEvents();
        QCOMPARE(room->geometry(), before);
        // A status too long for its two lines is cut, and read out whole.
        QCOMPARE(status->toolTip().isEmpty(), said.size() < 100);
        QCOMPARE(reader(status)->text(QAccessible::Name), said);
    }
}

// Creates the application object that widgets need and runs the slots. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPresentation)
#include "test_presentation.moc"
